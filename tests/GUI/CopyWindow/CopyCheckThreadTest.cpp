// The disk-image check's worker with a window that is never shown: results handed to the main
// thread, a stale check ignored, a window gone before its check ends.

#include <gtest/gtest.h>

#include "Platform/Kit/Core/Threads/MainThread.h"
#include "tests/GUI/CopyWindow/CopyWindowFixture.h"

namespace copywindowtest {
namespace copycheckthread {

namespace fs = std::filesystem;

class CopyCheckThreadTest : public CopyWindowFixture {
  protected:
    void OpenHidden() {
        ownedWindow = OpenWindow<gui::CDCopyWinCtlr>(false);
        window = ownedWindow.get();
    }
};

TEST_F(CopyCheckThreadTest, OnlyTheLastImagesCheckCounts) {
    Launch();
    OpenHidden();
    for (int i = 1; i <= 4; ++i) {
        const fs::path image =
            dir.WriteFile("image" + std::to_string(i) + ".img", std::string(2048 * i, '\0'));
        window->openImagePanelDidEndReturnCode(1, QPath(image));
    }
    Until([&] { return !window->diskImageCheckRunning() && platform::kit::liveWorkers() == 0; },
          "checks ended");
    EXPECT_EQ(window->cdImageReaderPath, QPath(dir.Path() / "image4.img"));
    EXPECT_EQ(window->dmgTotalBlocks, 4u);
    EXPECT_EQ(window->fileImageType, gui::kSourceCheckedDiskImage);
}

TEST_F(CopyCheckThreadTest, AWindowGoneBeforeItsCheckEndsIsLeftAlone) {
    Launch();
    OpenHidden();
    window->openImagePanelDidEndReturnCode(
        1, QPath(dir.WriteFile("gone.img", std::string(1 << 20, '\0'))));
    ownedWindow.reset();
    window = nullptr;
    Until([] { return platform::kit::liveWorkers() == 0; }, "the check ended");
    Settle();
}

}  // namespace copycheckthread
}  // namespace copywindowtest
