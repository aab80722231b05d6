// What the disc queries report of emulated media in emulated recorders.

#include <gtest/gtest.h>

#include <cstring>

#include "Base/ByteOrder.h"
#include "Base/EngineErrors.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/Queries/QueryHelpers.h"
#include "QueriesFixture.h"

namespace queriestest {

std::string HfsPlusHead(uint32_t blocks, uint32_t blockSize) {
    std::string head(64 * 1024, '\0');
    auto* p = reinterpret_cast<uint8_t*>(head.data());
    byteorder::StoreBE16(p + 1024, 0x482B);  // "H+"
    byteorder::StoreBE32(p + 1064, blockSize);
    byteorder::StoreBE32(p + 1068, blocks);
    return head;
}

namespace {

using namespace platform::emulator;
using testsupport::RecordedCd;

class DiscInfoTest : public QueriesFixture {};

struct Expect {
    uint32_t freeBlocks;
    uint32_t usedBlocks;
    uint8_t discStatus;
    uint16_t sessionCount;
    uint16_t trackCount;
    uint8_t mediaType;
    uint8_t dvdSpec;
    uint32_t flags;
};

void Check(const GDT_DiscInfo& info, const Expect& e, const std::string& what) {
    EXPECT_EQ(info.freeBlocks, e.freeBlocks) << what;
    EXPECT_EQ(info.usedBlocks, e.usedBlocks) << what;
    EXPECT_EQ(info.discStatus, e.discStatus) << what;
    EXPECT_EQ(info.sessionCount, e.sessionCount) << what;
    EXPECT_EQ(info.trackCount, e.trackCount) << what;
    EXPECT_EQ(info.mediaType, e.mediaType) << what;
    EXPECT_EQ(info.dvdSpec, e.dvdSpec) << what;
    EXPECT_EQ(info.dvdUsedSpaceFlags, e.flags) << what;
}

TEST_F(DiscInfoTest, BlankCdRLeavesRoomForOneZeroedEntryAndFreeIsThePlannableArea) {
    const deviceRef ref = CdDrive(MakeBlankMedium(BlankKind::CdR));
    const DiscInfoPtr info = Describe(ref);
    ASSERT_TRUE(info);
    // 79:59:74 less the 150 blocks before LBA 0: a job of 359,850 blocks would not fit.
    Check(*info, {359'849, 0, 0, 0, 0, kGdtMediaCd, 0, 0}, "blank CD-R");
    EXPECT_EQ(info->bRewritable, 0);
    const GDT_OneTrack zero{};
    EXPECT_EQ(std::memcmp(&info->tracks[0], &zero, sizeof zero), 0);
}

TEST_F(DiscInfoTest, AppendableCdWithEmptyLastSessionListsOnlyWrittenTracks) {
    auto m = RecordedCd(2, 1000);
    m->lastSession = SessionState::Empty;
    const deviceRef ref = CdDrive(m);
    const DiscInfoPtr info = Describe(ref);
    ASSERT_TRUE(info);
    uint8_t track[64] = {};
    ASSERT_EQ(MMC_GetTrackInfo(ref, 0xFF, track, sizeof track, nullptr), 0);
    Check(*info, {byteorder::LoadBE32(track + 16), 2150, 2, 1, 2, kGdtMediaCd, 0, 0},
          "appendable CD");
    EXPECT_GT(info->freeBlocks, 0u);
    EXPECT_EQ(info->tracks[1].trackIdx, 2);
    EXPECT_EQ(info->tracks[1].startLBA, 1150u);
    EXPECT_EQ(info->tracks[1].length, 1000u);
    EXPECT_EQ(info->tracks[1].mode, 8);
    EXPECT_EQ(info->maxSessionBlocks, 2000u);
    EXPECT_EQ(info->maxTrackBlocks, 1000u);
}

TEST_F(DiscInfoTest, ClosedCdHasNoFreeBlocks) {
    const DiscInfoPtr info = Describe(CdDrive(RecordedCd(1, 500, /*closed=*/true)));
    ASSERT_TRUE(info);
    Check(*info, {0, 500, 1, 1, 1, kGdtMediaCd, 0, 0}, "closed CD");
}

TEST_F(DiscInfoTest, RewritableDvdIsDescribedByItsFileSystems) {
    const std::string hfs = HfsPlusHead(1000, 4096);
    const DiscInfoPtr empty = Describe(DvdDrive(RewritableDvd("")));
    const DiscInfoPtr withHfs = Describe(DvdDrive(RewritableDvd(hfs)));
    ASSERT_TRUE(empty && withHfs);
    Check(*empty, {2'295'104, 0, 0, 0, 0, kGdtMediaDvd, 5, 0}, "DVD+RW without a file system");
    // 1,000 blocks of 4096 bytes are 2,000 DVD blocks, a multiple of 16 already.
    Check(*withHfs, {2'295'104 - 2000, 2000, 2, withHfs->sessionCount, 1, kGdtMediaDvd, 5, 0x100},
          "DVD+RW with HFS+");
    EXPECT_EQ(withHfs->tracks[0].mode, 8);
    EXPECT_EQ(withHfs->tracks[0].length, 2000u);
}

// The three overwritable kinds alike: used is what their file systems cover, free the rest of
// what is formatted, and a disc without a file system is blank. A freshly formatted DVD-RW's
// one track spans the whole disc; it is not what the disc uses.
TEST_F(DiscInfoTest, EveryOverwritableDvdIsDescribedByItsFileSystems) {
    const std::string hfs = HfsPlusHead(1000, 4096);
    const struct {
        const char* what;
        BlankKind kind;
        uint8_t dvdSpec;
    } kinds[] = {
        {"DVD+RW", BlankKind::DvdPlusRw, 5},
        {"DVD-RAM", BlankKind::DvdRam, 7},
        {"DVD-RW in restricted overwrite", BlankKind::DvdMinusRw, 3},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        const auto emptyMedium = RewritableDvd("", k.kind);
        const uint32_t capacity = emptyMedium->capacity;
        const DiscInfoPtr empty = Describe(DvdDrive(emptyMedium));
        const DiscInfoPtr withHfs = Describe(DvdDrive(RewritableDvd(hfs, k.kind)));
        ASSERT_TRUE(empty && withHfs);
        Check(*empty, {capacity, 0, 0, 0, 0, kGdtMediaDvd, k.dvdSpec, 0}, "no file system");
        Check(*withHfs,
              {capacity - 2000, 2000, 2, withHfs->sessionCount, 1, kGdtMediaDvd, k.dvdSpec, 0x100},
              "HFS+");
        EXPECT_EQ(withHfs->tracks[0].length, 2000u);
        EXPECT_TRUE(GDT_OverwritesInPlace(empty.get()));
        EXPECT_TRUE(GDT_OverwritesInPlace(withHfs.get()));
    }
    // Sequential and write-once discs take sessions; a CD-RW is erased, not overwritten.
    for (const BlankKind kind :
         {BlankKind::DvdMinusRw, BlankKind::DvdMinusR, BlankKind::DvdPlusR}) {
        const DiscInfoPtr info = Describe(DvdDrive(MakeBlankMedium(kind)));
        ASSERT_TRUE(info);
        EXPECT_FALSE(GDT_OverwritesInPlace(info.get())) << int(kind);
    }
    const DiscInfoPtr cdRw = Describe(CdDrive(MakeBlankMedium(BlankKind::CdRw)));
    ASSERT_TRUE(cdRw);
    EXPECT_FALSE(GDT_OverwritesInPlace(cdRw.get()));
    EXPECT_FALSE(GDT_OverwritesInPlace(nullptr));
}

TEST_F(DiscInfoTest, UsedSpaceIsRoundedUpToSixteenBlocks) {
    const deviceRef ref = DvdDrive(RewritableDvd(HfsPlusHead(1001, 4096)));
    uint32_t flags = 0;
    EXPECT_EQ(getUsedSpaceFromDVDRWMedia(ref, &flags), 2016u);
    EXPECT_EQ(flags, 0x100u);
}

TEST_F(DiscInfoTest, PressedDvdInAReaderIsOneMode1Track) {
    const DiscInfoPtr info = Describe(ReaderDrive(Pressed(std::string(5 * 2048, 'x'), true)));
    ASSERT_TRUE(info);
    Check(*info, {0, 5, 1, 1, 1, kGdtMediaDvd, 1, 0}, "pressed DVD");
    EXPECT_EQ(info->tracks[0].mode, 8);
    EXPECT_EQ(info->tracks[0].length, 5u);
}

TEST_F(DiscInfoTest, BadArgumentsAndEmptyDrive) {
    const deviceRef ref = CdDrive(nullptr);
    GDT_DiscInfo* info = nullptr;
    EXPECT_EQ(GDT_GetDiscInfo(kNoDeviceRef, &info, nullptr), engine_error::kBadArgument);
    EXPECT_EQ(GDT_GetDiscInfo(kImageFileDeviceRef, &info, nullptr), engine_error::kBadArgument);
    EXPECT_EQ(GDT_GetDiscInfo(ref, nullptr, nullptr), engine_error::kBadArgument);
    MMC_SenseData sense;
    EXPECT_EQ(GDT_GetDiscInfo(ref, &info, &sense), engine_error::kCommandFailedWithSense);
    EXPECT_EQ(sense.code, 0x3A);
    EXPECT_EQ(info, nullptr);
}

TEST_F(DiscInfoTest, FullTocOfADriveGivesTracksWithTheirGaps) {
    auto m = RecordedCd(3, 1000, true);
    const deviceRef ref = CdDrive(m);
    uint8_t* toc = nullptr;
    int length = 0;
    ASSERT_EQ(GDT_GetTOC(ref, &toc, &length), 0);
    ASSERT_NE(toc, nullptr);
    GDT_DiscInfo* raw = nullptr;
    ASSERT_EQ(tocToDiscInfo(toc, static_cast<uint32_t>(length), &raw), 0);
    std::free(toc);
    const DiscInfoPtr info(raw);
    ASSERT_EQ(info->trackCount, 3);
    // Not the last track: 152 blocks shorter than the distance to the next start.
    EXPECT_EQ(info->tracks[0].startLBA, 0u);
    EXPECT_EQ(info->tracks[0].length, 1150u - 152);
    // The last track ends 2 blocks before the lead-out.
    EXPECT_EQ(info->tracks[2].startLBA, 2300u);
    EXPECT_EQ(info->tracks[2].length, 1000u - 2);
    EXPECT_EQ(info->discStatus, 1);
    EXPECT_EQ(info->sessionCount, 1);
}

// A TOC whose descriptors name a track beyond the last one, and a stated length larger than
// the bytes given: the record is sized by the largest point and nothing is read beyond.
TEST_F(DiscInfoTest, HostileTocStaysInsideItsBytesAndRecord) {
    std::vector<uint8_t> toc(4 + 3 * 11, 0);
    byteorder::StoreBE16(toc.data(), 0xFFFF);
    const uint8_t descriptors[3][11] = {
        {1, 0x14, 0, 0xA2, 0, 0, 0, 0, 10, 0, 0},
        {1, 0x14, 0, 0x63, 0, 0, 0, 0, 0, 4, 0},  // track 99
        {1, 0x14, 0, 0x01, 0, 0, 0, 0, 0, 2, 0},
    };
    for (int i = 0; i < 3; ++i)
        std::memcpy(toc.data() + 4 + 11 * i, descriptors[i], 11);
    GDT_DiscInfo* raw = nullptr;
    ASSERT_EQ(tocToDiscInfo(toc.data(), static_cast<uint32_t>(toc.size()), &raw), 0);
    const DiscInfoPtr info(raw);
    EXPECT_EQ(info->trackCount, 99);
    EXPECT_EQ(info->tracks[98].trackIdx, 99);
    EXPECT_EQ(info->tracks[0].trackIdx, 1);
    EXPECT_EQ(tocToDiscInfo(nullptr, 0, &raw), -1);
}

}  // namespace
}  // namespace queriestest

namespace queriestest {
namespace {

// A drive that reports data tracks of unknown data mode in three sessions, whose full TOC
// gives the disc types 20h and 00h for sessions 1 and 2 and none for session 3 (and one for a
// session number no disc has).
platform::drive::CommandResult UnknownModeDrive(const platform::drive::CommandRequest& r) {
    std::vector<uint8_t> answer;
    switch (r.cdb[0]) {
        case 0x46:
            answer = {0, 0, 0, 8, 0, 0, 0, 0x09};
            break;
        case 0x51:
            answer = {0, 32, 0x0E, 1, 3, 3, 3, 0, 0x20};
            break;
        case 0x52: {
            const uint8_t n = r.cdb[5];
            answer.assign(36, 0);
            answer[1] = 34;
            answer[2] = n;
            answer[3] = n;
            answer[5] = 0x04;
            answer[6] = 0x0F;
            answer[27] = 100;
            break;
        }
        case 0x43: {
            answer = {0, 2 + 3 * 11, 1, 3};
            for (uint8_t session : {uint8_t{1}, uint8_t{2}, uint8_t{200}}) {
                const uint8_t type = session == 1 ? 0x20 : 0x00;
                const uint8_t d[11] = {session, 0x14, 0, 0xA0, 0, 0, 0, 0, 1, type, 0};
                answer.insert(answer.end(), d, d + 11);
            }
            break;
        }
        default:
            break;
    }
    const uint32_t n = std::min<uint32_t>(r.byteCount, static_cast<uint32_t>(answer.size()));
    if (n > 0)
        std::memcpy(r.buffer, answer.data(), n);
    return fakes::Good(n);
}

class UnknownDataModeTest : public fakes::DeviceLayerFixture {};

TEST_F(UnknownDataModeTest, SessionDiscTypeDecidesTheMode) {
    source->Add(fakes::Identity("modes"))->SetAnswer(UnknownModeDrive);
    StartLayer();
    GDT_DiscInfo* raw = nullptr;
    ASSERT_EQ(GDT_GetDiscInfo(RefOf("Recorder modes"), &raw, nullptr), 0);
    const DiscInfoPtr info(raw);
    ASSERT_EQ(info->trackCount, 3);
    EXPECT_EQ(info->tracks[0].mode, 9);
    EXPECT_EQ(info->tracks[1].mode, 8);
    EXPECT_EQ(info->tracks[2].mode, 255);
    EXPECT_EQ(info->discStatus, 1);
    EXPECT_EQ(info->freeBlocks, 0u);
    EXPECT_EQ(info->sessionCount, 3);
    EXPECT_EQ(info->maxSessionBlocks, 100u);
}

// The codes of a CD come from its Q sub-channel; a disc or track without one gives an empty
// code, a pseudo drive none at all.
TEST_F(DiscInfoTest, CodesComeFromTheSubChannel) {
    auto m = RecordedCd(2, 1000, true);
    m->mcn = "0123456789012";
    m->tracks[1].isrc = "DEABC2600002";
    const deviceRef ref = CdDrive(m);
    char mcn[kGdtCatalogueNumberBytes] = "x";
    char isrc[kGdtIsrcBytes] = "x";
    ASSERT_EQ(GDT_GetMediaCatalogueNumber(ref, mcn, nullptr), engine_error::kNone);
    EXPECT_STREQ(mcn, "0123456789012");
    ASSERT_EQ(GDT_GetTrackIsrc(ref, 2, isrc, nullptr), engine_error::kNone);
    EXPECT_STREQ(isrc, "DEABC2600002");
    ASSERT_EQ(GDT_GetTrackIsrc(ref, 1, isrc, nullptr), engine_error::kNone);
    EXPECT_STREQ(isrc, "");
    EXPECT_NE(GDT_GetTrackIsrc(ref, 9, isrc, nullptr), engine_error::kNone);  // no such track
    EXPECT_STREQ(isrc, "");

    ASSERT_EQ(GDT_GetMediaCatalogueNumber(CdDrive(RecordedCd(1, 500, true)), mcn, nullptr),
              engine_error::kNone);
    EXPECT_STREQ(mcn, "");
    EXPECT_EQ(GDT_GetMediaCatalogueNumber(kImageFileDeviceRef, mcn, nullptr),
              engine_error::kBadArgument);
    EXPECT_EQ(GDT_GetTrackIsrc(ref, 2, nullptr, nullptr), engine_error::kBadArgument);
}

// Only an answer marked valid whose every character fits the code is taken.
TEST(SubChannelCodes, OnlyWellFormedValidCodesAreTaken) {
    const struct {
        bool isrc;
        uint8_t valid;
        const char* text;
        const char* want;
    } cases[] = {
        {false, 0x80, "0123456789012", "0123456789012"},
        {false, 0x00, "0123456789012", ""},
        {false, 0x80, "01234567890A2", ""},
        {false, 0x80, "012345678901", ""},  // one digit short: the NUL fails
        {true, 0x80, "DEABC2600001", "DEABC2600001"},
        {true, 0x80, "deabc2600001", ""},
        {true, 0x80, "DE-BC2600001", ""},
        {true, 0x7F, "DEABC2600001", ""},
    };
    for (const auto& c : cases) {
        uint8_t answer[engine::queries::kSubChannelAnswerBytes] = {};
        answer[4] = c.isrc ? 0x03 : 0x02;
        answer[8] = c.valid;
        std::memcpy(answer + 9, c.text, std::strlen(c.text));
        char out[kGdtCatalogueNumberBytes] = "x";
        engine::queries::SubChannelCode(answer, c.isrc, out);
        EXPECT_STREQ(out, c.want) << c.text;
    }
}

}  // namespace
}  // namespace queriestest
