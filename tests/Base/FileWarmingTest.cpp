// Reading a file ahead: regular files only, without blocking on a pipe, at most the limit.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "Base/FileWarming.h"
#include "tests/support/TempDir.h"

namespace {

TEST(FileWarmingTest, ReadsRegularFilesUpToTheLimitAndNothingElse) {
    testsupport::TempDir dir;
    const std::string file = dir.WriteFile("file", std::string(200000, 'q')).string();
    const std::string empty = dir.WriteFile("empty", "").string();
    const std::string pipe = (dir.Path() / "pipe").string();
    // This pipe has no writer, so a plain blocking open for reading would hang the test here
    // instead of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string path;
        uint64_t limit;
        uint64_t read;
    };
    // The first row needs kWarmFileLimit to be at least 200000, and the second stops at 70000 of
    // those bytes. An empty file, a pipe, a folder and a missing path each count as zero bytes
    // read, not as an error.
    const Case cases[] = {
        {file, platform::kWarmFileLimit, 200000},
        {file, 70000, 70000},
        {empty, platform::kWarmFileLimit, 0},
        {pipe, platform::kWarmFileLimit, 0},
        {dir.Path().string(), platform::kWarmFileLimit, 0},
        {(dir.Path() / "missing").string(), platform::kWarmFileLimit, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::WarmFile(c.path, c.limit), c.read);
    }
}

}  // namespace
