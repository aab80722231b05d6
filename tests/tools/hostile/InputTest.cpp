// Inputs that must be files but are pipes, CD layouts past the last address a CD carries,
// movies the scanner cannot walk whole, and cue sheets as editors save them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/Engine/DiscImage/ImageFixtures.h"
#include "tests/Engine/MPEG/SyntheticStream.h"
#include "tests/support/TempDir.h"
#include "tests/tools/hostile/HostileRun.h"

namespace hostile {
namespace {

namespace fs = std::filesystem;

constexpr int kStopped = 124;  // timeout's exit code: the run blocked
constexpr uint64_t kRawSector = 2352;
// Blocks up to 99:59:74 counted from the disc's first address.
constexpr uint64_t kCdAddresses = 99 * 4500 + 59 * 75 + 74;

// A file of `bytes` that holds `head` and then a hole.
void SparseFile(const fs::path& path, const std::string& head, uint64_t bytes) {
    WriteBytes(path, head);
    fs::resize_file(path, bytes);
}

// A CD audio WAV header for `dataBytes` of samples, the samples left a hole.
void SparseWav(const fs::path& path, uint64_t dataBytes) {
    auto le = [](uint32_t v, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out.push_back(static_cast<char>(v >> (8 * i)));
        return out;
    };
    const std::string header = "RIFF" + le(static_cast<uint32_t>(36 + dataBytes), 4) + "WAVE" +
                               "fmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(44100, 4) +
                               le(176400, 4) + le(4, 2) + le(16, 2) + "data" +
                               le(static_cast<uint32_t>(dataBytes), 4);
    SparseFile(path, header, header.size() + dataBytes);
}

TEST(HostileInputs, PipesNamedAsInputFilesAreRefusedWithoutBlocking) {
    testsupport::TempDir dir;
    const fs::path pipe = dir.Path() / "input";
    MakePipe(pipe);
    const std::string out = (dir.Path() / "out.img").string();
    const std::vector<std::vector<std::string>> runs = {
        {"burn", "--copy", "qrz:" + pipe.string(), "--to", "image:" + out},
        {"mpeg", pipe.string()},
        {"mpeg", "--full", pipe.string()},
        {"burn", "--vcd", pipe.string(), "--to", "image:" + out},
    };
    for (const auto& run : runs) {
        const auto r = Imagetool(run);
        EXPECT_NE(r.exitCode, kStopped) << run[0] << " " << run[1] << ": blocked on the pipe";
        EXPECT_EQ(r.exitCode, 1) << Output(r);
        EXPECT_EQ(KindOf(out), Node::Missing) << run[0] << " " << run[1];
    }
}

// Own images whose tracks or CD-Text cannot be what the header says are refused before
// anything is written, saying why: never copied as far as they happen to read, never header
// bytes written as CD-Text. (Each damage of the table is refused by the image file itself,
// which every reader opens it through.)
TEST(HostileInputs, DamagedOwnImagesAreRefusedBeforeWriting) {
    testsupport::TempDir dir;
    const std::string copied[] = {"block size 1",
                                  "Mode 1 in blocks of 2336",
                                  "audio in blocks of 2048",
                                  "two tracks at one address",
                                  "4,294,967,295 blocks",
                                  "CD-Text inside the header",
                                  "CD-Text past the end of the file",
                                  "CD-Text not a whole number of packs"};
    for (const qrztest::DamagedImage& damage : qrztest::DamagedImages()) {
        if (std::find(std::begin(copied), std::end(copied), damage.name) == std::end(copied))
            continue;
        SCOPED_TRACE(damage.name);
        const fs::path image = qrztest::WriteDamagedImage(dir.Path(), damage);
        const fs::path copy = dir.Path() / "copy.iso";
        const auto r = Imagetool(
            {"burn", "--copy", "qrz:" + image.string(), "--to", "image:" + copy.string()});
        EXPECT_EQ(r.exitCode, 1) << Output(r);
        EXPECT_NE(Output(r).find(damage.reason), std::string::npos) << Output(r);
        EXPECT_EQ(KindOf(copy), Node::Missing);
    }
}

TEST(HostileInputs, CdLayoutsPastTheLastCdAddressAreRefusedBeforeWriting) {
    testsupport::TempDir dir;
    const fs::path out = dir.Path() / "out.qrz";
    const std::string cueOne =
        "FILE \"x.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
    struct Case {
        const char* what;
        std::string cue;  // written with a sparse bin beside it, or "" for the audio list
        uint64_t binBytes;
        const char* reason = "the disc holds 449849";  // a CD's last address, 99:59:74
    } const cases[] = {
        {"a 2 TiB bin", cueOne, uint64_t{2} << 40},
        {"a bin just past 99:59:74", cueOne, (kCdAddresses + 10) * kRawSector},
        {"a pre-gap up to 99:59:74",
         "FILE \"x.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
         "    INDEX 00 99:58:00\n    INDEX 01 99:59:74\n",
         (kCdAddresses + 75) * kRawSector},
        // Longer than a table of contents places too; the room is the first thing it lacks.
        {"a pre-gap of 99 minutes",
         "FILE \"x.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
         "    INDEX 00 00:00:10\n    INDEX 01 99:59:74\n",
         (kCdAddresses + 75) * kRawSector, "need 450074 blocks"},
        {"two 55-minute audio files", "", 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> run = {"burn"};
        if (c.cue.empty()) {
            SparseWav(dir.Path() / "long.wav", uint64_t{55} * 60 * 176400);
            run.insert(run.end(), {"--audio", (dir.Path() / "long.wav").string(),
                                   (dir.Path() / "long.wav").string()});
        } else {
            WriteBytes(dir.Path() / "x.cue", c.cue);
            SparseFile(dir.Path() / "x.bin", "", c.binBytes);
            run.insert(run.end(), {"--copy", "cue:" + (dir.Path() / "x.cue").string()});
        }
        run.insert(run.end(), {"--to", "image:" + out.string()});
        const auto r = Imagetool(run, 60);
        EXPECT_EQ(r.exitCode, 1) << c.what << Output(r);
        EXPECT_NE(r.errors.find(c.reason), std::string::npos) << c.what << Output(r);
        EXPECT_EQ(KindOf(out), Node::Missing) << c.what;
        fs::remove(out);
    }
}

// A Video CD stream whose fifth pack is larger than a sector.
std::string StreamWithAnOversizedPack() {
    mpegtest::StreamBuilder s(1);
    s.OpeningPack(0.1).VideoPack(0.2).VideoPack(0.3).AudioPack(0.35);
    s.VideoPack(0.4, mpegtest::kSectorPack + 200).VideoPack(0.5).AudioPack(0.6);
    return s.Bytes();
}

TEST(HostileInputs, AMovieCutAtAnOversizedPackIsRefusedNamingThePack) {
    testsupport::TempDir dir;
    const fs::path movie = dir.Path() / "cut.mpg", out = dir.Path() / "vcd.qrz";
    WriteBytes(movie, StreamWithAnOversizedPack());
    const auto r = Imagetool({"burn", "--vcd", movie.string(), "--to", "image:" + out.string()});
    EXPECT_EQ(r.exitCode, 1) << Output(r);
    EXPECT_NE(r.errors.find("cut.mpg: pack 5 is larger than a sector"), std::string::npos)
        << Output(r);
    EXPECT_EQ(KindOf(out), Node::Missing);
}

TEST(HostileInputs, AnMpegOver4GbSaysWhyItIsUnusable) {
    testsupport::TempDir dir;
    const fs::path movie = dir.Path() / "huge.mpg";
    SparseFile(movie, StreamWithAnOversizedPack(), (uint64_t{4} << 30) + 4096);
    for (const char* mode : {"--full", ""}) {
        std::vector<std::string> run = {"mpeg", movie.string()};
        if (*mode)
            run.insert(run.begin() + 1, mode);
        const auto r = Imagetool(run);
        EXPECT_EQ(r.exitCode, 1) << Output(r);
        EXPECT_NE(r.errors.find("over the 4 GB"), std::string::npos) << Output(r);
    }
}

// An audio sheet of 300 blocks as an editor may save it: with a byte order mark, its bin
// ending in a partial sector.
class CueSheetsAsSaved : public ::testing::Test {
  protected:
    void Write(const std::string& prefix, uint64_t extraBytes) {
        WriteBytes(
            dir_.Path() / "a.cue",
            prefix + "FILE \"a.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n");
        WriteBytes(dir_.Path() / "a.bin", std::string(300 * kRawSector + extraBytes, '\x11'));
    }
    isotest::ToolResult Import() {
        return Imagetool({"medium", "import", (dir_.Path() / "a.cue").string(),
                          (dir_.Path() / "a.state").string()});
    }
    isotest::ToolResult Copy() {
        return Imagetool({"burn", "--copy", "cue:" + (dir_.Path() / "a.cue").string(), "--to",
                          "image:" + (dir_.Path() / "copy.qrz").string()});
    }
    testsupport::TempDir dir_;
};

TEST_F(CueSheetsAsSaved, TheCopyAndTheEmulatorAgreeOnASheetWithAByteOrderMark) {
    for (const char* prefix : {"", "\xEF\xBB\xBF"}) {
        Write(prefix, 0);
        const auto imported = Import(), copied = Copy();
        EXPECT_EQ(imported.exitCode, 0) << *prefix << Output(imported);
        EXPECT_EQ(copied.exitCode, 0) << *prefix << Output(copied);
    }
}

TEST_F(CueSheetsAsSaved, ABinEndingInAPartialSectorIsReported) {
    Write("", 100);
    const auto r = Copy();
    EXPECT_EQ(r.exitCode, 0) << Output(r);
    EXPECT_NE(r.errors.find("ends 100 bytes into a sector"), std::string::npos) << Output(r);
}

}  // namespace
}  // namespace hostile
