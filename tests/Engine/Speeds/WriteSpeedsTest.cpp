// Write speeds of media and drives, on emulated recorders and on answers as bytes.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <optional>

#include "Base/ByteOrder.h"
#include "Base/EngineErrors.h"
#include "Engine/MMC/MMCUtilities.h"
#include "Engine/Speeds/SpeedRules.h"
#include "Engine/Speeds/WriteSpeeds.h"
#include "tests/Engine/DriveDigests/RecordedMedia.h"

namespace {

using namespace platform::emulator;

uint32_t Mask(std::initializer_list<uint8_t> speeds) {
    uint32_t mask = 0;
    for (uint8_t s : speeds)
        mask |= speedBit(s);
    return mask;
}

std::vector<WriteSpeed> CdSpeeds(std::initializer_list<uint16_t> xs, uint8_t rotation = 0) {
    std::vector<WriteSpeed> speeds;
    for (uint16_t x : xs)
        speeds.push_back({static_cast<uint16_t>(x * 176), rotation});
    return speeds;
}

class WriteSpeedsTest : public mmctest::EmulatedMmcFixture {
  protected:
    deviceRef Drive(std::vector<WriteSpeed> cd, std::shared_ptr<Medium> medium,
                    bool shortPage = false, bool writesRw = true) {
        RecorderModel model = CdRecorderModel();
        model.product = "SPEEDS " + std::to_string(++drives_);
        model.cdWriteSpeeds = std::move(cd);
        model.shortCapabilitiesPage = shortPage;
        if (!writesRw)
            model.profiles = {profile::kCdR, profile::kCdRom};
        return AddDrive(std::move(model), std::move(medium));
    }
    static std::shared_ptr<Medium> HighSpeedCdRw() {
        auto m = MakeBlankMedium(BlankKind::CdRw);
        m->atip->subType = 1;
        return m;
    }

  private:
    int drives_ = 0;
};

TEST_F(WriteSpeedsTest, MediaSpeeds) {
    struct Case {
        const char* what;
        deviceRef ref;
        uint32_t writeOnce;
        uint16_t low;
        uint16_t high;
    };
    const Case cases[] = {
        {"CD-R at 48x with descriptors 48/40/32/16",
         Drive(CdSpeeds({48, 40, 32, 16}), MakeBlankMedium(BlankKind::CdR)), 1, 16, 48},
        {"high-speed CD-RW in a 10x drive", Drive(CdSpeeds({10}), HighSpeedCdRw(), true), 0, 4, 12},
        {"high-speed CD-RW in a 32x drive", Drive(CdSpeeds({32}), HighSpeedCdRw(), true), 0, 4, 32},
    };
    for (const Case& c : cases) {
        uint32_t writeOnce = 9;
        uint16_t profile = 9;
        uint16_t low = 0;
        uint16_t high = 0;
        ASSERT_EQ(GDT_GetMediaSpeed(c.ref, &writeOnce, &profile, &low, &high, nullptr), 0)
            << c.what;
        EXPECT_EQ(writeOnce, c.writeOnce) << c.what;
        EXPECT_EQ(profile, 0) << c.what;
        EXPECT_EQ(low, c.low) << c.what;
        EXPECT_EQ(high, c.high) << c.what;
    }
}

TEST_F(WriteSpeedsTest, DvdPlusRSpeedsComeFromGetPerformance) {
    const deviceRef ref = AddDrive(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusR));
    uint32_t writeOnce = 9;
    uint16_t profile = 0;
    uint16_t low = 0;
    uint16_t high = 0;
    ASSERT_EQ(GDT_GetMediaSpeed(ref, &writeOnce, &profile, &low, &high, nullptr), 0);
    EXPECT_EQ(profile, 0x1B);
    EXPECT_EQ(writeOnce, 9u);
    EXPECT_EQ(low, 3324 / 1352);
    EXPECT_EQ(high, 16 * 1385 / 1352);
    // Without highSpeed the refinement is not asked for.
    low = 0;
    ASSERT_EQ(GDT_GetMediaSpeed(ref, nullptr, nullptr, &low, nullptr, nullptr), 0);
    EXPECT_EQ(low, 1);
}

TEST_F(WriteSpeedsTest, NoDiscAnswersTheAtipReadsCode) {
    const deviceRef ref = Drive(CdSpeeds({16}), nullptr);
    uint16_t low = 7;
    uint16_t high = 7;
    MMC_SenseData sense;
    EXPECT_EQ(GDT_GetMediaSpeed(ref, nullptr, nullptr, &low, &high, &sense),
              engine_error::kCommandFailedWithSense);
    EXPECT_EQ(sense.code, 0x3A);
    EXPECT_EQ(low, 7);
    EXPECT_EQ(high, 7);
}

