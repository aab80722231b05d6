#include <gtest/gtest.h>

#include <vector>

#include "Engine/DPMs/Tracks/DPM_Blank.h"
#include "Engine/Writers/RecorderHelpers.h"
#include "tests/Engine/Writers/WriterFixture.h"

namespace {

using namespace platform::emulator;
using writertest::Options;

class DvdWriterTest : public writertest::WriterFixture {
  protected:
    deviceRef Dvd(std::shared_ptr<Medium> medium, uint16_t profileOverride = 0) {
        RecorderModel model = DvdRecorderModel();
        model.product = "DVD " + std::to_string(++drives_);
        if (profileOverride != 0) {
            model.profiles.push_back(profileOverride);
            medium->profile = profileOverride;
        }
        return AddDrive(std::move(model), std::move(medium));
    }
    int drives_ = 0;
};

TEST_F(DvdWriterTest, TracksOnDashMediaArePacketWrittenAsMmcAllows) {
    const struct {
        const char* what;
        BlankKind kind;
        uint16_t profile;
        uint8_t packetBlocks;  // fixed packets of this size
    } cases[] = {
        {"DVD-R", BlankKind::DvdMinusR, 0, 16},
        {"DVD-RW sequential", BlankKind::DvdMinusRw, 0, 32},
        {"DVD-R DL", BlankKind::DvdMinusR, 0x15, 16},
    };
    for (const auto& c : cases) {
        const deviceRef ref = Dvd(MakeBlankMedium(c.kind), c.profile);
        myBurnEng_Pack* h = Open(ref);
        ASSERT_NE(h, nullptr) << c.what;
        ASSERT_EQ(Session(h, 0, 8, 0), 0) << c.what;
        ASSERT_EQ(Track(h, 1, 8, 2048), 0) << c.what;
        auto page = Page05(ref);
        EXPECT_EQ(page[2] & 0x0F, 0) << c.what;     // packet / incremental
        EXPECT_EQ(page[2] & 0x20, 0x20) << c.what;  // LS_V
        EXPECT_EQ(page[5], 16) << c.what;
        EXPECT_EQ(page[3] & 0x0F, 5) << c.what;
        EXPECT_EQ(page[3] & 0x20, 0x20) << c.what;  // FP
        EXPECT_EQ(page[13], c.packetBlocks) << c.what;
        DPM_Blank blank(2048, 100);
        blank.PrepareAll(nullptr, nullptr, nullptr);
        EXPECT_EQ(Stream(h, blank), 0) << c.what;
        EXPECT_EQ(CDWriterEx_CloseCD(h, 0), 0);
    }
}

TEST_F(DvdWriterTest, QuickFormatLeavesAFormattedDvdPlusRwAlone) {
    for (bool formatted : {true, false}) {
        const deviceRef ref = Dvd(MakeBlankMedium(BlankKind::DvdPlusRw, formatted));
        myBurnEng_Pack* h = Open(ref);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(Commands(0x04).size(), formatted ? 0u : 1u) << formatted;
        CDWriterEx_CloseCD(h, 0);
    }
}

TEST_F(DvdWriterTest, OverwritableMediaHaveNoTrackToClose) {
    const deviceRef ref = Dvd(MakeBlankMedium(BlankKind::DvdPlusRw, true));
    myBurnEng_Pack* h = Open(ref);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(Session(h, 0, 8, 0), 0);
    ASSERT_EQ(Track(h, 1, 8, 2048), 0);
    DPM_Blank blank(2048, 64);
    blank.PrepareAll(nullptr, nullptr, nullptr);
    ASSERT_EQ(Stream(h, blank), 0);
    Recorder()->ClearCommandLog();
    EXPECT_EQ(CDWriterEx_CloseTrack(h), 0);
    EXPECT_EQ(Commands(0x35).size(), 1u);
    EXPECT_TRUE(Commands(0x5B).empty());
    CDWriterEx_CloseCD(h, 0);
}

TEST_F(DvdWriterTest, LastSessionOfPlusRIsFinalised) {
    const struct {
        BlankKind kind;
        bool finalize;
        uint8_t function;
    } cases[] = {{BlankKind::DvdPlusR, true, 6},
                 {BlankKind::DvdPlusR, false, 2},
                 {BlankKind::DvdPlusRDl, true, 5}};
    for (const auto& c : cases) {
        const deviceRef ref = Dvd(MakeBlankMedium(c.kind));
        Options o;
        o.finalize = c.finalize;
        myBurnEng_Pack* h = Open(ref, o);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(WriteTrackAndCloseSession(h, 200), c.function);
        CDWriterEx_CloseCD(h, 0);
    }
}

// A DVD written session at once takes no cue sheet and starts where the plan put the session:
// 0 on a blank disc, the next writable address on an appendable DVD+R DL.
TEST_F(DvdWriterTest, SessionAtOnceStartsAtTheSessionStart) {
    for (const uint32_t start : {0u, 32u}) {
        const deviceRef ref = Dvd(MakeBlankMedium(BlankKind::DvdPlusRDl));
        Options o;
        o.trackAtOnce = false;
        myBurnEng_Pack* h = Open(ref, o);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(Session(h, 0, 8, start), 0) << start;
        EXPECT_EQ(h->nextWriteAddr, static_cast<int32_t>(start));
        CDWriterEx_CloseCD(h, 0);
    }
}

TEST_F(DvdWriterTest, NextWriteAddressOfWriteOnceMedia) {
    const struct {
        const char* what;
        BlankKind kind;
        uint16_t profile;
        bool complete;
        int32_t address;
    } cases[] = {
        {"blank DVD-R", BlankKind::DvdMinusR, 0, false, 0},
        {"blank DVD-R DL", BlankKind::DvdMinusR, 0x15, false, 0},
        {"blank DVD+R", BlankKind::DvdPlusR, 0, false, 0},
        {"blank DVD+R DL", BlankKind::DvdPlusRDl, 0, false, 0},
        {"complete DVD+R", BlankKind::DvdPlusR, 0, true, -1},
    };
    for (const auto& c : cases) {
        auto medium = MakeBlankMedium(c.kind);
        if (c.complete)
            medium->status = DiscStatus::Complete;
        const deviceRef ref = Dvd(medium, c.profile);
        const uint16_t profile = c.profile ? c.profile : medium->profile;
        EXPECT_EQ(getNextWriteAddr(ref, profile), c.address) << c.what;
    }
}

TEST_F(DvdWriterTest, NextWriteAddressAfterAWrittenTrack) {
    const deviceRef ref = Dvd(MakeBlankMedium(BlankKind::DvdPlusR));
    myBurnEng_Pack* h = Open(ref);
    ASSERT_EQ(Session(h, 0, 8, 0), 0);
    ASSERT_EQ(Track(h, 1, 8, 2048), 0);
    DPM_Blank blank(2048, 320);
    blank.PrepareAll(nullptr, nullptr, nullptr);
    ASSERT_EQ(Stream(h, blank), 0);
    ASSERT_EQ(CDWriterEx_CloseTrack(h), 0);
    EXPECT_EQ(getNextWriteAddr(ref, 0x1B), 320);
    CDWriterEx_CloseCD(h, 0);
}

}  // namespace
