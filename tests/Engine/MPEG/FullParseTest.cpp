// The full walk and the pack reader over streams built byte by byte.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Engine/MPEG/IFrameIndex.h"
#include "tests/Engine/MPEG/ScannerHelpers.h"
#include "tests/Engine/MPEG/SyntheticStream.h"
#include "tests/support/TempDir.h"

using mpegtest::StreamBuilder;

namespace {

struct PackRead {
    int64_t position;
    uint32_t length;
    int isAudio;
};

std::vector<PackRead> AllPacks(MURef scanner) {
    std::vector<PackRead> packs;
    uint8_t buffer[kMU_MaxPackBytes];
    for (uint32_t pos = 0;;) {
        uint32_t length = sizeof buffer;
        int audio = -1;
        const int64_t at = MU_GetNextPack(scanner, pos, buffer, &length, &audio);
        if (at < 0)
            return packs;
        packs.push_back({at, length, audio});
        pos = static_cast<uint32_t>(at + length);
    }
}

TEST(FullParse, CountsEveryKindOfPack) {
    StreamBuilder s;
    s.OpeningPack(0.1).VideoPack(0.2).AudioPack(0.3).AudioPack(0.4, 1000);
    s.Pack(0.5).FillPackTo(600);                        // padding only: video
    s.Pack(0.6).SystemHeader();                         // system header only: video
    s.Pack(0.7).Raw(std::string("\0\0\1\xB5\x55", 5));  // unknown, counted as video too
    s.Pack(0.8).ProgramEnd();                           // end code: neither
    testsupport::TempDir dir;
    mpegtest::OwnedInfo got;
    ASSERT_EQ(mpegtest::FullParseFile(dir.WriteFile("s.mpg", s.Bytes()), got), 1);
    EXPECT_EQ(got.info.audioPacks, 2u);
    EXPECT_EQ(got.info.videoPacks, 6u);
    EXPECT_EQ(got.info.unknownPacks, 1u);
    EXPECT_EQ(got.info.badPacks, 0u);
}

TEST(FullParse, AnOversizedPackEndsTheWalkAndTheReaderSkipsIt) {
    StreamBuilder s;
    s.OpeningPack(0.1).VideoPack(0.2).VideoPack(0.3, kMU_MaxPackBytes + 1).AudioPack(0.4);
    testsupport::TempDir dir;
    const auto path = dir.WriteFile("s.mpg", s.Bytes());
    mpegtest::OwnedInfo got;
    ASSERT_EQ(mpegtest::FullParseFile(path, got), 1);
    EXPECT_EQ(got.info.badPacks, 1u);
    EXPECT_EQ(got.info.videoPacks, 2u);
    EXPECT_EQ(got.info.audioPacks, 0u);

    auto scanner = mpegtest::OpenScanner(path);
    const auto packs = AllPacks(scanner.get());
    ASSERT_EQ(packs.size(), 3u);
    EXPECT_EQ(packs[2].position, int64_t{2 * 2324 + 2325});
    EXPECT_EQ(packs[2].length, 2324u);
    EXPECT_EQ(packs[2].isAudio, 1);
}

TEST(FullParse, IndexesIPicturesOfMpeg2Streams) {
    StreamBuilder s;
    s.OpeningPack(0.1).VideoPack(0.2, mpegtest::kSectorPack, 0.54).AudioPack(0.3);
    s.VideoPack(0.4).VideoPack(0.5, 2000, 1.74);
    // Only I pictures count.
    s.Pack(0.6).Video(1000, 2.0, mpegtest::PictureStart(2) + mpegtest::PictureStart(3));
    // A picture start past the stream's length does not count.
    s.Pack(0.7).Video(0, 2.5).Raw(mpegtest::PictureStart(1));
    testsupport::TempDir dir;
    mpegtest::OwnedInfo got;
    ASSERT_EQ(mpegtest::FullParseFile(dir.WriteFile("s.mpg", s.Bytes()), got), 1);
    const uint8_t* index = got.info.iFrameIndex;
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(MU_IFrameIndexCount(index), 2u);
    EXPECT_EQ(MU_IFrameIndexEntry(index, 0).packNumber, 1u);
    EXPECT_DOUBLE_EQ(MU_IFrameIndexEntry(index, 0).time, 0.54);
    EXPECT_EQ(MU_IFrameIndexEntry(index, 1).packNumber, 4u);
    EXPECT_DOUBLE_EQ(MU_IFrameIndexEntry(index, 1).time, 1.74);

    StreamBuilder mpeg1(1);
    mpeg1.OpeningPack(0.1).VideoPack(0.2, mpegtest::kSectorPack, 0.54);
    mpegtest::OwnedInfo one;
    ASSERT_EQ(mpegtest::FullParseFile(dir.WriteFile("1.mpg", mpeg1.Bytes()), one), 1);
    EXPECT_EQ(one.info.iFrameIndex, nullptr);
}

// Small pictures share a stream, whose PTS belongs to the first that starts in it. An I picture
// after it is indexed too, its time counted in frames (25 a second here) by display order.
TEST(FullParse, AnIPictureAfterTheFirstOfItsStreamIsTimedByItsDisplayOrder) {
    using mpegtest::GroupStart;
    using mpegtest::PictureStart;
    struct Case {
        const char* name;
        std::string pictures;
        double time;
    };
    const Case cases[] = {
        {"same group", PictureStart(2, 3) + PictureStart(2, 4) + PictureStart(1, 5), 2.08},
        {"after a group start",
         PictureStart(2, 13) + PictureStart(2, 14) + GroupStart() + PictureStart(1, 0), 2.08},
        {"a group's leading pictures", PictureStart(2, 14) + GroupStart() + PictureStart(1, 2),
         2.12},
        {"the first picture", GroupStart() + PictureStart(1, 2) + PictureStart(3, 0), 2.0},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreamBuilder s;
        s.OpeningPack(0.1).VideoPack(0.2, mpegtest::kSectorPack, 0.54).AudioPack(0.3);
        s.Pack(0.4).Video(1000, 2.0, c.pictures);
        s.VideoPack(0.5);
        mpegtest::OwnedInfo got;
        ASSERT_EQ(mpegtest::FullParseFile(dir.WriteFile("s.mpg", s.Bytes()), got), 1);
        const uint8_t* index = got.info.iFrameIndex;
        ASSERT_EQ(MU_IFrameIndexCount(index), 2u);
        EXPECT_EQ(MU_IFrameIndexEntry(index, 1).packNumber, 3u);
        EXPECT_NEAR(MU_IFrameIndexEntry(index, 1).time, c.time, 1e-9);
    }
}

// An I picture whose PES header carries no PTS of its own (ffmpeg's muxer leaves it off when a
// smaller picture began in the same PES) is indexed all the same: timed by a later picture of
// its group, or from the end of the group before; a start code split between two PES packets,
// at any byte, belongs to the first. 25 frames a second; I pictures at 0.54 s in pack 1 and
// in pack 2, the shown time from 0.54 s to the end of the last picture.
TEST(FullParse, EveryIPictureIsIndexedWithItsPresentationTime) {
    using mpegtest::GroupStart;
    using mpegtest::PictureStart;
    const std::string first = GroupStart() + PictureStart(1, 0) + PictureStart(2, 1);
    struct Case {
        std::string name;
        std::function<void(StreamBuilder&)> rest;  // packs 2 and on
        double time;
        double end;
    };
    const std::string split = GroupStart() + PictureStart(1, 2);
    std::vector<Case> cases = {
        {"timed by a later picture of its group",
         [&](StreamBuilder& s) {
             s.Pack(0.3).Video(1000, std::nullopt, GroupStart() + PictureStart(1, 2));
             s.Pack(0.4).Video(1000, 0.62, PictureStart(3, 0) + PictureStart(3, 1));
         },
         0.70, 0.74},
        {"timed from the group before",
         [&](StreamBuilder& s) {
             s.Pack(0.3).Video(1000, std::nullopt, GroupStart() + PictureStart(1, 0));
         },
         0.62, 0.66},
    };
    // The first byte of the picture's start code ends pack 2's stream; the rest opens pack 3's.
    for (size_t at = 1; at < 6; ++at) {
        const size_t cut = split.size() - PictureStart(1, 2).size() + at;
        cases.push_back({"a start code split after byte " + std::to_string(at),
                         [split, cut](StreamBuilder& s) {
                             s.Pack(0.3).Video(cut, 0.70, split.substr(0, cut));
                             s.Pack(0.4).Video(1000, std::nullopt, split.substr(cut));
                         },
                         0.70, 0.74});
    }
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreamBuilder s;
        s.OpeningPack(0.1).Pack(0.2).Video(1000, 0.54, first);
        c.rest(s);
        mpegtest::OwnedInfo got;
        ASSERT_EQ(mpegtest::FullParseFile(dir.WriteFile("s.mpg", s.Bytes()), got), 1);
        const uint8_t* index = got.info.iFrameIndex;
        ASSERT_NE(index, nullptr);
        ASSERT_EQ(MU_IFrameIndexCount(index), 2u);
        EXPECT_EQ(MU_IFrameIndexEntry(index, 0).packNumber, 1u);
        EXPECT_NEAR(MU_IFrameIndexEntry(index, 0).time, 0.54, 1e-9);
        EXPECT_EQ(MU_IFrameIndexEntry(index, 1).packNumber, 2u);
        EXPECT_NEAR(MU_IFrameIndexEntry(index, 1).time, c.time, 1e-9);
        EXPECT_NEAR(got.info.firstPictureTime, 0.54, 1e-9);
        EXPECT_NEAR(got.info.pictureSeconds, c.end - 0.54, 1e-9);
    }
}

