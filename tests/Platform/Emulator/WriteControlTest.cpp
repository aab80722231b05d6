// Blanking, write speeds, WRITE CONTINUE, the buffer while writing and the write faults.

#include <gtest/gtest.h>

#include <vector>

#include "Base/Clock.h"
#include "EmulatorTestSupport.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Media/MediaFactories.h"

namespace platform::emulator {
namespace {

using emulatortest::B;
using emulatortest::Close;
using emulatortest::DiscInformation;
using emulatortest::Send;
using emulatortest::SenseOf;
using emulatortest::Write;
using emulatortest::WritePage;

constexpr uint32_t kChunk = 16;

void WriteBlocks(drive::ScsiTransport& ch, uint32_t lba, uint32_t count) {
    ASSERT_TRUE(
        emulatortest::WriteInChunks(ch, lba, std::vector<uint8_t>(count * 2048, 0x5A), 2048, kChunk)
            .Good());
}

class ClockedTest : public ::testing::Test {
  protected:
    engine::ManualClock clock;
    engine::ScopedClock scoped{clock};
};

using Blanking = ClockedTest;

TEST_F(Blanking, RewritableDiscsBlankAsLongOperationsOthersRefuse) {
    struct Case {
        BlankKind kind;
        uint8_t type;  // 0 full, 1 minimal
        uint32_t sense;
    };
    const Case cases[] = {
        {BlankKind::CdRw, 0, 0},
        {BlankKind::CdRw, 1, 0},
        {BlankKind::DvdMinusRw, 1, 0},
        {BlankKind::CdR, 1, SenseOf(5, 0x30, 6)},
        {BlankKind::DvdPlusR, 0, SenseOf(5, 0x30, 6)},
        {BlankKind::DvdPlusRw, 0, SenseOf(5, 0x30, 6)},
    };
    for (const auto& c : cases) {
        emulatortest::TestDrive d;
        auto& ch = *d.channel;
        auto medium = MakeBlankMedium(c.kind);
        d.Load(medium);
        WritePage page;
        page.writeType = medium->IsDvd() ? 0 : 1;
        ASSERT_TRUE(emulatortest::SelectWritePage(ch, page).Good());
        if (c.kind != BlankKind::DvdPlusRw) {
            WriteBlocks(ch, 0, 32);
            ASSERT_TRUE(Close(ch, 2).Good());
        }
        auto blank =
            Send(ch, {0xA1, static_cast<uint8_t>(0x10 | c.type), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(blank.Sense(), c.sense) << medium->description;
        if (c.sense)
            continue;
        EXPECT_EQ(Send(ch, {0x00}).Sense(), SenseOf(2, 4, 7)) << "blanking";
        clock.Advance(d.recorder->Model().blankMs);
        EXPECT_TRUE(Send(ch, {0x00}).Good());
        const auto disc = DiscInformation(ch);
        EXPECT_EQ(disc.status, 0);  // blank
        EXPECT_TRUE(medium->tracks.empty());
        EXPECT_TRUE(medium->erasable);
    }
}

TEST_F(Blanking, AnInjectedUnfinishedBlankRunsItsTimeAndLeavesTheDiscWritten) {
    emulatortest::TestDrive d;
    auto& ch = *d.channel;
    auto medium = MakeBlankMedium(BlankKind::CdRw);
    d.Load(medium);
    WritePage page;
    page.writeType = 1;
    ASSERT_TRUE(emulatortest::SelectWritePage(ch, page).Good());
    WriteBlocks(ch, 0, 32);
    ASSERT_TRUE(Close(ch, 2).Good());
    const auto written = DiscInformation(ch);
    ASSERT_NE(written.status, 0);

    d.recorder->InjectBlankLeavingDiscWritten();
    const auto blank = [&] { return Send(ch, {0xA1, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); };
    EXPECT_TRUE(blank().Good());
    EXPECT_EQ(Send(ch, {0x00}).Sense(), SenseOf(2, 4, 7)) << "blanking";
    clock.Advance(d.recorder->Model().blankMs);
    EXPECT_TRUE(Send(ch, {0x00}).Good());
    EXPECT_EQ(DiscInformation(ch).status, written.status);
    EXPECT_EQ(medium->tracks.size(), 1u);
    EXPECT_TRUE(Send(ch, {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 2048).Good())
        << "the written blocks are still there";

    // The fault is spent: the next BLANK blanks.
    ASSERT_TRUE(blank().Good());
    clock.Advance(d.recorder->Model().blankMs);
    EXPECT_EQ(DiscInformation(ch).status, 0);
}

using SpeedChoice = ClockedTest;

TEST_F(SpeedChoice, NearestSupportedSpeedIsReportedInThePage) {
    struct Case {
        bool shortPage;
        size_t at;  // current write speed in the page (after the 8-byte header)
    };
    for (const auto& c : {Case{false, 8 + 28}, Case{true, 8 + 20}}) {
        RecorderModel model = CdRecorderModel();
        model.shortCapabilitiesPage = c.shortPage;
        emulatortest::TestDrive d(model);
        auto& ch = *d.channel;
        d.Load(MakeBlankMedium(BlankKind::CdR));
        auto current = [&] {
            auto page = Send(ch, {0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 64, 0}, 64);
            return page.data[c.at] << 8 | page.data[c.at + 1];
        };
        ASSERT_TRUE(
            Send(ch, {0xBB, 0, 0xFF, 0xFF, B(3000, 8), B(3000, 0), 0, 0, 0, 0, 0, 0}).Good());
        EXPECT_EQ(current(), 16 * 176);  // 2816 is nearer than 4224
        ASSERT_TRUE(Send(ch, {0xBB, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}).Good());
        EXPECT_EQ(current(), 52 * 176);
        std::vector<uint8_t> streaming(28, 0);
        streaming[23] = 0x10;  // 4096 kB ...
        streaming[22] = 0x00;
        streaming[27] = 0x01;  // ... in 1 ms is beyond the fastest: the fastest
        ASSERT_TRUE(
            emulatortest::SendData(ch, {0xB6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 28, 0}, streaming).Good());
        EXPECT_EQ(current(), 52 * 176);
    }
}

TEST(WriteContinue, TakenOnlyByDrivesMadeForIt) {
    for (bool flagged : {false, true}) {
        RecorderModel model = CdRecorderModel();
        model.writeContinue = flagged;
        emulatortest::TestDrive d(model);
        auto& ch = *d.channel;
        d.Load(MakeBlankMedium(BlankKind::CdR));
        ASSERT_TRUE(emulatortest::SelectWritePage(ch, WritePage{}).Good());
        auto a = emulatortest::SendData(ch, {0xE1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
                                        std::vector<uint8_t>(2048));
        EXPECT_EQ(a.Sense(), flagged ? 0 : SenseOf(5, 0x20, 0));
    }
}

uint32_t BufferFree(drive::ScsiTransport& ch) {
    auto a = Send(ch, {0x5C, 0, 0, 0, 0, 0, 0, 0, 12, 0}, 12);
    return uint32_t{a.data[8]} << 24 | a.data[9] << 16 | a.data[10] << 8 | a.data[11];
}

using WriteBuffer = ClockedTest;

TEST_F(WriteBuffer, FillsAsDataArriveAndDrainsAtTheWriteSpeed) {
    emulatortest::TestDrive d(CdRecorderModel());
    auto& ch = *d.channel;
    d.Load(MakeBlankMedium(BlankKind::CdR));
    ASSERT_TRUE(emulatortest::SelectWritePage(ch, WritePage{}).Good());
    const uint32_t empty = BufferFree(ch);
    WriteBlocks(ch, 0, 64);  // 128 KiB at once
    const uint32_t filled = BufferFree(ch);
    EXPECT_EQ(empty - filled, 64u * 2048);
    clock.Advance(5);  // 52x drains about 45 KB in 5 ms
    EXPECT_GT(BufferFree(ch), filled);
    clock.Advance(1000);
    EXPECT_EQ(BufferFree(ch), empty);
}

TEST_F(WriteBuffer, StarvedBufferFailsTheWriteOnlyWithoutUnderrunProtection) {
    for (bool protection : {false, true}) {
        RecorderModel model = CdRecorderModel();
        model.bufferUnderrunFree = protection;
        emulatortest::TestDrive d(model);
        auto& ch = *d.channel;
        d.Load(MakeBlankMedium(BlankKind::CdR));
        WritePage page;
        ASSERT_TRUE(emulatortest::SelectWritePage(ch, page).Good());
        WriteBlocks(ch, 0, 32);
        clock.Advance(10000);  // the host stalls
        auto next = Write(ch, 32, std::vector<uint8_t>(kChunk * 2048));
        if (protection)
            EXPECT_TRUE(next.Good());
        else
            EXPECT_EQ(next.Sense(), SenseOf(3, 0x0C, 9));
    }
}

TEST_F(WriteBuffer, NewMediumStartsWithAnEmptyBuffer) {
    RecorderModel model = CdRecorderModel();
    model.bufferUnderrunFree = false;
    emulatortest::TestDrive d(model);
    auto& ch = *d.channel;
    d.Load(MakeBlankMedium(BlankKind::CdR));
    ASSERT_TRUE(emulatortest::SelectWritePage(ch, WritePage{}).Good());
    WriteBlocks(ch, 0, 32);
    d.recorder->Remove();  // forced removal in the middle of a track
    clock.Advance(10000);
    d.Load(MakeBlankMedium(BlankKind::CdR));
    EXPECT_TRUE(Write(ch, 0, std::vector<uint8_t>(kChunk * 2048)).Good()) << "no underrun";
}

TEST_F(WriteBuffer, FullBufferMakesTheHostWaitAtTheWriteSpeed) {
    emulatortest::TestDrive d(CdRecorderModel());
    auto& ch = *d.channel;
    d.Load(MakeBlankMedium(BlankKind::CdR));
    ASSERT_TRUE(emulatortest::SelectWritePage(ch, WritePage{}).Good());
    d.recorder->SetWriteSpeedFault(0.5);
    const uint64_t start = clock.NowMs();
    WriteBlocks(ch, 0, 2048);  // 4 MiB through a 2 MiB buffer at half of 52x
    const double sectorsPerMs = 52 * 176 * 0.5 / 2352;  // a data sector takes an audio one's time
    EXPECT_NEAR(static_cast<double>(clock.NowMs() - start), (2048 - 1024) / sectorsPerMs, 5.0);
}

// Single-track cue sheets for session-at-once tests: the lead-in (with CD-Text or not), the
// pre-gap at -150, track 1 at 0 and the lead-out at 300.
std::vector<uint8_t> OneTrackCue(bool cdText) {
    const uint8_t leadInForm = cdText ? 0x41 : 0x01;
    const uint8_t leadInMinute = cdText ? 97 : 0, leadInSecond = cdText ? 27 : 0;
    return {0x01, 0x00, 0, leadInForm, 0, leadInMinute, leadInSecond, 0,  // lead-in
            0x01, 1,    0, 0x00,       0, 0,            0,            0,  // pre-gap
            0x01, 1,    1, 0x00,       0, 0,            2,            0,  // track 1 at 0
            0x01, 0xAA, 1, 0x01,       0, 0,            6,            0};  // lead-out at 300
}
constexpr int32_t kCdTextLeadIn = -11625;  // 97:27:00

void StartSessionAtOnce(drive::ScsiTransport& ch, bool cdText) {
    ASSERT_TRUE(
        emulatortest::SelectWritePage(ch, emulatortest::AudioSessionAtOncePage()).Good());
    ASSERT_TRUE(emulatortest::SendCueSheet(ch, OneTrackCue(cdText)).Good());
}

// What a refused WRITE must leave as it was.
struct MediumMark {
    uint64_t storeEnd = 0;
    uint64_t digest = 0;
    size_t tracks = 0;
    bool operator==(const MediumMark&) const = default;
};
MediumMark MarkOf(const Medium& m) {
    return {m.storeEnd, m.writeDigest ? *m.writeDigest : 0, m.tracks.size()};
}

TEST_F(WriteBuffer, StarvedWriteRecordsNothingAndEveryLaterOneIsRefused) {
    struct Case {
        const char* what;
        bool sessionAtOnce;
        uint32_t blockBytes;
    };
    for (const Case& c : {Case{"track at once, data", false, 2048},
                          Case{"session at once, audio", true, 2352}}) {
        RecorderModel model = CdRecorderModel();
        model.bufferUnderrunFree = false;
        emulatortest::TestDrive d(model);
        auto& ch = *d.channel;
        d.Load(MakeBlankMedium(BlankKind::CdR));
        if (c.sessionAtOnce) {
            StartSessionAtOnce(ch, false);
            ASSERT_TRUE(emulatortest::WriteInChunks(ch, static_cast<uint32_t>(-150),
                                                    std::vector<uint8_t>(182 * 2352), 2352)
                            .Good());
        } else {
            ASSERT_TRUE(emulatortest::SelectWritePage(ch, WritePage{}).Good());
            WriteBlocks(ch, 0, 32);
        }
        const MediumMark before = MarkOf(*d.recorder->CurrentMedium());
        const uint32_t nextBefore = emulatortest::TrackInformation(ch, 0xFF).nextWritable;
        clock.Advance(10000);  // the host stalls
        const std::vector<uint8_t> next(kChunk * c.blockBytes, 0x33);
        EXPECT_EQ(Write(ch, 32, next, c.blockBytes).Sense(), SenseOf(3, 0x0C, 9)) << c.what;
        EXPECT_TRUE(MarkOf(*d.recorder->CurrentMedium()) == before) << c.what;
        EXPECT_EQ(emulatortest::TrackInformation(ch, 0xFF).nextWritable, nextBefore) << c.what;
        EXPECT_EQ(Write(ch, 32, next, c.blockBytes).Sense(), SenseOf(3, 0x0C, 9))
            << c.what << ": the repeat at the same address";
        EXPECT_TRUE(MarkOf(*d.recorder->CurrentMedium()) == before) << c.what;
    }
}

TEST_F(WriteBuffer, DrainsBlocksAtTheSectorRateWhateverTheirSize) {
    struct Case {
        const char* what;
        uint32_t blockBytes;
    };
    constexpr uint32_t kBlocks = 256;
    for (const Case& c : {Case{"CD-Text lead-in", 96}, Case{"data", 2048}, Case{"audio", 2352}}) {
        emulatortest::TestDrive d(CdRecorderModel());
        auto& ch = *d.channel;
        d.Load(MakeBlankMedium(BlankKind::CdR));
        uint32_t lba = 0;
        if (c.blockBytes == 96) {
            StartSessionAtOnce(ch, true);
            lba = static_cast<uint32_t>(kCdTextLeadIn);
        } else {
            WritePage page;
            if (c.blockBytes == 2352)
                page.trackMode = 0, page.blockType = 0;
            ASSERT_TRUE(emulatortest::SelectWritePage(ch, page).Good());
        }
        const uint32_t empty = BufferFree(ch);
        ASSERT_TRUE(emulatortest::WriteInChunks(
                        ch, lba, std::vector<uint8_t>(kBlocks * c.blockBytes), c.blockBytes, 1000)
                        .Good())
            << c.what;
        EXPECT_EQ(empty - BufferFree(ch), kBlocks * c.blockBytes) << c.what;
        // 52x: 52 * 176 kB a second, in sectors of 2352 bytes.
        const double drainMs = kBlocks * 2352.0 / (52 * 176);
        clock.Advance(static_cast<uint64_t>(drainMs) - 1);
        EXPECT_LT(BufferFree(ch), empty) << c.what << ": still recording";
        clock.Advance(2);
        EXPECT_EQ(BufferFree(ch), empty) << c.what << ": recorded";
    }
}

TEST(WriteFaults, InjectedCloseAndFlushFailuresLeaveTheDiscOpen) {
    for (uint8_t opcode : {0x5B, 0x35}) {
        emulatortest::TestDrive d(CdRecorderModel());
        auto& ch = *d.channel;
        d.Load(MakeBlankMedium(BlankKind::CdR));
        ASSERT_TRUE(emulatortest::SelectWritePage(ch, WritePage{}).Good());
        WriteBlocks(ch, 0, 32);
        d.recorder->InjectCheckCondition(Sense{3, 0x73, 0x03, {}, {}}, 1, opcode);
        const auto failed =
            opcode == 0x5B ? Close(ch, 2) : Send(ch, {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(failed.Sense(), SenseOf(3, 0x73, 3));
        EXPECT_EQ(DiscInformation(ch).lastSession, 1) << "still incomplete";
    }
}

TEST(WriteFaults, WriteErrorAtBlockFailsTheWriteCoveringIt) {
    emulatortest::TestDrive d(CdRecorderModel());
    auto& ch = *d.channel;
    d.Load(MakeBlankMedium(BlankKind::CdR));
    ASSERT_TRUE(emulatortest::SelectWritePage(ch, WritePage{}).Good());
    d.recorder->InjectWriteError(40, Sense{3, 0x0C, 0x00, {}, {}});
    WriteBlocks(ch, 0, 32);
    auto failed = Write(ch, 32, std::vector<uint8_t>(kChunk * 2048));
    EXPECT_EQ(failed.Sense(), SenseOf(3, 0x0C, 0));
    // The blocks ahead of the failing one are on the medium: writing goes on at 40.
    EXPECT_EQ(d.recorder->CurrentMedium()->tracks.back().length, 40u);
    EXPECT_FALSE(Write(ch, 32, std::vector<uint8_t>(kChunk * 2048)).Good());
    EXPECT_TRUE(Write(ch, 40, std::vector<uint8_t>(kChunk * 2048)).Good()) << "once only";
}

}  // namespace
}  // namespace platform::emulator