TEST_F(WriteSpeedsTest, DriveMasks) {
    struct Case {
        const char* what;
        deviceRef ref;
        uint32_t cdr;
        uint32_t rw;
        uint8_t burnProof;
    };
    const Case cases[] = {
        {"8x", Drive(CdSpeeds({8}), nullptr), Mask({2, 4, 8}), Mask({2, 4}), 0},
        {"24x", Drive(CdSpeeds({24}), nullptr), Mask({4, 8, 12, 16, 20, 24}), Mask({2, 4, 8, 10}),
         1},
        {"10x", Drive(CdSpeeds({10}), nullptr), Mask({2, 4, 8, 10}), Mask({2, 4, 8, 10}), 0},
        {"10x with an erasable disc", Drive(CdSpeeds({10}), MakeBlankMedium(BlankKind::CdRw)),
         Mask({8, 12, 16, 20, 24}), Mask({2, 4, 8, 10}), 1},
        {"3x takes the last row", Drive(CdSpeeds({3}), nullptr), Mask({2, 4, 8, 12}),
         Mask({2, 4, 8}), 0},
        {"no CD-RW writing", Drive(CdSpeeds({48}), nullptr, false, false),
         Mask({4, 8, 12, 16, 24, 32, 40, 48}), 0, 1},
    };
    for (const Case& c : cases) {
        GDT_DDSInfo info;
        std::memset(&info, 0xEE, sizeof info);
        ASSERT_EQ(GDT_GetDriveInfoByDDS(c.ref, &info), 0) << c.what;
        EXPECT_EQ(info.dwCDRSpeedFlag, c.cdr) << c.what;
        EXPECT_EQ(info.dwRWSpeedFlag, c.rw) << c.what;
        EXPECT_EQ(info.bBurnProof, c.burnProof) << c.what;
        EXPECT_EQ(info.reserved[0], 0) << c.what;
    }
    GDT_DDSInfo info;
    EXPECT_EQ(GDT_GetDriveInfoByDDS(kNoDeviceRef, &info), engine_error::kBadArgument);
    EXPECT_EQ(GDT_GetDriveInfoByDDS(kImageFileDeviceRef, &info), engine_error::kBadArgument);
    EXPECT_EQ(GDT_GetDriveInfoByDDS(cases[0].ref, nullptr), engine_error::kBadArgument);
}