TEST(FullParse, IndexSizeFollowsTheDuration) {
    struct Case {
        double lastClock;
        uint32_t bytes, room;
    };
    const Case cases[] = {{10.5, 10240, 853}, {142.9, 10240, 853}, {200.2, 14400, 1199}};
    for (const auto& c : cases) {
        EXPECT_EQ(MU_IFrameIndexBytes(c.lastClock), c.bytes) << c.lastClock;
        EXPECT_EQ(MU_IFrameIndexRoom(c.bytes), c.room) << c.lastClock;
    }
}

TEST(FullParse, AFullIndexKeepsItsFirstEntries) {
    struct Case {
        int pictures;
        double lastClock;
        uint32_t room;
    };
    // More I pictures than a short stream's 853 entries, and than 200 s worth of 1,199.
    const Case cases[] = {{900, 5.0, 853}, {1250, 200.5, 1199}};
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pictures);
        StreamBuilder s;
        s.OpeningPack(0.0);
        for (int i = 0; i < c.pictures; ++i)
            s.VideoPack(c.lastClock * i / (c.pictures - 1), 200, i * 0.005 + 0.5);
        mpegtest::OwnedInfo got;
        ASSERT_EQ(mpegtest::FullParseFile(dir.WriteFile("s.mpg", s.Bytes()), got), 1);
        EXPECT_EQ(got.info.videoPacks, c.pictures + 1u);
        const uint8_t* index = got.info.iFrameIndex;
        ASSERT_EQ(MU_IFrameIndexCount(index), c.room);
        const MU_IFrameEntry last = MU_IFrameIndexEntry(index, c.room - 1);
        EXPECT_EQ(last.packNumber, c.room);
        EXPECT_DOUBLE_EQ(last.time, (c.room - 1) * 0.005 + 0.5);
    }
}

