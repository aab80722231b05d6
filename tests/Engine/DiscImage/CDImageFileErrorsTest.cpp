// Refusals of the image file: damaged or foreign files, calls in the wrong mode or order,
// numbers outside the tables, and a destination that runs out of room.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DiscImage/CDImageFile.h"
#include "tests/Engine/DiscImage/ImageFixtures.h"
#include "tests/support/ScopedDiskRoom.h"
#include "tests/support/TempDir.h"

namespace {

using namespace engine_error;
using qrztest::kHeaderBytes;
using qrztest::PatchLE;
using qrztest::TrackField;
namespace fs = std::filesystem;

constexpr uint64_t kSession2 = 1198 + 90;

class ImageErrors : public ::testing::Test {
  protected:
    // Sessions {1, 2} and {3}; tracks of 3, 2 and 1 blocks of 2048.
    fs::path WriteSample(const char* name) {
        const fs::path path = dir_.Path() / name;
        qrztest::WriteImage(path, {{{1, 2048, 3}, {1, 2048, 2}}, {{1, 2048, 1}}});
        return path;
    }

    engine::ScopedDiagSink quiet_{nullptr};
    testsupport::TempDir dir_;
};

struct OpenCase {
    const char* name;
    uint64_t offset;  // patched field, or the length the file is cut to when width is 0
    uint64_t value;
    int width;
    int expected;
};

const OpenCase kOpenCases[] = {
    {"short file", kHeaderBytes - 1, 0, 0, kImageCannotOpen},
    {"empty file", 0, 0, 0, kImageCannotOpen},
    {"wrong magic", 0, 0xCD77CD89, 4, kImageBadMagic},
    {"100 sessions", 1196, 100, 2, kImageBadMagic},
    {"65535 tracks", 10108, 0xFFFF, 2, kImageBadMagic},
    {"session first track 0", 1198, 0, 2, kImageBadMagic},
    {"session beyond the tracks", kSession2 + 2, 2, 2, kImageBadMagic},
    {"header only: its tracks lie beyond it", kHeaderBytes, 0, 0, kImageBadMagic},
    {"catalogue number of four digits", 14, 0x34333231, 4, kImageBadMagic},
    {"catalogue number of 13 bytes not all digits", 14 + 6, 0x4141414141414141, 8, kImageBadMagic},
};

TEST_F(ImageErrors, OpenForReadingRefusesDamagedFiles) {
    for (const OpenCase& c : kOpenCases) {
        SCOPED_TRACE(c.name);
        const fs::path path = WriteSample("damaged.qrz");
        if (c.width == 0)
            fs::resize_file(path, c.offset);
        else
            PatchLE(path, c.offset, c.value, c.width);
        CDImageFile image(false);
        EXPECT_EQ(image.Open(path.c_str(), false), c.expected);
        uint16_t sessions = 9;
        image.CDImageInfo(&sessions, nullptr);
        EXPECT_EQ(sessions, c.expected == kNone ? 2 : 0);
    }
}

TEST_F(ImageErrors, OpenRefusesMissingPaths) {
    CDImageFile image(false);
    EXPECT_EQ(image.Open(nullptr, false), kBadArgument);
    EXPECT_EQ(image.Open(nullptr, true), kBadArgument);
    EXPECT_EQ(image.Open((dir_.Path() / "none.qrz").c_str(), false), kImageCannotOpen);
    EXPECT_EQ(image.Open((dir_.Path() / "no" / "dir.qrz").c_str(), true), kImageCannotOpen);
    EXPECT_EQ(image.Open(dir_.Path().c_str(), true), kImageCannotOpen);
    EXPECT_EQ(image.Open(dir_.Path().c_str(), false), kImageCannotOpen);
}

// Images whose tracks cannot be what the header says are refused as damaged, saying why.
TEST_F(ImageErrors, OpenRefusesImpossibleGeometryWithItsReason) {
    for (const qrztest::DamagedImage& damage : qrztest::DamagedImages()) {
        SCOPED_TRACE(damage.name);
        const fs::path path = qrztest::WriteDamagedImage(dir_.Path(), damage);
        const qrztest::DiagnosticsCapture log;
        CDImageFile image(false);
        EXPECT_EQ(image.Open(path.c_str(), false), kImageBadMagic);
        EXPECT_NE(log.Text().find(std::string("is damaged: ") + damage.reason), std::string::npos)
            << log.Text();
        uint16_t tracks = 9;
        image.CDImageInfo(nullptr, &tracks);
        EXPECT_EQ(tracks, 0);
        EXPECT_EQ(image.OpenTrack(1, nullptr), 0u);
    }
}

// What the image writer stores stays readable: every mode in each block size it writes, a
// session written track at once (its tracks keep no addresses) and an empty track.
TEST_F(ImageErrors, OpenTakesEveryGeometryTheWriterMakes) {
    const fs::path path = dir_.Path() / "sound.qrz";
    qrztest::WriteImage(path, {{{0, 2352, 2}, {1, 2048, 2}, {3, 2048, 1}, {3, 2336, 1}},
                               {{4, 2324, 1}, {4, 2332, 1}, {4, 2336, 1}, {5, 2332, 1},
                                {5, 2336, 1}, {1, 2048, 0}}});
    CDImageFile image(false);
    EXPECT_EQ(image.Open(path.c_str(), false), kNone);
    // Track at once: every track at address 0.
    for (uint16_t track = 1; track <= 10; ++track)
        PatchLE(path, TrackField(track, 720), 0, 4);
    PatchLE(path, 1198 + 4, 0, 1);
    PatchLE(path, 1198 + 90 + 4, 0, 1);
    CDImageFile trackAtOnce(false);
    EXPECT_EQ(trackAtOnce.Open(path.c_str(), false), kNone);
}

TEST_F(ImageErrors, NumbersOutsideTheTables) {
    const fs::path path = WriteSample("numbers.qrz");
    CDImageFile image(false);
    ASSERT_EQ(image.Open(path.c_str(), false), kNone);
    QRZSESSION s;
    QRZTRACK t;
    EXPECT_EQ(image.GetSessionInfo(0, &s), kBadArgument);
    EXPECT_EQ(image.GetSessionInfo(3, &s), kBadArgument);
    EXPECT_EQ(image.GetSessionInfo(1, nullptr), kBadArgument);
    EXPECT_EQ(image.GetTrackInfo(0, &t), kBadArgument);
    EXPECT_EQ(image.GetTrackInfo(4, &t), kBadArgument);
    EXPECT_EQ(image.GetTrackInfo(1, nullptr), kBadArgument);
    ASSERT_EQ(image.GetTrackInfo(3, &t), kNone);
    EXPECT_EQ(t.trackNumber, 3);
    EXPECT_EQ(t.dataSize, 2048u);
    EXPECT_EQ(image.OpenTrack(0, nullptr), 0u);
    void* text = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(image.GetCDTextRawData(nullptr, &size), kBadArgument);
    EXPECT_EQ(image.GetCDTextRawData(&text, nullptr), kBadArgument);
}

TEST_F(ImageErrors, OpenTrackAboveTheCountKeepsThePosition) {
    const fs::path path = WriteSample("position.qrz");
    CDImageFile image(false);
    ASSERT_EQ(image.Open(path.c_str(), false), kNone);
    unsigned long blockSize = 0;
    ASSERT_EQ(image.OpenTrack(1, &blockSize), 3u);
    std::vector<uint8_t> block(2048);
    ASSERT_EQ(image.ReadData(block.data(), 1), 1u);
    blockSize = 7;
    EXPECT_EQ(image.OpenTrack(4, &blockSize), 0u);
    EXPECT_EQ(image.OpenTrack(0, &blockSize), 0u);
    EXPECT_EQ(blockSize, 7u);
    ASSERT_EQ(image.ReadData(block.data(), 1), 1u);
    const auto track1 = qrztest::TrackBlocks(1, 3, 2048);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), track1.begin() + 2048));
}

