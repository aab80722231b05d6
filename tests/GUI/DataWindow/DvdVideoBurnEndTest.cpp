// The ends of a DVD-Video burn as the data window tells them: a write error and Cancel
// mid-track on DVD-Rs, and the disk filling under an image file.

#include <gtest/gtest.h>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/DataWindow/DataWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/BurnEndRows.h"

namespace datawindowtest {
namespace {

using namespace platform::emulator;
using projectwindowtest::BurnEndDrive;

class DvdVideoBurnEndTest : public DataWindowFixture {};

TEST_F(DvdVideoBurnEndTest, EveryEndOfABurnSaysWhatTheDiscHolds) {
    // A real title: two seconds encoded and authored here.
    const std::string movie = (dir.Path() / "movie.mpg").string();
    const std::string root = (dir.Path() / "movie").string();
    for (const auto& args : {std::vector<std::string>{"ffmpeg", "-loglevel", "error", "-f", "lavfi",
                                                      "-i", "testsrc=size=720x576:rate=25", "-f",
                                                      "lavfi", "-i", "sine=frequency=440", "-t",
                                                      "2", "-target", "pal-dvd", "-y", movie},
                             std::vector<std::string>{"dvdauthor", "-o", root, "-t", movie},
                             std::vector<std::string>{"dvdauthor", "-o", root, "-T"}}) {
        const auto made = isotest::RunTool(args, {"VIDEO_FORMAT=PAL"});
        ASSERT_EQ(made.exitCode, 0) << made.errors;
    }
    const std::vector<BurnEndDrive> drives = PlugBurnEndDrives(DvdRecorderModel, BlankKind::DvdMinusR);
    NewWindow();
    window->setAsVideoTSDoc();
    LoadFolder("movie");
    projectwindowtest::ExpectEveryBurnEnd(*window, drives, dir.Path(), [&] { return BurnLog(); });
}

}  // namespace
}  // namespace datawindowtest