// A drive still getting ready has not given its masks: the sense says so, so that it is asked
// again. Only the capabilities read, or a disc read the drive was not ready for, count; no
// disc is an answer, and a disc just loaded is asked again past its unit attention.
TEST_F(WriteSpeedsTest, DriveMasksTellADriveStillGettingReady) {
    struct Case {
        const char* what;
        deviceRef ref;
        uint32_t cdr;
        uint8_t burnProof;
        MMC_SenseData sense;
    };
    const auto refuse = [&](deviceRef ref, const Sense& sense, std::optional<uint8_t> opcode) {
        Recorder()->InjectCheckCondition(sense, 1, opcode);
        return ref;
    };
    const auto becomingReady = [&](deviceRef ref) {
        Recorder()->InjectNotReadyFor(60'000);  // the test clock stands
        return ref;
    };
    const Case cases[] = {
        {"ready, erasable disc", Drive(CdSpeeds({10}), MakeBlankMedium(BlankKind::CdRw)),
         Mask({8, 12, 16, 20, 24}), 1, {}},
        {"ready, no disc", Drive(CdSpeeds({10}), nullptr), Mask({2, 4, 8, 10}), 0, {}},
        {"erasable disc just loaded",
         refuse(Drive(CdSpeeds({10}), MakeBlankMedium(BlankKind::CdRw)), sense::kMediumChanged,
                0x51),
         Mask({8, 12, 16, 20, 24}), 1, {}},
        {"becoming ready", becomingReady(Drive(CdSpeeds({10}), MakeBlankMedium(BlankKind::CdRw))),
         0, 0, {0x02, 0x04, 0x01}},
        {"only the disc read not ready",
         refuse(Drive(CdSpeeds({10}), MakeBlankMedium(BlankKind::CdRw)), sense::kBecomingReady,
                0x51),
         Mask({2, 4, 8, 10}), 0, {0x02, 0x04, 0x01}},
        {"capabilities refused", refuse(Drive(CdSpeeds({10}), nullptr), sense::kInvalidFieldInCdb,
                                        0x5A),
         0, 0, {0x05, 0x24, 0x00}},
    };
    for (const Case& c : cases) {
        GDT_DDSInfo info;
        MMC_SenseData sense{9, 9, 9};
        ASSERT_EQ(GDT_GetDriveInfoByDDS(c.ref, &info, &sense), 0) << c.what;
        EXPECT_EQ(info.dwCDRSpeedFlag, c.cdr) << c.what;
        EXPECT_EQ(info.bBurnProof, c.burnProof) << c.what;
        EXPECT_EQ(sense, c.sense) << c.what;
        EXPECT_EQ(IsLogicalUnitNotReady(sense), c.sense.key == 0x02) << c.what;
    }
}

// An ATIP whose reserved header byte is set is refused and the speeds stay as they were.
class AtipHeaderTest : public fakes::DeviceLayerFixture {};

TEST_F(AtipHeaderTest, NonZeroByteThreeIsRefused) {
    auto drive = source->Add(fakes::Identity("odd"));
    drive->SetAnswer([](const platform::drive::CommandRequest& r) {
        if (r.cdb[0] == 0x46 && r.byteCount >= 8) {
            r.buffer[7] = 0x09;  // CD-R
            return fakes::Good(8);
        }
        if (r.cdb[0] == 0x43 && r.byteCount >= 4) {
            r.buffer[1] = 30;
            r.buffer[3] = 1;
            return fakes::Good(r.byteCount);
        }
        return fakes::Good(0);
    });
    StartLayer();
    uint16_t low = 7;
    uint16_t high = 7;
    uint32_t writeOnce = 7;
    EXPECT_EQ(GDT_GetMediaSpeed(RefOf("Recorder odd"), &writeOnce, nullptr, &low, &high, nullptr),
              engine_error::kAtipUnusable);
    EXPECT_EQ(low, 7);
    EXPECT_EQ(high, 7);
    EXPECT_EQ(writeOnce, 7u);
}

// Pages a drive may give beyond what the emulated models do: descriptor counts larger than
// the answer, and rotation-control values outside CLV/CAV.
// The ATIP's speeds: its A1 values when they are valid (bit 2 of descriptor byte 2), else
// for a CD-RW the speeds of its subtype; 0 and codes above 7 read as 1x.
TEST(SpeedRulesTest, SpeedsFromAtip) {
    using namespace engine::speeds;
    const struct {
        const char* what;
        uint8_t byte6, a1;
        bool rewritable;
        uint8_t subtype;
        uint16_t low, high;
    } cases[] = {
        {"CD-R without A1 values", 0x00, 0x13, false, 0, 1, 1},
        {"CD-R, A1 2x to 8x", 0x04, 0x13, false, 0, 2, 8},
        {"CD-R, A1 codes 7 and 6", 0x04, 0x76, false, 0, 32, 24},
        {"CD-R, A1 high code 0", 0x04, 0x20, false, 0, 4, 1},
        {"CD-R, A1 high code 15", 0x04, 0x1F, false, 0, 2, 1},
        {"CD-RW, A1 4x to 10x", 0x4C, 0x24, true, 1, 4, 10},
        {"CD-RW subtype 0", 0x40, 0x00, true, 0, 1, 4},
        {"CD-RW high speed", 0x48, 0x00, true, 1, 4, 12},
        {"CD-RW ultra speed", 0x50, 0x00, true, 2, 16, 24},
        {"CD-RW ultra speed plus", 0x58, 0x00, true, 3, 24, 32},
        {"CD-RW of an unknown subtype", 0x78, 0x00, true, 7, 1, 4},
    };
    for (const auto& c : cases) {
        uint8_t atip[28] = {0, 26, 0, 0};
        atip[6] = c.byte6;
        atip[16] = c.a1;
        const CdMediumSpeeds m = SpeedsFromAtip(atip);
        EXPECT_EQ(m.rewritable, c.rewritable) << c.what;
        EXPECT_EQ(m.subtype, c.subtype) << c.what;
        EXPECT_EQ(m.low, c.low) << c.what;
        EXPECT_EQ(m.high, c.high) << c.what;
    }
}

TEST(SpeedRulesTest, PageBoundsAndDescriptorFilters) {
    using namespace engine::speeds;
    uint8_t answer[64] = {};
    uint8_t* page = answer + 8;
    page[0] = 0x2A;
    page[1] = 50;
    byteorder::StoreBE16(page + 28, 24 * 176);
    byteorder::StoreBE16(page + 30, 1000);  // far more than the 64-byte answer holds
    byteorder::StoreBE16(page + 34, 40 * 176);
    page[37] = 0x08;  // rotation control beyond bit 2: not counted
    byteorder::StoreBE16(page + 38, 48 * 176);
    byteorder::StoreBE16(page + 42, 8 * 176);
    const CapabilitiesPage p(answer, sizeof answer);
    ASSERT_TRUE(p.Valid());
    EXPECT_EQ(p.DescriptorCount(), 6u);
    const Refined r = RefineSpeeds(p, false, CdMediumSpeeds{}, nullptr, 0);
    EXPECT_EQ(r.low, 8);
    EXPECT_EQ(r.high, 40);
    answer[7] = 200;  // block descriptors past the answer: no page
    EXPECT_FALSE(CapabilitiesPage(answer, sizeof answer).Valid());
}

}  // namespace
