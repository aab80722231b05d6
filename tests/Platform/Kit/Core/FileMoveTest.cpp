#include "Platform/Kit/Core/Files/FileMove.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/TempDir.h"

namespace {

using platform::kit::copyFileWhole;
using platform::kit::FileMoveResult;
using platform::kit::moveFile;

class FileMoveTest : public ::testing::Test {
  protected:
    QString PathOf(const char* name) const {
        return QString::fromStdString((dir.Path() / name).string());
    }
    bool Exists(const char* name) const { return std::filesystem::exists(dir.Path() / name); }
    std::string Read(const char* name) const { return testsupport::ReadFile(dir.Path() / name); }

    testsupport::TempDir dir;
    std::atomic<bool> cancelled{false};
    // More than one chunk, so that progress and cancel are seen between chunks.
    const std::string image = std::string(9 << 20, 'i') + "end";
};

TEST_F(FileMoveTest, AMoveWithinAFileSystemRenames) {
    dir.WriteFile("image.qrz", image);
    EXPECT_EQ(moveFile(PathOf("image.qrz"), PathOf("kept.qrz"), cancelled, {}),
              FileMoveResult::kMoved);
    EXPECT_FALSE(Exists("image.qrz"));
    EXPECT_EQ(Read("kept.qrz"), image);
}

// Where the machine has a second file system in memory, a move onto it copies and then
// removes the source.
TEST_F(FileMoveTest, AMoveToAnotherFileSystemCopiesAndRemovesTheSource) {
    const std::filesystem::path other = "/dev/shm";
    struct stat here {};
    struct stat there {};
    if (::stat(dir.Path().c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev || ::access(other.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no second file system to move onto";
    const std::filesystem::path target = other / ("quillmar-move-" + std::to_string(::getpid()));
    dir.WriteFile("image.qrz", image);
    EXPECT_EQ(moveFile(PathOf("image.qrz"), QString::fromStdString(target.string()), cancelled, {}),
              FileMoveResult::kMoved);
    EXPECT_FALSE(Exists("image.qrz"));
    EXPECT_EQ(testsupport::ReadFile(target), image);
    std::filesystem::remove(target);
}

TEST_F(FileMoveTest, ACopyIsWholeAndTellsItsProgress) {
    dir.WriteFile("image.qrz", image);
    dir.WriteFile("kept.qrz", "an older image");
    std::vector<std::int64_t> seen;
    EXPECT_EQ(copyFileWhole(PathOf("image.qrz"), PathOf("kept.qrz"), cancelled,
                            [&](std::int64_t done, std::int64_t total) {
                                EXPECT_EQ(total, static_cast<std::int64_t>(image.size()));
                                seen.push_back(done);
                            }),
              FileMoveResult::kMoved);
    EXPECT_EQ(Read("kept.qrz"), image);
    EXPECT_EQ(Read("image.qrz"), image);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), static_cast<std::int64_t>(image.size()));
}

// Cancelled between chunks, or failing: the chosen name keeps what it held (or stays absent),
// nothing is left beside it, and the source stays.
TEST_F(FileMoveTest, ACancelledOrFailedCopyLeavesTheTargetAsItWas) {
    dir.WriteFile("image.qrz", image);
    dir.WriteFile("kept.qrz", "an older image");
    EXPECT_EQ(copyFileWhole(PathOf("image.qrz"), PathOf("kept.qrz"), cancelled,
                            [&](std::int64_t, std::int64_t) { cancelled = true; }),
              FileMoveResult::kCancelled);
    EXPECT_EQ(Read("kept.qrz"), "an older image");
    cancelled = false;
    EXPECT_EQ(copyFileWhole(PathOf("image.qrz"), PathOf("none/kept.qrz"), cancelled, {}),
              FileMoveResult::kFailed);
    EXPECT_EQ(moveFile(PathOf("missing.qrz"), PathOf("new.qrz"), cancelled, {}),
              FileMoveResult::kFailed);
    EXPECT_FALSE(Exists("new.qrz"));
    EXPECT_EQ(Read("image.qrz"), image);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              2);
}

}  // namespace
