// The ends of a DVD-Video burn as the data window tells them: a write error and Cancel
// mid-track on DVD-Rs, and the disk filling under an image file.

#include <gtest/gtest.h>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/DataWindow/DataWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/BurnEndRows.h"
#include "tests/GUI/ProjectWindow/support/MediaRows.h"

namespace datawindowtest {
namespace {

using namespace platform::emulator;
using projectwindowtest::BurnEndDrive;

class DvdVideoBurnEndTest : public DataWindowFixture {
  protected:
    // A folder "movie" holding a real title: two seconds encoded and authored here.
    void AuthorTitle() {
        const std::string movie = (dir.Path() / "movie.mpg").string();
        const std::string root = (dir.Path() / "movie").string();
        for (const auto& args :
             {std::vector<std::string>{"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                                       "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i",
                                       "sine=frequency=440", "-t", "2", "-target", "pal-dvd",
                                       "-y", movie},
              std::vector<std::string>{"dvdauthor", "-o", root, "-t", movie},
              std::vector<std::string>{"dvdauthor", "-o", root, "-T"}}) {
            const auto made = isotest::RunTool(args, {"VIDEO_FORMAT=PAL"});
            ASSERT_EQ(made.exitCode, 0) << made.errors;
        }
    }
};

TEST_F(DvdVideoBurnEndTest, EveryEndOfABurnSaysWhatTheDiscHolds) {
    AuthorTitle();
    const std::vector<BurnEndDrive> drives = PlugBurnEndDrives(DvdRecorderModel, BlankKind::DvdMinusR);
    NewWindow();
    window->setAsVideoTSDoc();
    LoadFolder("movie");
    projectwindowtest::ExpectEveryBurnEnd(*window, drives, dir.Path(), [&] { return BurnLog(); });
}

// Every DVD: written and read back, a first write failing and a second burn (a write-once disc
// already written is refused: a DVD-Video disc holds one session); a CD refused before writing.
TEST_F(DvdVideoBurnEndTest, EveryMediumIsWrittenOrRefusedAndToldWhenNothingWasWritten) {
    AuthorTitle();
    const std::vector<projectwindowtest::MediumDrive> drives = PlugMediaDrives();
    NewWindow();
    window->setAsVideoTSDoc();
    LoadFolder("movie");
    projectwindowtest::ExpectEveryMedium(
        *window, drives, dir.Path(), [&] { return BurnLog(); },
        {.takesCd = false, .takesDvd = true, .refusal = "This is not a DVD"});
}

}  // namespace
}  // namespace datawindowtest