TEST_F(ImageErrors, ReadDataPastTheEndGivesNothing) {
    const fs::path path = WriteSample("end.qrz");
    CDImageFile image(false);
    ASSERT_EQ(image.Open(path.c_str(), false), kNone);
    std::vector<uint8_t> buffer(2048 * 4);
    EXPECT_EQ(image.ReadData(buffer.data(), 1), 0u);  // no track opened
    ASSERT_EQ(image.OpenTrack(3, nullptr), 1u);
    EXPECT_EQ(image.ReadData(buffer.data(), 2), 0u);  // one block remains, not two
    EXPECT_EQ(image.ReadData(nullptr, 1), 0u);
    EXPECT_EQ(image.ReadData(buffer.data(), ~0ul), 0u);
}

// CD-Text beyond the file is refused when the image opens (DamagedImages); a file cut short
// after that fails the read.
TEST_F(ImageErrors, CDTextCutAfterOpeningIsAReadFailure) {
    const fs::path path = qrztest::WriteDamagedImage(dir_.Path(), {"undamaged", 0, 4, 0, 1, ""});
    CDImageFile image(false);
    ASSERT_EQ(image.Open(path.c_str(), false), kNone);
    fs::resize_file(path, fs::file_size(path) - 10);
    void* text = &image;
    unsigned long size = 5;
    EXPECT_EQ(image.GetCDTextRawData(&text, &size), kImageIoFailed);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(ImageErrors, CallsInTheWrongModeOrOrder) {
    const fs::path path = WriteSample("mode.qrz");
    QRZSESSION s;
    QRZTRACK t;
    t.blockSize = 2048;
    uint8_t block[2048] = {};

    CDImageFile reader(false);
    ASSERT_EQ(reader.Open(path.c_str(), false), kNone);
    EXPECT_EQ(reader.NewSession(&s), kImageWrongMode);
    EXPECT_EQ(reader.CloseSession(), kImageWrongMode);
    EXPECT_EQ(reader.NewTrack(&t), kImageWrongMode);
    EXPECT_EQ(reader.WriteData(block, 1), kImageWrongMode);
    EXPECT_EQ(reader.CloseTrack(), kImageWrongMode);
    EXPECT_EQ(reader.WriteCDTextRawData(block, 1), kImageWrongMode);

    CDImageFile writer(false);
    ASSERT_EQ(writer.Open((dir_.Path() / "new.qrz").c_str(), true), kNone);
    EXPECT_EQ(writer.GetSessionInfo(1, &s), kImageWrongMode);
    EXPECT_EQ(writer.GetTrackInfo(1, &t), kImageWrongMode);
    EXPECT_EQ(writer.NewSession(nullptr), kBadArgument);
    EXPECT_EQ(writer.CloseSession(), kBadArgument);       // none was started
    EXPECT_EQ(writer.WriteData(block, 1), kBadArgument);  // no track yet
    EXPECT_EQ(writer.NewTrack(nullptr), kBadArgument);
    for (uint32_t size : {0u, 2449u}) {
        t.blockSize = size;
        EXPECT_EQ(writer.NewTrack(&t), kBadArgument) << size;
    }
    t.blockSize = 2048;
    ASSERT_EQ(writer.NewTrack(&t), kNone);
    EXPECT_EQ(writer.WriteData(nullptr, 1), kBadArgument);
    EXPECT_EQ(writer.WriteData(block, 0), kBadArgument);
    EXPECT_EQ(writer.WriteData(block, ~0ul), kBadArgument);
    EXPECT_EQ(writer.WriteCDTextRawData(nullptr, 4), kBadArgument);
    EXPECT_EQ(writer.WriteCDTextRawData(block, 0), kBadArgument);
    EXPECT_EQ(writer.QRZHeader()->tracks[0].dataSize, 0u);
    EXPECT_EQ(writer.Close(), kNone);
    EXPECT_EQ(writer.NewTrack(&t), kImageWrongMode);  // closed
}

TEST_F(ImageErrors, NinetyNineEntriesAtMost) {
    CDImageFile image(false);
    ASSERT_EQ(image.Open((dir_.Path() / "full.qrz").c_str(), true), kNone);
    QRZSESSION s;
    QRZTRACK t;
    t.blockSize = 2352;
    for (int i = 0; i < 99; ++i) {
        ASSERT_EQ(image.NewSession(&s), kNone);
        ASSERT_EQ(image.NewTrack(&t), kNone);
        ASSERT_EQ(image.CloseSession(), kNone);
    }
    EXPECT_EQ(image.NewSession(&s), kBadArgument);
    EXPECT_EQ(image.NewTrack(&t), kBadArgument);
    EXPECT_EQ(image.CloseSession(), kBadArgument);
    ASSERT_EQ(image.Close(), kNone);
    ASSERT_EQ(image.Open((dir_.Path() / "full.qrz").c_str(), false), kNone);
    QRZSESSION last;
    ASSERT_EQ(image.GetSessionInfo(99, &last), kNone);
    EXPECT_EQ(last.firstTrack, 99);
    EXPECT_EQ(last.trackCount, 1);
}

TEST_F(ImageErrors, RawModeHoldsOneTrackWithoutHeader) {
    const fs::path path = dir_.Path() / "plain.iso";
    CDImageFile image(true);
    ASSERT_EQ(image.Open(path.c_str(), true), kNone);
    QRZTRACK t;
    t.blockSize = 2048;
    ASSERT_EQ(image.NewTrack(&t), kNone);
    const auto data = qrztest::TrackBlocks(1, 5, 2048);
    ASSERT_EQ(image.WriteData(data.data(), 5), kNone);
    EXPECT_EQ(image.NewTrack(&t), kImageSecondRawTrack);
    EXPECT_EQ(image.WriteData(data.data(), 1), kNone);  // still the first track
    ASSERT_EQ(image.Close(), kNone);
    EXPECT_EQ(fs::file_size(path), 6u * 2048);
}

// Runs the writing protocol in a child process whose file-size limit is set just before
// `limitAt`; the child reports the first refused step and its answer.
enum class Step { kOpen, kWrite, kClose };

struct FullCase {
    const char* name;
    Step limitAt;
    rlim_t limit;
    const char* expected;
};

[[noreturn]] void WriteUnderLimit(const fs::path& path, Step limitAt, rlim_t limit) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit lowered{limit, limit};
    auto lower = [&](Step step) {
        if (step == limitAt && setrlimit(RLIMIT_FSIZE, &lowered) != 0)
            std::_Exit(3);
    };
    auto report = [](const char* step, int result) {
        if (result != 0) {
            std::fprintf(stderr, "%s answered %d\n", step, result);
            std::_Exit(0);
        }
    };
    CDImageFile image(false);
    lower(Step::kOpen);
    report("Open", image.Open(path.c_str(), true));
    QRZSESSION s;
    QRZTRACK t;
    t.blockSize = 2048;
    report("NewSession", image.NewSession(&s));
    report("NewTrack", image.NewTrack(&t));
    const auto data = qrztest::TrackBlocks(1, 2, 2048);
    lower(Step::kWrite);
    for (int i = 0; i < 3; ++i) {
        const uint64_t before = image.QRZHeader()->tracks[0].dataSize;
        const int result = image.WriteData(data.data(), 2);
        if (result != 0 && image.QRZHeader()->tracks[0].dataSize != before)
            std::_Exit(4);  // a failed write must not be counted
        report("WriteData", result);
    }
    report("CloseSession", image.CloseSession());
    lower(Step::kClose);
    report("Close", image.Close());
    std::fprintf(stderr, "nothing refused\n");
    std::_Exit(0);
}

