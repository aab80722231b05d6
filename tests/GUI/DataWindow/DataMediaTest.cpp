// Every medium a data project is burnt to from the window: written and read back, a first
// write failing, and a second burn appending or written over as the window offers it.

#include <gtest/gtest.h>

#include "tests/GUI/DataWindow/DataWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/MediaRows.h"

namespace datawindowtest {
namespace {

class DataMediaTest : public DataWindowFixture {};

TEST_F(DataMediaTest, EveryMediumIsWrittenReadBackAndToldWhenNothingWasWritten) {
    const std::vector<projectwindowtest::MediumDrive> drives = PlugMediaDrives();
    NewWindow();
    dir.WriteFile("data/one.txt", std::string(40'000, 'a'));
    dir.WriteFile("data/folder/two.bin", std::string(300'000, 'b'));
    LoadFolder("data");
    projectwindowtest::ExpectEveryMedium(
        *window, drives, dir.Path(), [&] { return BurnLog(); }, projectwindowtest::kEveryMedium);
}

}  // namespace
}  // namespace datawindowtest