struct ProgressLog {
    std::vector<uint32_t> positions;
    uint32_t fileSize = 0;
    size_t cancelAt = SIZE_MAX;  // cancel on this call

    static void Proc(MURef, uint32_t fileSize, uint32_t position, void* userData, int* cancel) {
        auto* log = static_cast<ProgressLog*>(userData);
        log->fileSize = fileSize;
        log->positions.push_back(position);
        if (log->positions.size() == log->cancelAt)
            *cancel = 1;
    }
};

std::string PacksOf2048(int count) {
    StreamBuilder s;
    s.Pack(0.0).SystemHeader().Video(100, 0.0, mpegtest::SequenceHeader(352, 288, 8, 3));
    s.FillPackTo(2048);
    for (int i = 0; i < count; ++i)
        s.VideoPack(i * 0.01, 2048);
    return s.Bytes();
}

TEST(FullParse, ReportsProgressPastEach51200BytesAndAtTheEnd) {
    testsupport::TempDir dir;
    const std::string bytes = PacksOf2048(60);
    auto scanner = mpegtest::OpenScanner(dir.WriteFile("s.mpg", bytes));
    ProgressLog log;
    MU_MPEG_Info info{};
    ASSERT_EQ(MU_FullParse(scanner.get(), &info, ProgressLog::Proc, &log), 1);
    std::free(info.iFrameIndex);
    // 25 packs end exactly at 51,200, which is not yet past it.
    const std::vector<uint32_t> expected = {53248, 106496, static_cast<uint32_t>(bytes.size())};
    EXPECT_EQ(log.positions, expected);
    EXPECT_EQ(log.fileSize, bytes.size());
    EXPECT_EQ(info.videoPacks, 61u);
}

