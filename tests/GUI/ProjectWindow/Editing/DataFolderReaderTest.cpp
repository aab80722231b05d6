// The reader of chosen folders: its walk runs on a worker, its reports and its end on the main
// thread; cancelling or destroying it stops the walk. No windows, so that ThreadSanitizer sees
// only the reader's own threads.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <fstream>

#include "GUI/ProjectWindow/Editing/DataFolderReader.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace {

using gui::DataFolderReader;

// Builds a tree of empty files on disk and runs the folder reader over it to its end, cancelled,
// or destroyed midway. The reader takes the folders, a cancel question, a progress callback and an
// end callback, and starts in its constructor. Each test then pumps the main event loop, since the
// reports and the end are delivered there. The callbacks write to locals of the test, which are
// therefore declared before the reader and outlive it.
class DataFolderReaderTest : public ::testing::Test {
  protected:
    DataFolderReaderTest() {
        // The remainder spreads the files evenly: f0, f10 and f20 land in sub0, and each of the
        // ten folders gets 300.
        for (int i = 0; i < kFiles; ++i)
            scratch.WriteFile("tree/sub" + std::to_string(i % 10) + "/f" + std::to_string(i), "");
        folder = QString::fromStdString((scratch.Path() / "tree").string());
    }
    static constexpr int kFiles = 3000;
    testsupport::TempDir scratch;
    QString folder;
};

TEST_F(DataFolderReaderTest, ItReadsEveryLevelOnAWorkerAndEndsOnceOnTheMainThread) {
    std::vector<uint64_t> reports;
    int ends = 0;
    bool completed = false;
    bool endedOnMain = false;
    DataFolderReader reader(
        {folder}, [] { return false; }, [&](uint64_t items) { reports.push_back(items); },
        [&](bool done) {
            ++ends;
            completed = done;
            endedOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    // This holds however fast the walk is, because the end needs the main thread's event loop,
    // which has not run yet.
    EXPECT_TRUE(reader.isRunning());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return ends > 0; }, 30000));
    EXPECT_FALSE(reader.isRunning());
    EXPECT_TRUE(completed);
    EXPECT_TRUE(endedOnMain);
    ASSERT_FALSE(reports.empty());
    // Each report is a running total and not an increment, so the numbers may repeat but never
    // fall.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    // 3000 files and 10 folders make 3010; the chosen folder itself is not counted.
    EXPECT_EQ(reports.back(), uint64_t{kFiles + 10});  // the files and their ten folders
    // The condition is never met, so this pumps for the full 50 ms and gives a second end the
    // chance to show up.
    testsupport::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(ends, 1);
}

TEST_F(DataFolderReaderTest, ACancelEndsItUncompleted) {
    // Cancelled from the start, so the result does not depend on how far the walk gets. The flag
    // completed starts as true, so only the callback can make it false.
    bool cancel = true;
    int ends = 0;
    bool completed = true;
    DataFolderReader reader(
        {folder}, [&] { return cancel; }, {},
        [&](bool done) {
            ++ends;
            completed = done;
        });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return ends > 0; }, 30000));
    EXPECT_FALSE(completed);
}

TEST_F(DataFolderReaderTest, DestroyingItStopsTheWalkWithoutAnEnd) {
    int ends = 0;
    {
        // No event is pumped before the closing brace destroys the reader, so an end could only
        // arrive from the pumping after the block.
        DataFolderReader reader({folder, folder, folder}, {}, {}, [&](bool) { ++ends; });
    }
    testsupport::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(ends, 0);
}

}  // namespace
