// The file form of a written image, byte for byte, and reading it back.

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/DateSource.h"
#include "Base/EngineErrors.h"
#include "Engine/DiscImage/CDImageFile.h"
#include "tests/Engine/DiscImage/ImageFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace byteorder;
using qrztest::kHeaderBytes;
using qrztest::TrackBlocks;

struct WrittenTrack {
    uint16_t modeCode;
    uint32_t blockSize;
    uint32_t blocks;
    uint16_t preGap;
    uint32_t startAddress;
};

// Three tracks in session 1, then CD-Text, then two tracks in session 2.
const WrittenTrack kTracks[] = {
    {1, 2048, 3, 150, 0},     {0, 2352, 2, 0, 3},     {3, 2336, 1, 150, 155},
    {0, 2352, 2, 150, 11558}, {5, 2336, 1, 0, 11710},
};
const uint32_t kSessionStarts[] = {0, 11408};
const char kISRC[14] = "QMABC2600001";
const std::string kCatalogue = "0123456789012";
const std::string kCDText = qrztest::RawCDText(7);

QRZSESSION SessionRecord(uint32_t start, bool finalize) {
    QRZSESSION s;
    s.discAtOnce = 1;
    s.reserved8 = 1;
    s.sessionFormat = 1;
    s.finalize = finalize ? 1 : 0;
    s.startAddress = start;
    s.firstTrack = 77;  // the image numbers its entries itself
    s.trackCount = 77;
    return s;
}

QRZTRACK TrackRecord(const WrittenTrack& t) {
    QRZTRACK r;
    r.trackNumber = 42;
    r.modeCode = t.modeCode;
    r.blockSize = t.blockSize;
    r.preGap = t.preGap;
    r.startAddress = t.startAddress;
    std::memcpy(r.textCode, kISRC, sizeof r.textCode);
    r.dataOffset = 1;  // overwritten by the image
    return r;
}

void WriteTrack(CDImageFile& image, uint16_t number) {
    const WrittenTrack& t = kTracks[number - 1];
    const QRZTRACK record = TrackRecord(t);
    ASSERT_EQ(image.NewTrack(&record), 0);
    const auto data = TrackBlocks(number, t.blocks, t.blockSize);
    // One block at a time, then the rest, so dataSize adds up over calls.
    ASSERT_EQ(image.WriteData(data.data(), 1), 0);
    if (t.blocks > 1) {
        ASSERT_EQ(image.WriteData(data.data() + t.blockSize, t.blocks - 1), 0);
    }
    ASSERT_EQ(image.CloseTrack(), 0);
}

void WriteTwoSessions(const std::filesystem::path& path) {
    CDImageFile image(false);
    ASSERT_EQ(image.Open(path.c_str(), true), 0);
    ASSERT_EQ(image.SetCatalogueNumber(kCatalogue), 0);
    const QRZSESSION first = SessionRecord(kSessionStarts[0], false);
    ASSERT_EQ(image.NewSession(&first), 0);
    for (uint16_t n = 1; n <= 3; ++n)
        WriteTrack(image, n);
    ASSERT_EQ(image.CloseSession(), 0);
    ASSERT_EQ(image.WriteCDTextRawData(kCDText.data(), kCDText.size()), 0);
    const QRZSESSION second = SessionRecord(kSessionStarts[1], true);
    ASSERT_EQ(image.NewSession(&second), 0);
    for (uint16_t n = 4; n <= 5; ++n)
        WriteTrack(image, n);
    ASSERT_EQ(image.CloseSession(), 0);
    ASSERT_EQ(image.Close(), 0);
}

