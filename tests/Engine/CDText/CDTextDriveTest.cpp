/*
 * Tests CD-Text on emulated drives: reading packs from a recorded disc and making the lead-in
 * producer for a blank one. Each test prepares a medium, wraps it with CdDrive and passes the
 * deviceRef to the engine call. Packs are read as six-bit symbols, 24 for each 18-byte pack, so
 * PacksOf restores them before they are compared with the disc's own.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Base/Diagnostics.h"
#include "Engine/CDText/CDTextDrive.h"
#include "Engine/CDText/CDTextPacks.h"
#include "tests/Engine/CDText/RawPacks.h"
#include "tests/Engine/DriveDigests/RecordedMedia.h"

namespace {

using namespace platform::emulator;

class CDTextDriveTest : public testsupport::RecorderFixture {
  protected:
    engine::ScopedDiagSink quiet{nullptr};
};

// Two title packs and the size packs of a one-track disc, every CRC wrong.
std::vector<uint8_t> PacksWithBadCrcs() {
    std::vector<uint8_t> packs(5 * 18, 0);
    // Pack type, track number (for 0x8F the number of the size pack) and sequence number; the
    // fourth header byte stays zero.
    const uint8_t heads[5][3] = {
        {0x80, 0, 0}, {0x80, 1, 1}, {0x8F, 0, 2}, {0x8F, 1, 3}, {0x8F, 2, 4}};
    for (size_t i = 0; i < 5; ++i) {
        uint8_t* p = packs.data() + i * 18;
        std::copy(heads[i], heads[i] + 3, p);
        p[4] = 'T';
        p[16] = 0xDE;
        p[17] = 0xAD;
    }
    return packs;
}

TEST_F(CDTextDriveTest, SourcePacksAreCopiedWithCorrectCrcs) {
    auto disc = testsupport::RecordedCd(1, 1000, /*closed=*/true);
    disc->cdText = PacksWithBadCrcs();
    const deviceRef ref = CdDrive(disc);
    std::vector<uint8_t> raw;
    ASSERT_EQ(getCDTEXTDataFromDevice(ref, &raw), 5u * 24);
    const auto packs = cdtexttest::PacksOf(raw);
    ASSERT_EQ(packs.size(), disc->cdText.size());
    for (size_t i = 0; i < 5; ++i) {
        const uint8_t* p = packs.data() + i * 18;
        EXPECT_TRUE(std::equal(p, p + 16, disc->cdText.data() + i * 18)) << "pack " << i;
        EXPECT_EQ(p[16] << 8 | p[17], cdtexttest::Crc16Gsm(p, 16)) << "pack " << i;
    }
}

TEST_F(CDTextDriveTest, OnlyWholePacksAreTaken) {
    auto disc = testsupport::RecordedCd(1, 1000, /*closed=*/true);
    disc->cdText = PacksWithBadCrcs();
    // The 97 bytes now hold five packs of 18 and 7 left over, which must add no symbols.
    disc->cdText.insert(disc->cdText.end(), 7, 0x80);
    const deviceRef ref = CdDrive(disc);
    std::vector<uint8_t> raw;
    EXPECT_EQ(getCDTEXTDataFromDevice(ref, &raw), 5u * 24);
}

TEST_F(CDTextDriveTest, DiscWithoutCdTextGivesNothing) {
    const deviceRef ref = CdDrive(testsupport::RecordedCd(1, 1000, true));
    // Starts filled, so the test shows that old content is dropped when the disc has no packs.
    std::vector<uint8_t> raw{1, 2, 3};
    EXPECT_EQ(getCDTEXTDataFromDevice(ref, &raw), 0u);
    EXPECT_TRUE(raw.empty());
}

TEST_F(CDTextDriveTest, LeadInProducerCoversTheBlankDiscsLeadIn) {
    auto blank = MakeBlankMedium(BlankKind::CdR);
    blank->atip->leadInStart[0] = 97;
    blank->atip->leadInStart[1] = 27;
    blank->atip->leadInStart[2] = 0;
    const deviceRef ref = CdDrive(blank);
    const std::vector<uint8_t> raw(96, 7);
    auto producer = generateCDTextDPM(ref, raw.data(), raw.size());
    ASSERT_NE(producer, nullptr);
    // From 97:27:00 to 100:00:00 are 153 seconds, at 75 blocks a second 11,475 blocks.
    EXPECT_EQ(producer->TotalBlocks(), 11'475u);
}

TEST_F(CDTextDriveTest, RecordedDiscGetsNoLeadInProducer) {
    const deviceRef ref = CdDrive(testsupport::RecordedCd(1, 1000));
    // The same input as for the blank disc, so the medium alone decides that no producer is made.
    const std::vector<uint8_t> raw(96, 7);
    EXPECT_EQ(generateCDTextDPM(ref, raw.data(), raw.size()), nullptr);
}

}  // namespace
