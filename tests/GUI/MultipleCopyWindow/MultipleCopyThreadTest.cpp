// One job's writers and read thread against the window's timers, with a window that is never
// shown: recorder 2 cancelled at the pause gate while the others finish, and the result only
// after every thread ended.

#include <gtest/gtest.h>

#include <QPushButton>

#include "Platform/Emulator/EmulatedRecorder.h"
#include "tests/GUI/MultipleCopyWindow/MultipleCopyFixture.h"

namespace multiplecopythreadtest {

class MultipleCopyThreadTest : public multiplecopytest::MultipleCopyFixture {};

TEST_F(MultipleCopyThreadTest, RecorderTwoCancelledAloneTheResultWaitsForEveryThread) {
    // A plain image of patterned blocks: no tool is started.
    std::string blocks(600 * 2048, '\0');
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<char>((i * 7 + i / 2048) & 0xFF);
    dir.WriteFile("threads.img", blocks);
    const auto iso = dir.Path() / "threads.img";
    const auto recorders = NewWindowOver(DataCd(iso), 3, false);
    for (deviceRef r : recorders)
        Tick(r);
    RecorderOf(recorders[1]).PauseWritesAt(100);
    multiple->BSburnDisc(nullptr);
    ASSERT_TRUE(RecorderOf(recorders[1]).WaitUntilPaused(std::chrono::seconds(60)));
    Until([&] { return multiple->driveProgressListArray.size() == 3; }, "entries");
    Entry(1).cancelBurn();
    Until([&] { return Entry(1).statusString() == "Burn Cancelling"; }, "cancelling");
    EXPECT_FALSE(Attached("alertSheet"));
    RecorderOf(recorders[1]).ResumeWrites();
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    multiple->ASalertOk(nullptr);
    Until([&] { return !multiple->isBusy(); }, "window idle");
    const std::string want = copywindowtest::Bytes(iso);
    EXPECT_TRUE(ExportedBytes(recorders[0], want.size()) == want);
    EXPECT_TRUE(ExportedBytes(recorders[2], want.size()) == want);
}

}  // namespace multiplecopythreadtest