// The expected file, assembled field by field at the format's offsets.
std::string ExpectedFile(uint32_t createdTime) {
    std::string file(kHeaderBytes, '\0');
    auto* h = reinterpret_cast<uint8_t*>(file.data());
    StoreLE32(h + 0, 0xCD77CD88);
    StoreLE32(h + 10, createdTime);
    std::memcpy(h + 14, kCatalogue.data(), kCatalogue.size());  // NUL-padded to offset 398
    StoreLE16(h + 1196, 2);
    const uint16_t firsts[] = {1, 4};
    const uint16_t counts[] = {3, 2};
    for (int s = 0; s < 2; ++s) {
        uint8_t* e = h + 1198 + s * 90;
        StoreLE16(e + 0, firsts[s]);
        StoreLE16(e + 2, counts[s]);
        e[4] = 1;
        e[8] = 1;
        StoreLE16(e + 12, 1);
        e[14] = s == 1 ? 1 : 0;
        StoreLE32(e + 18, kSessionStarts[s]);
    }
    StoreLE16(h + 10108, 5);
    for (uint16_t n = 1; n <= 5; ++n) {
        if (n == 4) {
            StoreLE32(h + 93508, static_cast<uint32_t>(file.size()));
            StoreLE32(h + 93512, static_cast<uint32_t>(kCDText.size()));
            file += kCDText;
            h = reinterpret_cast<uint8_t*>(file.data());
        }
        const WrittenTrack& t = kTracks[n - 1];
        const auto data = TrackBlocks(n, t.blocks, t.blockSize);
        uint8_t* e = h + 10110 + (n - 1) * 842;
        StoreLE16(e + 0, n);
        StoreLE16(e + 4, t.modeCode);
        StoreLE32(e + 282, t.blockSize);
        std::memcpy(e + 302, kISRC, 14);
        StoreLE16(e + 324, t.preGap);
        StoreLE32(e + 720, t.startAddress);
        StoreLE64(e + 724, data.size());
        StoreLE64(e + 732, file.size());
        file.append(data.begin(), data.end());
        h = reinterpret_cast<uint8_t*>(file.data());
    }
    return file;
}

class TwoSessionImage : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ScopedDateSource date(date_);
        WriteTwoSessions(path_);
    }

    static constexpr std::time_t kCreated = 1700000000;
    engine::SetDateSource date_{kCreated};
    testsupport::TempDir dir_;
    std::filesystem::path path_ = dir_.Path() / "two.qrz";
};

TEST_F(TwoSessionImage, FileMatchesTheFormatByteForByte) {
    const std::string file = testsupport::ReadFile(path_);
    ASSERT_GT(file.size(), kHeaderBytes);
    EXPECT_EQ(file.substr(0, 4), std::string("\x88\xCD\x77\xCD", 4));
    const uint32_t created = LoadLE32(reinterpret_cast<const uint8_t*>(file.data()) + 10);
    EXPECT_EQ(created, kCreated);
    const std::string expected = ExpectedFile(created);
    ASSERT_EQ(file.size(), expected.size());
    for (size_t i = 0; i < file.size(); ++i)
        ASSERT_EQ(static_cast<uint8_t>(file[i]), static_cast<uint8_t>(expected[i]))
            << "first difference at offset " << i;
    // The first track's data follows the header directly.
    EXPECT_EQ(file.substr(kHeaderBytes, 2048 * 3),
              std::string(reinterpret_cast<const char*>(TrackBlocks(1, 3, 2048).data()), 6144));
}

TEST_F(TwoSessionImage, ReadsBackSessionsTracksDataAndCDText) {
    CDImageFile image(false);
    ASSERT_EQ(image.Open(path_.c_str(), false), 0);
    uint16_t sessions = 0;
    uint16_t tracks = 0;
    EXPECT_EQ(image.CDImageInfo(&sessions, &tracks), 0);
    EXPECT_EQ(sessions, 2);
    EXPECT_EQ(tracks, 5);
    EXPECT_EQ(image.CDImageInfo(nullptr, nullptr), 0);
    const auto& catalogue = image.QRZHeader()->catalogueNumber;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(catalogue), sizeof catalogue),
              kCatalogue + '\0');

    QRZSESSION s;
    ASSERT_EQ(image.GetSessionInfo(1, &s), 0);
    EXPECT_EQ(s.firstTrack, 1);
    EXPECT_EQ(s.trackCount, 3);
    EXPECT_EQ(s.finalize, 0);
    ASSERT_EQ(image.GetSessionInfo(2, &s), 0);
    EXPECT_EQ(s.firstTrack, 4);
    EXPECT_EQ(s.trackCount, 2);
    EXPECT_EQ(s.startAddress, 11408u);

    for (uint16_t n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const WrittenTrack& t = kTracks[n - 1];
        QRZTRACK info;
        ASSERT_EQ(image.GetTrackInfo(n, &info), 0);
        EXPECT_EQ(info.trackNumber, n);
        EXPECT_EQ(info.modeCode, t.modeCode);
        EXPECT_EQ(info.preGap, t.preGap);
        EXPECT_EQ(info.startAddress, t.startAddress);
        EXPECT_EQ(std::memcmp(info.textCode, kISRC, 14), 0);
        unsigned long blockSize = 0;
        ASSERT_EQ(image.OpenTrack(n, &blockSize), t.blocks);
        EXPECT_EQ(blockSize, t.blockSize);
        std::vector<uint8_t> data(size_t{t.blocks} * t.blockSize);
        ASSERT_EQ(image.ReadData(data.data(), t.blocks), t.blocks);
        EXPECT_EQ(data, TrackBlocks(n, t.blocks, t.blockSize));
    }

    void* text = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(image.GetCDTextRawData(&text, &size), 0);
    ASSERT_EQ(size, kCDText.size());
    EXPECT_EQ(std::string(static_cast<const char*>(text), size), kCDText);
    std::free(text);
}

