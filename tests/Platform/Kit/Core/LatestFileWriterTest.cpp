/*
 * Checks that a file written through LatestFileWriter ends with the last document handed over,
 * whichever thread gave it. A write() may be overtaken by a newer one, so the tests read the file
 * after a flush() or after the writer is destroyed, when nothing is pending. The last test follows
 * the same path through UserDefaults, where synchronize() hands over the store and flush() waits
 * for it.
 */
#include "Platform/Kit/Core/Files/LatestFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Base/Diagnostics.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "tests/support/TempDir.h"

namespace {

using platform::kit::LatestFileWriter;
using platform::kit::UserDefaults;

class LatestFileWriterTest : public ::testing::Test {
  protected:
    QString FilePath(const char* name) const {
        return QString::fromStdString((dir.Path() / name).string());
    }
    std::string Read(const char* name) const { return testsupport::ReadFile(dir.Path() / name); }

    engine::ScopedDiagSink quiet{nullptr};
    testsupport::TempDir dir;
};

TEST_F(LatestFileWriterTest, TheFileHoldsTheLastDocumentOfOneThreadAfterAFlush) {
    // Nothing in the test creates sub/folder, so the writing has to make the missing folders
    // itself.
    LatestFileWriter writer(FilePath("sub/folder/file"), "test");
    for (int n = 1; n <= 200; ++n)
        writer.write(QByteArray::number(n));
    EXPECT_TRUE(writer.flush());
    EXPECT_EQ(Read("sub/folder/file"), "200");
}

TEST_F(LatestFileWriterTest, WritesFromSeveralThreadsEndWithTheLastOneHandedOver) {
    LatestFileWriter writer(FilePath("file"), "test");
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t)
        writers.emplace_back([&writer, t] {
            for (int n = 0; n < 100; ++n)
                writer.write(QByteArray::number(t * 1000 + n));
        });
    for (std::thread& thread : writers)
        thread.join();
    // The joins above put the threads' writes before this one. Without them a thread could hand
    // over later, and the last document would be a matter of chance.
    writer.write("last");
    EXPECT_TRUE(writer.flush());
    EXPECT_EQ(Read("file"), "last");
}

TEST_F(LatestFileWriterTest, ThePendingDocumentIsWrittenBeforeTheWriterEnds) {
    {
        LatestFileWriter writer(FilePath("file"), "test");
        writer.write("first");
        writer.write("second");
    }
    EXPECT_EQ(Read("file"), "second");
}

TEST_F(LatestFileWriterTest, AFailedWriteIsReportedByTheNextFlushOnly) {
    dir.WriteFile("plain", "not a folder");
    // "plain" is a file, so no folder can be made in its place and the write must fail. The first
    // flush reports that failure and clears it, so the second one succeeds.
    LatestFileWriter blocked(FilePath("plain/file"), "test");
    blocked.write("lost");
    EXPECT_FALSE(blocked.flush());
    EXPECT_TRUE(blocked.flush());

    LatestFileWriter writer(FilePath("file"), "test");
    EXPECT_TRUE(writer.flush());  // nothing handed over yet
}

// Settings changed and synchronized from two threads while the writer writes.
TEST_F(LatestFileWriterTest, SynchronizeFromTwoThreadsWritesTheStoreAsItWasAtTheLastCall) {
    UserDefaults defaults(FilePath("defaults.plist"));
    std::thread other([&defaults] {
        for (int n = 0; n < 50; ++n) {
            defaults.setIntegerForKey(n, "other");
            EXPECT_TRUE(defaults.synchronize());
        }
    });
    for (int n = 0; n < 50; ++n) {
        defaults.setIntegerForKey(n, "main");
        EXPECT_TRUE(defaults.synchronize());
    }
    other.join();
    // Each synchronize() above may have caught the other thread halfway. This one comes after the
    // join, so it holds 49 under both keys.
    ASSERT_TRUE(defaults.synchronize());
    defaults.setIntegerForKey(99, "main");  // set after the call: not written
    // flush() waits for the document already handed over and does not take the store anew, so the
    // file keeps 49 and not 99.
    ASSERT_TRUE(defaults.flush());
    UserDefaults reread(FilePath("defaults.plist"));
    EXPECT_EQ(reread.integerForKey("main"), 49);
    EXPECT_EQ(reread.integerForKey("other"), 49);
}

}  // namespace
