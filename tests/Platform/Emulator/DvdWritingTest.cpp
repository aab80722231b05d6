// Writing DVDs: DVD+R DL with a layer break, DVD-R with a reserved track, DVD+RW formatted in
// the background, DVD-RW in restricted overwrite and DVD-RAM, each read back as written;
// long operations reported while they run.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/Clock.h"
#include "EmulatorTestSupport.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "tests/support/TempDir.h"

namespace platform::emulator {
namespace {

using emulatortest::B;
using emulatortest::Close;
using emulatortest::DiscInformation;
using emulatortest::Send;
using emulatortest::SendData;
using emulatortest::SenseOf;
using emulatortest::TrackInformation;
using emulatortest::Write;
using emulatortest::WritePage;

// Writes generated patterns to emulated blank DVDs with raw commands, reads them back and checks
// disc and track state on the way. The order of calls follows the medium: minus media get a write
// page and a reservation first, rewritable ones that need it a format, and closing or flushing
// comes after the data. Different seeds tell one write from another when blocks are overwritten.
// Tests that watch a long operation install a manual clock before creating the drive and then move
// time on themselves.
std::vector<uint8_t> Blocks(uint32_t count, uint8_t seed) {
    std::vector<uint8_t> v(size_t{count} * 2048);
    // The block number is added because i * seed repeats every 256 bytes, so all blocks would
    // otherwise be alike and a read from the wrong address would pass. With seed 3, block 0 starts
    // with 3 and block 1 with 4.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<uint8_t>(i * seed + i / 2048 + seed);
    return v;
}

// A failed read is recorded with its address but does not stop the test; whatever data came back
// is returned, so the caller's comparison normally fails too.
std::vector<uint8_t> Read(drive::ScsiTransport& ch, uint32_t lba, uint32_t count) {
    auto a = Send(
        ch, {0x28, 0, B(lba, 24), B(lba, 16), B(lba, 8), B(lba, 0), 0, B(count, 8), B(count, 0), 0},
        count * 2048);
    EXPECT_TRUE(a.Good()) << lba;
    return a.data;
}

// The size goes into bytes 5 to 8, high byte first. The drive may reserve more than was asked, so
// callers read the real size from the track information.
emulatortest::Answer Reserve(drive::ScsiTransport& ch, uint32_t blocks) {
    return Send(ch,
                {0x53, 0, 0, 0, 0, B(blocks, 24), B(blocks, 16), B(blocks, 8), B(blocks, 0), 0});
}

// Sends a 4-byte header and one 8-byte descriptor, whose length is the 8 in byte 3. The type sits
// in the upper six bits of its byte, so 26h is sent as 98h. With immediate set, the command
// returns while the format still runs, and callers must then wait or expect a busy drive.
emulatortest::Answer Format(drive::ScsiTransport& ch, uint8_t type, uint32_t blocks,
                            bool immediate) {
    std::vector<uint8_t> list{0,
                              static_cast<uint8_t>(immediate ? 0x02 : 0),
                              0,
                              8,
                              B(blocks, 24),
                              B(blocks, 16),
                              B(blocks, 8),
                              B(blocks, 0),
                              static_cast<uint8_t>(type << 2),
                              0,
                              0,
                              0};
    return SendData(ch, {0x04, 0x11, 0, 0, 0, 0}, list);
}

uint16_t CurrentProfile(drive::ScsiTransport& ch) {
    auto a = Send(ch, {0x46, 0, 0, 0, 0, 0, 0, 0, 8, 0}, 8);
    return static_cast<uint16_t>(a.data[6] << 8 | a.data[7]);
}

TEST(DvdWriting, DualLayerPlusRWithLayerBreakReadsBackAndFinalises) {
    emulatortest::TestDrive d;
    auto& ch = *d.channel;
    d.Load(MakeBlankMedium(BlankKind::DvdPlusRDl));
    // The first two bytes hold the length without themselves, 12 - 2 = 10. The last four hold the
    // number of blocks on layer 0, of which 64 needs just the low ones.
    std::vector<uint8_t> boundary(12, 0);
    boundary[1] = 10;
    boundary[10] = B(64, 8);
    boundary[11] = B(64, 0);
    ASSERT_TRUE(SendData(ch, {0xBF, 0, 0, 0, 0, 0, 0, 0x20, 0, 12, 0, 0}, boundary).Good());
    auto lb = Send(ch, {0xAD, 0, 0, 0, 0, 0, 0, 0x20, 0, 12, 0, 0}, 12);
    ASSERT_TRUE(lb.Good());
    EXPECT_EQ(lb.data[10] << 8 | lb.data[11], 64);
    const auto data = Blocks(96, 3);
    // Six writes of 16 blocks cover 0 to 95. Layer 0 ends with block 63, so the fifth write is the
    // first on layer 1.
    for (uint32_t lba = 0; lba < 96; lba += 16)
        ASSERT_TRUE(
            Write(ch, lba, {data.begin() + lba * 2048, data.begin() + (lba + 16) * 2048}).Good());
    EXPECT_EQ(SendData(ch, {0xBF, 0, 0, 0, 0, 0, 0, 0x20, 0, 12, 0, 0}, boundary).Sense(),
              SenseOf(5, 0x2C, 0))
        << "the layer break is set before writing";
    auto physical = Send(ch, {0xAD, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0}, 20);
    // The structure follows a 4-byte header, and its bytes 13 to 15 hold the last sector of layer
    // 0. It must follow the break that was set, 3003Fh, not half the capacity.
    EXPECT_EQ(physical.data[4 + 13] << 16 | physical.data[4 + 14] << 8 | physical.data[4 + 15],
              0x30000 + 64 - 1);  // end of layer 0
    // The track is closed before the disc is finalised; after that the status is 2, complete.
    ASSERT_TRUE(Close(ch, 1, 1).Good());
    ASSERT_TRUE(Close(ch, 5).Good());
    EXPECT_EQ(DiscInformation(ch).status, 2);
    EXPECT_EQ(Read(ch, 0, 30), std::vector<uint8_t>(data.begin(), data.begin() + 30 * 2048));
    // Blocks 60 to 89 run across the break at 64, so this read has to join both layers.
    EXPECT_EQ(Read(ch, 60, 30),
              std::vector<uint8_t>(data.begin() + 60 * 2048, data.begin() + 90 * 2048));
}

TEST(DvdWriting, MinusRReservedTrackPaddedToSixteenReadsBack) {
    emulatortest::TestDrive d;
    auto& ch = *d.channel;
    d.Load(MakeBlankMedium(BlankKind::DvdMinusR));
    WritePage page;
    page.writeType = 0;
    page.trackMode = 5;
    ASSERT_TRUE(emulatortest::SelectWritePage(ch, page).Good());
    // 20h is added to track mode 5 and marks fixed packets, which brings the packet size into
    // play.
    page.trackMode = 0x25;  // fixed packets
    for (uint32_t refused : {0u, 32u}) {
        EXPECT_EQ(emulatortest::SelectWritePage(ch, page, refused).Sense(), SenseOf(5, 0x26, 0))
            << "DVD-R packets are one ECC block, not " << refused;
    }
    ASSERT_TRUE(emulatortest::SelectWritePage(ch, page, 16).Good()) << "as growisofs sends it";
    ASSERT_TRUE(Reserve(ch, 100).Good()) << "rounded up to whole ECC blocks";
    // 100 blocks need seven ECC blocks of 16, hence 112.
    EXPECT_EQ(TrackInformation(ch, 1).size, 112u);
    EXPECT_EQ(TrackInformation(ch, 2).start, 112u);  // the next track's address
    auto data = Blocks(100, 5);
    data.resize(112 * 2048, 0);  // the writer pads the track
    for (uint32_t lba = 0; lba < 112; lba += 16) {
        if (lba == 96) {
            // 32 blocks from 96 would end at 128, past the 112 reserved. The write of 16 blocks
            // after it still succeeds at 96, so the refused one must not have moved the write
            // position.
            EXPECT_EQ(Write(ch, lba, Blocks(32, 1)).Sense(), SenseOf(5, 0x21, 0))
                << "beyond the reservation";
        }
        ASSERT_TRUE(
            Write(ch, lba, {data.begin() + lba * 2048, data.begin() + (lba + 16) * 2048}).Good());
    }
    EXPECT_EQ(TrackInformation(ch, 0xFF).start, 112u) << "a full reservation is complete";
    ASSERT_TRUE(Close(ch, 2).Good());
    // Closing the session leaves the disc appendable, status 1, not complete.
    EXPECT_EQ(DiscInformation(ch).status, 1);
    EXPECT_EQ(Read(ch, 0, 28), std::vector<uint8_t>(data.begin(), data.begin() + 28 * 2048));
    // Reaches to the end of the track and so takes in the padding in blocks 100 to 111.
    EXPECT_EQ(Read(ch, 84, 28), std::vector<uint8_t>(data.begin() + 84 * 2048, data.end()));
}

TEST(DvdWriting, PlusRwFormatsInTheBackgroundAndTakesRandomWrites) {
    emulatortest::TestDrive d;
    auto& ch = *d.channel;
    d.Load(MakeBlankMedium(BlankKind::DvdPlusRw));
    EXPECT_EQ(Write(ch, 0, Blocks(16, 1)).Sense(), SenseOf(2, 0x30, 0x10)) << "unformatted";
    // The refused format must leave the disc able to take the right one next.
    EXPECT_EQ(Format(ch, 0x13, 2295104, true).Sense(), SenseOf(5, 0x26, 0)) << "not its format";
    ASSERT_TRUE(Format(ch, 0x26, 2295104, true).Good());
    auto info = Send(ch, {0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, 34);
    EXPECT_EQ(info.data[7] & 3, 2);  // background format running
    const auto data = Blocks(32, 7);
    // The format is still running, yet writes are taken in any order and, as at block 3, away from
    // a multiple of 16.
    ASSERT_TRUE(Write(ch, 5000, {data.begin(), data.begin() + 16 * 2048}).Good());
    ASSERT_TRUE(Write(ch, 3, {data.begin() + 16 * 2048, data.end()}).Good());
    ASSERT_TRUE(Write(ch, 5008, Blocks(2, 9)).Good());  // overwrite in place
    EXPECT_EQ(Read(ch, 3, 16), std::vector<uint8_t>(data.begin() + 16 * 2048, data.end()));
    // Just the first eight blocks still hold the original data, as 5008 and 5009 were overwritten.
    auto first = Read(ch, 5000, 8);
    EXPECT_EQ(first, std::vector<uint8_t>(data.begin(), data.begin() + 8 * 2048));
    EXPECT_EQ(Read(ch, 5008, 2), Blocks(2, 9));
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(ExportMedium(*d.recorder->CurrentMedium(), dir.Path().string(), &error)) << error;
    // The highest block written is 5015, so the image has 5016 blocks, gaps included.
    EXPECT_EQ(std::filesystem::file_size(dir.Path() / "disc.iso"), 5016u * 2048)
        << "up to the last block written, not the whole capacity";
    // Close function 0 stops the background format, which leaves state 1, begun but not running;
    // closing the session afterwards completes it with state 3.
    ASSERT_TRUE(Close(ch, 0).Good());
    EXPECT_EQ(Send(ch, {0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, 34).data[7] & 3, 1);
    ASSERT_TRUE(Close(ch, 2).Good());
    EXPECT_EQ(Send(ch, {0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, 34).data[7] & 3, 3);
}

TEST(DvdWriting, RewritableKindsTakeWritesInPlace) {
    struct Case {
        BlankKind kind;
        uint8_t formatType;  // 0xFF: none needed
        uint16_t profileAfter;
    };
    const Case cases[] = {
        {BlankKind::DvdMinusRw, 0x15, profile::kDvdMinusRwOverwrite},
        {BlankKind::DvdRam, 0xFF, profile::kDvdRam},
    };
    for (const auto& c : cases) {
        engine::ManualClock clock;
        // Installed before the drive is created, so that its timing runs on this clock and no real
        // time has to pass.
        engine::ScopedClock scoped(clock);
        emulatortest::TestDrive d;
        auto& ch = *d.channel;
        d.Load(MakeBlankMedium(c.kind));
        if (c.formatType != 0xFF) {
            ASSERT_TRUE(Format(ch, c.formatType, 2298496, true).Good());
            EXPECT_EQ(Send(ch, {0x00}).Sense(), SenseOf(2, 4, 4)) << "formatting";
            // Moves on by just the model's format time, after which the drive must answer again.
            clock.Advance(d.recorder->Model().formatMs);
            EXPECT_EQ(TrackInformation(ch, 1).size, 0u) << "a quick format writes nothing";
        }
        EXPECT_EQ(CurrentProfile(ch), c.profileAfter);
        const auto data = Blocks(32, 11);
        // The write starts at 64 although nothing lies before it, which a sequential medium would
        // not take. DVD-RAM gets here without any format.
        ASSERT_TRUE(Write(ch, 64, data).Good());
        EXPECT_EQ(Read(ch, 64, 32), data);
        if (c.profileAfter == profile::kDvdMinusRwOverwrite) {
            // The quick-formatted track reaches as far as the disc is written.
            EXPECT_EQ(TrackInformation(ch, 1).size, 96u);
            // Block 8 is not a multiple of 16. On DVD+RW a write at block 3 is accepted, so the
            // rule belongs to this profile.
            EXPECT_EQ(Write(ch, 8, Blocks(16, 1)).Sense(), SenseOf(5, 0x21, 2))
                << "not a packet boundary";
            ASSERT_TRUE(Format(ch, 0x13, 0, false).Good());  // quick grow before appending
            EXPECT_EQ(Read(ch, 64, 32), data) << "quick grow keeps the data";
        }
    }
}

TEST(DvdWriting, SynchronizeCacheWithImmediateBitReportsLongWrite) {
    engine::ManualClock clock;
    engine::ScopedClock scoped(clock);
    emulatortest::TestDrive d;
    auto& ch = *d.channel;
    d.Load(MakeBlankMedium(BlankKind::DvdPlusR));
    ASSERT_TRUE(Write(ch, 0, Blocks(16, 1)).Good());
    // The immediate bit lets the command return good status at once, while the flush goes on and
    // shows up in the next command.
    ASSERT_TRUE(Send(ch, {0x35, 0x02, 0, 0, 0, 0, 0, 0, 0, 0}).Good());
    auto busy = Send(ch, {0x00});
    EXPECT_EQ(busy.Sense(), SenseOf(2, 4, 8));
    auto sense = Send(ch, {0x03, 0, 0, 0, 18, 0}, 18);
    EXPECT_EQ(sense.data[15] & 0x80, 0x80);  // progress indication
    // Once the model's flush time has passed, the drive is ready without a further command.
    clock.Advance(d.recorder->Model().synchronizeMs);
    EXPECT_TRUE(Send(ch, {0x00}).Good());
}

TEST(DvdWriting, PlusRwTakesAllOnesForItsWholeSize) {
    emulatortest::TestDrive d;
    d.Load(MakeBlankMedium(BlankKind::DvdPlusRw));
    // FFFFFFFFh exceeds any real size, and the drive must take it as a request for everything
    // instead of refusing it.
    EXPECT_TRUE(Format(*d.channel, 0x26, 0xFFFFFFFF, false).Good());
}

TEST(DvdWriting, MinusRDiscAtOnceClosesOnTheFlushPaddedToWholeEccBlocks) {
    emulatortest::TestDrive d;
    auto& ch = *d.channel;
    d.Load(MakeBlankMedium(BlankKind::DvdMinusR));
    WritePage page;
    page.writeType = 2;  // disc at once
    page.trackMode = 5;
    page.multiSession = 0;
    ASSERT_TRUE(emulatortest::SelectWritePage(ch, page).Good());
    ASSERT_TRUE(Reserve(ch, 20).Good());
    const auto data = Blocks(20, 3);
    // 20 blocks fill one ECC block and a quarter of the next. The flush pads them to 32, so the
    // track grows by 12 blocks that read as zeros.
    ASSERT_TRUE(Write(ch, 0, data).Good());
    EXPECT_EQ(DiscInformation(ch).status, 1) << "incomplete until the flush";
    ASSERT_TRUE(Send(ch, {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Good());
    EXPECT_EQ(DiscInformation(ch).status, 2);
    EXPECT_EQ(TrackInformation(ch, 1).size, 32u);
    EXPECT_EQ(Read(ch, 0, 20), data);
    EXPECT_EQ(Read(ch, 20, 12), std::vector<uint8_t>(12 * 2048, 0));
}

TEST(DvdWriting, MinusDiscAtOnceClosesTheDiscWhateverThePageAsks) {
    // Both minus kinds must behave alike, since the rule comes from the write type and not from
    // the medium being erasable.
    for (const BlankKind kind : {BlankKind::DvdMinusR, BlankKind::DvdMinusRw}) {
        emulatortest::TestDrive d;
        auto& ch = *d.channel;
        d.Load(MakeBlankMedium(kind));
        WritePage page;
        page.writeType = 2;
        page.trackMode = 5;
        page.multiSession = 3;  // next session allowed: disc at once holds one all the same
        ASSERT_TRUE(emulatortest::SelectWritePage(ch, page).Good());
        ASSERT_TRUE(Reserve(ch, 20).Good());
        ASSERT_TRUE(Write(ch, 0, Blocks(20, 7)).Good());
        ASSERT_TRUE(Send(ch, {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Good());
        EXPECT_EQ(DiscInformation(ch).status, 2) << static_cast<int>(kind);
        // The page asked for a next session, so this refusal, a command sequence error, shows that
        // the flush really closed the disc.
        EXPECT_EQ(Reserve(ch, 16).Sense(), SenseOf(5, 0x2C, 0)) << "nothing more may be reserved";
    }
}

TEST(DvdWriting, MultiSessionTocListsEachSessionsTrack) {
    emulatortest::TestDrive d;
    auto& ch = *d.channel;
    d.Load(MakeBlankMedium(BlankKind::DvdPlusR));
    uint32_t starts[2] = {};
    for (uint16_t track = 1; track <= 2; ++track) {
        // The start is asked of the invisible track each time instead of being worked out, because
        // closing a session may leave a gap before the next one.
        starts[track - 1] = TrackInformation(ch, 0xFF).start;
        ASSERT_TRUE(Write(ch, starts[track - 1], Blocks(16, 5)).Good());
        // The track is closed before its session, and the number must be that of the track just
        // written.
        ASSERT_TRUE(Close(ch, 1, track).Good());
        ASSERT_TRUE(Close(ch, 2).Good());
    }
    const auto toc = Send(ch, {0x43, 0, 0, 0, 0, 0, 1, 0, 28, 0}, 28);
    ASSERT_TRUE(toc.Good());
    ASSERT_EQ(toc.data.size(), 28u);  // two tracks and the lead-out
    EXPECT_EQ(toc.data[3], 2);
    EXPECT_EQ(toc.data[14], 2);
    // Each descriptor has 8 bytes after the 4-byte header, so the second starts at byte 12, with
    // its track number at 14 and its address from 16.
    EXPECT_EQ(byteorder::LoadBE32(&toc.data[16]), starts[1]);
    // Format 1 returns just the first track of the last session, which a host needs to find the
    // newest file system.
    const auto last = Send(ch, {0x43, 0, 1, 0, 0, 0, 0, 0, 12, 0}, 12);
    ASSERT_TRUE(last.Good());
    EXPECT_EQ(last.data[3], 2) << "last session";
    EXPECT_EQ(last.data[6], 2) << "its first track";
    EXPECT_EQ(byteorder::LoadBE32(&last.data[8]), starts[1]);
}

}  // namespace
}  // namespace platform::emulator