// Only a writer takes the disc's catalogue number, and only one of 13 characters; an image
// without one (as every image before it was kept) has zeros there.
TEST(CDImageFile, CatalogueNumberIsKeptOnlyByAWriter) {
    testsupport::TempDir dir;
    const auto path = dir.Path() / "plain.qrz";
    {
        CDImageFile image(false);
        ASSERT_EQ(image.Open(path.c_str(), true), 0);
        EXPECT_EQ(image.SetCatalogueNumber("012345678901"), engine_error::kBadArgument);
        EXPECT_EQ(image.SetCatalogueNumber("01234567890123"), engine_error::kBadArgument);
        ASSERT_EQ(image.Close(), 0);
    }
    const std::string file = testsupport::ReadFile(path);
    ASSERT_EQ(file.size(), kHeaderBytes);
    EXPECT_EQ(file.substr(14, 384), std::string(384, '\0'));
    CDImageFile image(false);
    ASSERT_EQ(image.Open(path.c_str(), false), 0);
    EXPECT_EQ(image.SetCatalogueNumber(kCatalogue), engine_error::kImageWrongMode);
    const auto& catalogue = image.QRZHeader()->catalogueNumber;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(catalogue), sizeof catalogue),
              std::string(sizeof catalogue, '\0'));
}

TEST(CDImageFile, SecondCDTextReplacesTheFirstInTheHeader) {
    testsupport::TempDir dir;
    const auto path = dir.Path() / "text.qrz";
    const std::string first(300, 'a');
    const std::string second = qrztest::RawCDText(3);
    {
        CDImageFile image(false);
        ASSERT_EQ(image.Open(path.c_str(), true), 0);
        ASSERT_EQ(image.WriteCDTextRawData(first.data(), first.size()), 0);
        ASSERT_EQ(image.WriteCDTextRawData(second.data(), second.size()), 0);
        EXPECT_EQ(image.QRZHeader()->cdTextOffset, kHeaderBytes + first.size());
        EXPECT_EQ(image.QRZHeader()->cdTextSize, second.size());
        void* text = nullptr;
        unsigned long size = 0;
        ASSERT_EQ(image.GetCDTextRawData(&text, &size), 0);  // also while writing
        EXPECT_EQ(std::string(static_cast<const char*>(text), size), second);
        std::free(text);
        ASSERT_EQ(image.Close(), 0);
    }
    // The first block stays in the file, unreferenced.
    EXPECT_EQ(testsupport::ReadFile(path).size(), kHeaderBytes + first.size() + second.size());
    CDImageFile image(false);
    ASSERT_EQ(image.Open(path.c_str(), false), 0);
    void* text = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(image.GetCDTextRawData(&text, &size), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(text), size), second);
    std::free(text);
}