const FullCase kFullCases[] = {
    {"header does not fit", Step::kOpen, 4096, "Open answered -1377"},
    {"track data does not fit", Step::kWrite, kHeaderBytes + 3 * 2048, "WriteData answered -1377"},
    {"final header cannot be stored", Step::kClose, 1000, "Close answered -1377"},
};

TEST_F(ImageErrors, FullDestinationIsReported) {
    for (const FullCase& c : kFullCases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir_.Path() / "limited.qrz";
        EXPECT_EXIT(WriteUnderLimit(path, c.limitAt, c.limit), ::testing::ExitedWithCode(0),
                    c.expected);
    }
}

// Writes 1 MiB at a time into an image (own or plain ISO) under a file-size limit of the
// header and 40 MiB and a little; reports the refused write and exits 0 when nothing is left
// at `path`.
[[noreturn]] void FillUnderLimit(const fs::path& path, bool raw) {
    constexpr uint32_t kRunBlocks = 512;
    constexpr rlim_t kLimit = kHeaderBytes + 40 * 1024 * 1024 + 5000;
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit lowered{kLimit, kLimit};
    if (setrlimit(RLIMIT_FSIZE, &lowered) != 0)
        std::_Exit(3);
    {
        CDImageFile image(raw);
        QRZSESSION s;
        QRZTRACK t;
        t.blockSize = 2048;
        if (image.Open(path.c_str(), true) != 0 || image.NewSession(&s) != 0 ||
            image.NewTrack(&t) != 0)
            std::_Exit(4);
        const auto data = qrztest::TrackBlocks(1, kRunBlocks, 2048);
        int result = 0;
        uint64_t written = 0;
        while (written < 100 * 1024 * 1024 &&
               (result = image.WriteData(data.data(), kRunBlocks)) == 0)
            written += kRunBlocks * 2048;
        if (image.QRZHeader()->tracks[0].dataSize != written)
            std::_Exit(5);  // a refused write is not counted
        std::fprintf(stderr, "WriteData answered %d after %llu MiB\n", result,
                     static_cast<unsigned long long>(written >> 20));
    }
    std::_Exit(fs::exists(path) ? 6 : 0);
}

