#include "Base/WriteBehind.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Base/UniqueFd.h"

namespace {

using platform::UniqueFd;
using platform::WriteBehind;

// A scratch file, removed at the end.
class ScratchFile {
  public:
    ScratchFile() {
        path_ = (std::filesystem::temp_directory_path() / "write-behind-XXXXXX").string();
        fd_ = UniqueFd(::mkstemp(path_.data()));
    }
    ~ScratchFile() { ::unlink(path_.c_str()); }
    int Fd() const { return fd_.Get(); }

  private:
    std::string path_;
    UniqueFd fd_;
};

std::vector<uint8_t> RunBytes(size_t index, size_t bytes) {
    std::vector<uint8_t> run(bytes);
    for (size_t i = 0; i < bytes; ++i)
        run[i] = uint8_t((i * 13 + index * 7) % 251);
    return run;
}

// Written in runs of any size past several windows (the early ones written back and dropped
// from the cache), the file reads back as written, from a start inside it too.
TEST(WriteBehind, FileReadsBackAsWrittenAcrossWindows) {
    for (const size_t runBytes : {size_t{1} << 20, size_t{3'000'001}}) {
        for (const uint64_t start : {uint64_t{0}, uint64_t{93774}}) {
            ScratchFile file;
            ASSERT_GE(file.Fd(), 0);
            std::vector<uint8_t> head(start, 0x5A);
            ASSERT_EQ(::write(file.Fd(), head.data(), head.size()), ssize_t(head.size()));
            WriteBehind behind;
            behind.Follow(file.Fd(), start);
            const size_t runs = 3 * WriteBehind::kWindowBytes / runBytes + 2;
            for (size_t r = 0; r < runs; ++r) {
                const auto run = RunBytes(r, runBytes);
                ASSERT_EQ(::write(file.Fd(), run.data(), run.size()), ssize_t(run.size()));
                ASSERT_TRUE(behind.Wrote(run.size())) << r;
            }
            std::vector<uint8_t> back(runBytes);
            for (size_t r = 0; r < runs; ++r) {
                ASSERT_EQ(::pread(file.Fd(), back.data(), back.size(), off_t(start + r * runBytes)),
                          ssize_t(back.size()));
                ASSERT_EQ(back, RunBytes(r, runBytes)) << runBytes << " bytes a run, run " << r;
            }
        }
    }
}

// What cannot be written back early (a pipe) is simply not followed: no failure.
TEST(WriteBehind, APipeIsNotFollowedAndNothingFails) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    UniqueFd in(ends[0]), out(ends[1]);
    WriteBehind behind;
    behind.Follow(out.Get(), 0);
    EXPECT_TRUE(behind.Wrote(WriteBehind::kWindowBytes));
    EXPECT_TRUE(behind.Wrote(WriteBehind::kWindowBytes));
}

}  // namespace