TEST(FullParse, CancellingAnswersOneWithTheCountsZero) {
    testsupport::TempDir dir;
    auto scanner = mpegtest::OpenScanner(dir.WriteFile("s.mpg", PacksOf2048(60)));
    ProgressLog log;
    log.cancelAt = 1;
    MU_MPEG_Info info{};
    ASSERT_EQ(MU_FullParse(scanner.get(), &info, ProgressLog::Proc, &log), 1);
    std::free(info.iFrameIndex);
    EXPECT_EQ(log.positions.size(), 2u);  // the cancelling call and the final one
    EXPECT_EQ(info.magic, kMU_Magic);
    EXPECT_EQ(info.audioPacks + info.videoPacks + info.badPacks + info.unknownPacks, 0u);
}

TEST(GetNextPack, RefusesMissingArgumentsAndSmallBuffers) {
    StreamBuilder s;
    s.OpeningPack(0.1).AudioPack(0.2, 500);
    testsupport::TempDir dir;
    auto scanner = mpegtest::OpenScanner(dir.WriteFile("s.mpg", s.Bytes()));
    uint8_t buffer[kMU_MaxPackBytes];
    uint32_t length = sizeof buffer;
    uint32_t small = kMU_MaxPackBytes - 1;
    int audio = 0;
    EXPECT_EQ(MU_GetNextPack(nullptr, 0, buffer, &length, &audio), -1);
    EXPECT_EQ(MU_GetNextPack(scanner.get(), 0, nullptr, &length, &audio), -1);
    EXPECT_EQ(MU_GetNextPack(scanner.get(), 0, buffer, nullptr, &audio), -1);
    EXPECT_EQ(MU_GetNextPack(scanner.get(), 0, buffer, &length, nullptr), -1);
    EXPECT_EQ(MU_GetNextPack(scanner.get(), 0, buffer, &small, &audio), -1);
    // From inside the first pack the next one is found; past the last there is none.
    EXPECT_EQ(MU_GetNextPack(scanner.get(), 1, buffer, &length, &audio), 2324);
    EXPECT_EQ(length, 500u);
    EXPECT_EQ(audio, 1);
    EXPECT_EQ(MU_GetNextPack(scanner.get(), 2325, buffer, &length, &audio), -1);
}

TEST(GetNextPack, NeverReachesPastTheFileEnd) {
    // A stream that claims more bytes than the file holds ends the pack at the file's end.
    StreamBuilder s;
    s.OpeningPack(0.1).Pack(0.2).Raw(std::string("\0\0\1\xE0\x08\x00", 6) + std::string(40, 'x'));
    testsupport::TempDir dir;
    auto scanner = mpegtest::OpenScanner(dir.WriteFile("s.mpg", s.Bytes()));
    const auto packs = AllPacks(scanner.get());
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(packs[1].length, 14u + 6 + 40);
}

}  // namespace