// The disk fills up after the image has gone several windows to the disk (written behind and
// dropped from the cache): the write is refused with -1377, counted no further, and the
// abandoned image leaves nothing at its path.
TEST_F(ImageErrors, FullDestinationAfterWritingBehindIsReported) {
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "plain ISO" : "own image");
        EXPECT_EXIT(FillUnderLimit(dir_.Path() / "filled.iso", raw), ::testing::ExitedWithCode(0),
                    "WriteData answered -1377 after 40 MiB");
    }
}

// A disk that fills at any write of the image: the write and Close answer -1377, the system's
// error is kept, and nothing takes the name, whose earlier file stays. Abandoning a whole image
// stores nothing either.
TEST_F(ImageErrors, AnImageWhoseWriteFailedNeverTakesItsName) {
    const struct {
        const char* name;
        uint64_t room;
        int open, write, cdText, close;
    } cases[] = {
        {"header", 100, kImageIoFailed, kImageWrongMode, kImageWrongMode, kImageIoFailed},
        {"track data", kHeaderBytes + 3000, kNone, kImageIoFailed, kImageIoFailed, kImageIoFailed},
        {"CD-Text", kHeaderBytes + 2 * 2048 + 10, kNone, kNone, kImageIoFailed, kImageIoFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir_.Path() / "disc.qrz";
        std::FILE* earlier = std::fopen(path.c_str(), "w");
        std::fputs("earlier", earlier);
        std::fclose(earlier);
        CDImageFile image(false);
        {
            const testsupport::ScopedDiskRoom full(dir_.Path(), c.room);
            EXPECT_EQ(image.Open(path.c_str(), true), c.open);
        }
        QRZSESSION s;
        QRZTRACK t;
        t.blockSize = 2048;
        image.NewSession(&s);
        image.NewTrack(&t);
        const auto data = qrztest::TrackBlocks(1, 2, 2048);
        EXPECT_EQ(image.WriteData(data.data(), 2), c.write);
        const char text[18] = "CD-Text of a disc";
        EXPECT_EQ(image.WriteCDTextRawData(text, sizeof text), c.cdText);
        image.CloseSession();
        EXPECT_EQ(image.Close(), c.close);
        EXPECT_EQ(image.WriteError(), ENOSPC);
        EXPECT_EQ(image.Destination(), path.string());
        EXPECT_EQ(fs::file_size(path), 7u) << "the earlier file was replaced";
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 1);
    }
    const fs::path path = dir_.Path() / "whole.qrz";
    CDImageFile image(false);
    ASSERT_EQ(image.Open(path.c_str(), true), kNone);
    image.Abandon();
    EXPECT_EQ(image.WriteError(), 0);
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
