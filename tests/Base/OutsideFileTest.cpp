// The one rule for files a user or a document names: regular files only, opened without
// blocking, read whole only up to the caller's limit.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Base/OutsideFile.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::OutsideFileError;

struct OutsideFileTest : testing::Test {
    testsupport::TempDir dir;

    std::string Path(const char* name) const { return (dir.Path() / name).string(); }
    std::string Sized(const char* name, size_t bytes) const {
        std::ofstream(Path(name), std::ios::binary) << std::string(bytes, 'q');
        return Path(name);
    }
};

// What is no regular file is refused before a byte is read, by every way in: a pipe without a
// writer would hang the open, an endless device would fill memory, and a device is not even
// opened.
TEST_F(OutsideFileTest, OnlyRegularFilesAreOpenedReadOrAppendedTo) {
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", Path("zero"));
    fs::create_symlink("/dev/urandom", Path("urandom"));
    fs::create_directory(Path("folder"));
    for (const char* name : {"pipe", "zero", "urandom", "folder"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::OpenOutsideFile(Path(name)).error, OutsideFileError::NotRegularFile);
        EXPECT_EQ(platform::OpenOutsideFileForAppending(Path(name)).error,
                  OutsideFileError::NotRegularFile);
        EXPECT_EQ(platform::OpenOutsideFileStream(Path(name)), nullptr);
        std::string bytes = "left over";
        EXPECT_EQ(platform::ReadOutsideFile(Path(name), 1 << 20, bytes),
                  OutsideFileError::NotRegularFile);
        EXPECT_TRUE(bytes.empty());
    }
    EXPECT_TRUE(fs::is_fifo(Path("pipe")));
    EXPECT_TRUE(fs::is_directory(Path("folder")));

    std::string bytes;
    EXPECT_EQ(platform::ReadOutsideFile(Path("missing"), 10, bytes), OutsideFileError::CannotOpen);
    EXPECT_EQ(platform::OpenOutsideFile(Path("missing")).errorNumber, ENOENT);
}

// The limit holds to the byte; the size a file says is not what is trusted.
TEST_F(OutsideFileTest, AFileIsReadWholeUpToItsLimitAndRefusedOneBytePast) {
    const struct {
        size_t bytes;
        OutsideFileError error;
    } cases[] = {{0, OutsideFileError::None},
                 {4095, OutsideFileError::None},
                 {4096, OutsideFileError::None},
                 {4097, OutsideFileError::TooLarge}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string path = Sized("file", c.bytes);
        std::vector<char> bytes{'x'};
        EXPECT_EQ(platform::ReadOutsideFile(path, 4096, bytes), c.error);
        EXPECT_EQ(bytes.size(), c.error == OutsideFileError::None ? c.bytes : 0);
        EXPECT_EQ(platform::OpenOutsideFile(path, 4096).error, c.error);
        EXPECT_EQ(fs::file_size(path), c.bytes);
    }
    // A file whose size says nothing (as those of /proc) is read to its end all the same,
    // and refused once it passes the limit.
    std::string status;
    EXPECT_EQ(platform::ReadOutsideFile("/proc/self/status", 1 << 20, status),
              OutsideFileError::None);
    EXPECT_NE(status.find("Name:"), std::string::npos);
    EXPECT_EQ(platform::ReadOutsideFile("/proc/self/status", 16, status),
              OutsideFileError::TooLarge);
}

// Through a link a regular file is read; appending makes a missing file and adds at its end.
TEST_F(OutsideFileTest, LinksToFilesAreFollowedAndAppendingMakesTheFile) {
    fs::create_symlink(Sized("plain", 5), Path("link"));
    std::string bytes;
    EXPECT_EQ(platform::ReadOutsideFile(Path("link"), 5, bytes), OutsideFileError::None);
    EXPECT_EQ(bytes, "qqqqq");

    for (int i = 0; i < 2; ++i) {
        const platform::OutsideFile log = platform::OpenOutsideFileForAppending(Path("new.log"));
        ASSERT_TRUE(log.IsOpen());
        EXPECT_EQ(log.size, uint64_t(i));
        ASSERT_EQ(::write(log.fd.Get(), "a", 1), 1);
    }
    EXPECT_EQ(platform::ReadOutsideFile(Path("new.log"), 2, bytes), OutsideFileError::None);
    EXPECT_EQ(bytes, "aa");
}

}  // namespace