TEST(CDImageFile, NoCDTextGivesNullAndZero) {
    testsupport::TempDir dir;
    const auto path = dir.Path() / "plain.qrz";
    qrztest::WriteImage(path, {{{1, 2048, 1}}});
    CDImageFile image(false);
    ASSERT_EQ(image.Open(path.c_str(), false), 0);
    void* text = &dir;
    unsigned long size = 9;
    EXPECT_EQ(image.GetCDTextRawData(&text, &size), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(CDImageFile, ThirtyTwoBitFieldsOverrideTheWideOnes) {
    testsupport::TempDir dir;
    const auto path = dir.Path() / "override.qrz";
    qrztest::WriteImage(path, {{{1, 2048, 4}, {1, 2048, 2}}});
    // Track 1 made to point at the data of track 2, one block long; track 2 (through its wide
    // field) at the first blocks track 1 had, so that no data is shared.
    const uint64_t track2 = kHeaderBytes + 4 * 2048;
    qrztest::PatchLE(path, qrztest::TrackField(1, 286), track2, 4);
    qrztest::PatchLE(path, qrztest::TrackField(1, 290), 2048, 4);
    qrztest::PatchLE(path, qrztest::TrackField(2, 732), kHeaderBytes, 8);
    CDImageFile image(false);
    ASSERT_EQ(image.Open(path.c_str(), false), 0);
    ASSERT_EQ(image.OpenTrack(1, nullptr), 1u);
    std::vector<uint8_t> block(2048);
    ASSERT_EQ(image.ReadData(block.data(), 1), 1u);
    const auto expected = TrackBlocks(2, 1, 2048);
    EXPECT_EQ(block, expected);
}

// An abandoned image is written under a temporary name: what stood at the destination stays,
// and nothing is left beside it.
TEST(CDImageFile, WriterDestroyedWithoutCloseLeavesTheDestinationAsItWas) {
    testsupport::TempDir dir;
    const auto path = dir.Path() / "unclosed.qrz";
    dir.WriteFile("unclosed.qrz", "an older file");
    {
        CDImageFile image(false);
        ASSERT_EQ(image.Open(path.c_str(), true), 0);
        QRZSESSION s;
        QRZTRACK t;
        t.blockSize = 2048;
        ASSERT_EQ(image.NewSession(&s), 0);
        ASSERT_EQ(image.NewTrack(&t), 0);
        std::vector<uint8_t> block(2048, 1);
        ASSERT_EQ(image.WriteData(block.data(), 1), 0);
    }
    EXPECT_EQ(testsupport::ReadFile(path), "an older file");
    size_t items = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++items;
    EXPECT_EQ(items, 1u);
    CDImageFile image(false);
    EXPECT_NE(image.Open(path.c_str(), false), 0);
}

TEST(CDImageFile, WritingReplacesAnExistingFile) {
    testsupport::TempDir dir;
    const auto path = dir.WriteFile("old.qrz", std::string(200000, 'x'));
    qrztest::WriteImage(path, {{{0, 2352, 1}}});
    EXPECT_EQ(std::filesystem::file_size(path), kHeaderBytes + 2352);
}

// A track's index points 2, 3, ... lie in its entry from byte 328, little-endian offsets from
// its start; a reader takes them up to the first that is 0, out of order or beyond the track.
TEST(CDImageFile, IndexPointsLieInTheTrackEntryAndReadBack) {
    testsupport::TempDir dir;
    const auto path = dir.Path() / "indexes.qrz";
    {
        CDImageFile image(false);
        ASSERT_EQ(image.Open(path.c_str(), true), 0);
        EXPECT_EQ(image.SetTrackIndexes({160}), engine_error::kBadArgument);  // no track yet
        QRZSESSION s;
        QRZTRACK t;
        t.blockSize = 2352;
        ASSERT_EQ(image.NewSession(&s), 0);
        ASSERT_EQ(image.NewTrack(&t), 0);
        ASSERT_EQ(image.SetTrackIndexes({160, 300}), 0);
        std::vector<uint8_t> blocks(2352 * 400, 1);
        ASSERT_EQ(image.WriteData(blocks.data(), 400), 0);
        ASSERT_EQ(image.CloseTrack(), 0);
        ASSERT_EQ(image.CloseSession(), 0);
        ASSERT_EQ(image.Close(), 0);
    }
    const std::string file = testsupport::ReadFile(path);
    const auto* entry = reinterpret_cast<const uint8_t*>(file.data()) + qrztest::kTracksAt;
    EXPECT_EQ(LoadLE32(entry + 328), 160u);
    EXPECT_EQ(LoadLE32(entry + 332), 300u);
    EXPECT_EQ(LoadLE32(entry + 336), 0u);
    CDImageFile image(false);
    ASSERT_EQ(image.Open(path.c_str(), false), 0);
    EXPECT_EQ(image.SetTrackIndexes({160}), engine_error::kImageWrongMode);
    QRZTRACK read;
    ASSERT_EQ(image.GetTrackInfo(1, &read), 0);
    EXPECT_EQ(QRZLaterIndexes(read, 400), (std::vector<uint32_t>{160, 300}));
    EXPECT_EQ(QRZLaterIndexes(read, 300), (std::vector<uint32_t>{160}));
    const struct {
        std::vector<uint32_t> stored, read;
    } hostile[] = {{{160, 100, 350}, {160}}, {{0, 160}, {}}, {{160, 160}, {160}}};
    for (const auto& h : hostile) {
        SetQRZLaterIndexes(read, h.stored);
        EXPECT_EQ(QRZLaterIndexes(read, 400), h.read);
    }
}

}  // namespace
