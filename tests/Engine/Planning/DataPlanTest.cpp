// Data discs planned for emulated recorders and image files: where the session starts, how its
// track is numbered and laid out, what the windows are told.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/Hybrid/DPM_FS_Hybrid.h"
#include "Engine/Errors/ErrorStrings.h"
#include "Engine/Planning/Planner.h"
#include "Engine/Planning/ProducerFactory.h"
#include "Engine/Queries/DiscQueries.h"
#include "PlanningFixture.h"
#include "tests/Engine/DriveDigests/RecordedMedia.h"
#include "tests/support/AllocationFailure.h"

namespace {

using namespace engine_error;
using namespace platform::emulator;
using plantest::Burn;
using testsupport::RecordedCd;
using testsupport::RecordedDvd;

// Plans data discs through the BP_ calls and checks the finished plan, without burning anything. A
// test makes a Burn for a route and a layout, gives it the fixture's file tree and an emulated
// recorder or an image file, and sets its options. It then calls BP_PrepareBurn and reads the
// result code, the pack's flags, the session and its track. The tree, the clock and the recorder
// belong to the fixture, so a test that needs another tree replaces it, and waits show as emulated
// time. Commands can be logged or made to fail only once the drive exists, so that is set up after
// the drive is made and before the planning.
class DataPlanTest : public plantest::PlanningFixture {
  protected:
    // Everything written into `file`, read back from its start.
    static std::string ReadAll(std::FILE* file) {
        // Reading after writing on one stream needs a flush or a seek in between. Starting from
        // the beginning on each call also lets a test read the same log twice.
        std::fflush(file);
        std::rewind(file);
        std::string text;
        char chunk[256];
        // The last chunk is usually short, so only the n bytes read are appended; a count of 0 at
        // the end of the file stops the loop.
        while (size_t n = std::fread(chunk, 1, sizeof chunk, file))
            text.append(chunk, n);
        return text;
    }
    // The burn log the handle writes into, read back.
    std::string LogOf(const Burn& burn) { return ReadAll(burn.shared->logFile); }
    // The tree planned in `format` to an image file gives `result`, and a refused plan leaves
    // no session.
    void ExpectPlanResult(DataDiscFormat format, int16_t result, const char* what) {
        // A handle of its own for each call, so that nothing from an earlier case's plan can pass
        // for this one's. The tree is the fixture's and must be ready before the call.
        Burn burn(kRouteToImageFile, kLayoutData);
        SetImage(burn);
        SetData(burn, kImageFileDeviceRef, format);
        EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), result) << what;
        // Compares two truths, so it checks both directions: a refusal with sessions left behind
        // fails, and so does a success with none.
        EXPECT_EQ(burn.Pack().sessions.empty(), result != kNone) << what;
    }
    // Lives as long as the fixture and so covers the whole test. A test that wants to read
    // diagnostics puts a second sink in an inner scope around the one call.
    engine::ScopedDiagSink quiet{nullptr};
};

TEST_F(DataPlanTest, BlankCdStartsAtZeroWithTrackOne) {
    Burn burn(kRouteToRecorders, kLayoutData);
    SetData(burn, CdDrive(MakeBlankMedium(BlankKind::CdR)));
    uint32_t blocks = 0;
    // Filled with 7 rather than 0, so that a value left alone can be told from one set to zero.
    uint32_t bytes[2] = {7, 7};
    ASSERT_EQ(BP_PrepareBurn(burn.ref, &blocks, bytes), kNone);
    ASSERT_EQ(burn.Pack().sessions.size(), 1u);
    EXPECT_EQ(burn.Session().startLBA, 0u);
    EXPECT_EQ(burn.Session().number, 1);
    ASSERT_EQ(burn.Session().tracks.size(), 1u);
    EXPECT_EQ(burn.Track().number, 1);
    EXPECT_EQ(burn.Track().startLBA, 0u);
    EXPECT_EQ(burn.Track().discFormat, 512u);
    // The session counts the track alone. The two blocks that follow a track at once appear only
    // in the figure handed back to the caller.
    EXPECT_EQ(burn.Session().blocks, burn.Track().length);
    EXPECT_EQ(blocks, burn.Track().length + 2) << "a track at once is followed by 2 blocks";
    EXPECT_EQ(bytes[0], 7u) << "a recorder's size is given in blocks only";
    EXPECT_TRUE(burn.Pack().bPrepared);
}

TEST_F(DataPlanTest, AppendableCdContinuesAfterItsTracks) {
    // The new track opens a session of its own, so it cannot start right at block 3300 but one
    // session gap behind it.
    const uint32_t nextWritable = 3300 + testsupport::kCdSessionGap;
    // Passed to CdDrive as its second argument; the planned address and the track number must come
    // out the same for each value.
    for (uint8_t length : {34, 38, 46}) {
        Burn burn(kRouteToRecorders, kLayoutData);
        SetData(burn, CdDrive(RecordedCd(3, 1000), length));
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone) << int(length);
        EXPECT_EQ(burn.Session().startLBA, nextWritable) << int(length);
        EXPECT_EQ(burn.Track().startLBA, nextWritable) << int(length);
        EXPECT_EQ(burn.Track().number, 4) << int(length);
        // The opposite case is in UnknownNextWritableAddress, where the planning spends emulated
        // time waiting for an address that does not come.
        EXPECT_EQ(clock.Sleeps(), 0u) << "the address came with the first answer";
    }
}

TEST_F(DataPlanTest, DvdPlusRwStartsAfterItsUsedBlocksWithoutAsking) {
    Burn burn(kRouteToRecorders, kLayoutData);
    SetData(burn, DvdDrive(MakeBlankMedium(BlankKind::DvdPlusRw, true)));
    // The start comes from this setting alone. The medium itself is blank, so a plan that used the
    // disc's state instead would not arrive at 50000.
    BP_SetDVDPlusRWUsedBlocks(burn.ref, 50000);
    BP_SetSAO(burn.ref, true);
    // Making the drive and setting up the burn may already have sent commands. Emptying the log
    // here leaves only those of the planning for the opcode check below.
    Recorder()->ClearCommandLog();
    ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
    EXPECT_EQ(burn.Session().startLBA, 50000u);
    EXPECT_EQ(burn.Track().startLBA, 50000u);
    EXPECT_FALSE(burn.Pack().bSAO) << "DVD media are written track by track";
    for (uint8_t opcode : Opcodes())
        EXPECT_NE(opcode, 0x52) << "no track information is asked";
}

TEST_F(DataPlanTest, BlankDvdsStartAtZeroTrackByTrack) {
    for (BlankKind kind : {BlankKind::DvdMinusR, BlankKind::DvdPlusR, BlankKind::DvdPlusRDl}) {
        Burn burn(kRouteToRecorders, kLayoutData);
        SetData(burn, DvdDrive(MakeBlankMedium(kind)));
        // Asked for on purpose: the plan has to drop it for these media, which the check of bSAO
        // after the planning shows.
        BP_SetSAO(burn.ref, true);
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone) << int(kind);
        EXPECT_FALSE(burn.Pack().bSAO) << int(kind);
        EXPECT_EQ(burn.Session().startLBA, 0u) << int(kind);
        EXPECT_EQ(burn.Track().number, 1) << int(kind);
        EXPECT_EQ(burn.Track().blockSize, 2048) << int(kind);
    }
}

TEST_F(DataPlanTest, UsedDvdsTakeASessionOnlyWhereTheyCan) {
    // 0 is free to mean a refusal because the tracks planned for a recorder are numbered from 1.
    constexpr uint16_t kRefused = 0;
    const struct {
        BlankKind kind;
        bool closed;
        uint16_t track;  // number of the planned track, kRefused when refused
    } cases[] = {
        {BlankKind::DvdMinusR, true, kRefused},   {BlankKind::DvdMinusRw, true, kRefused},
        {BlankKind::DvdPlusR, true, kRefused},    {BlankKind::DvdPlusRDl, true, kRefused},
        {BlankKind::DvdMinusRw, false, kRefused},  // written at once, which needs a blank disc
        {BlankKind::DvdMinusR, false, 2},         {BlankKind::DvdPlusR, false, 2},
        {BlankKind::DvdPlusRDl, false, 2},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(int(c.kind)) + (c.closed ? " closed" : " open");
        Burn burn(kRouteToRecorders, kLayoutData);
        SetData(burn, DvdDrive(RecordedDvd(c.kind, c.closed)));
        // This is the fixture's clock, so equal readings before and after mean that no emulated
        // time was spent waiting, however long the test itself takes.
        const uint64_t before = clock.NowMs();
        const int16_t rc = BP_PrepareBurn(burn.ref, nullptr, nullptr);
        EXPECT_EQ(clock.NowMs(), before) << what << ": the disc answers at once";
        if (c.track == kRefused) {
            EXPECT_EQ(rc, kNothingToBurn) << what;
            EXPECT_TRUE(burn.Pack().sessions.empty()) << what;
            // A refused plan has no session, so the reads of Session() and Track() below must not
            // be reached.
            continue;
        }
        ASSERT_EQ(rc, kNone) << what;
        EXPECT_EQ(burn.Session().startLBA, 32u) << what << ": behind the recorded session";
        // The recorded session holds track 1, so the appended one is 2, even though the plan has
        // just this one track.
        EXPECT_EQ(burn.Track().number, c.track) << what;
    }
}

TEST_F(DataPlanTest, ClosedCdsAreRefusedWithoutWaiting) {
    const struct {
        const char* what;
        std::shared_ptr<Medium> medium;
        int16_t rc;
        uint32_t start;  // of the planned session
        uint16_t track;  // number of the planned track
    } cases[] = {
        {"blank CD-R", MakeBlankMedium(BlankKind::CdR), kNone, 0, 1},
        {"appendable CD-R", RecordedCd(3, 1000), kNone, 3300 + testsupport::kCdSessionGap, 4},
        {"complete CD-R", RecordedCd(3, 1000, true), kNothingToBurn, 0, 0},
        {"complete CD-RW", RecordedCd(3, 1000, true, BlankKind::CdRw), kNothingToBurn, 0, 0},
    };
    for (const auto& c : cases) {
        Burn burn(kRouteToRecorders, kLayoutData);
        SetData(burn, CdDrive(c.medium));
        std::FILE* diagnostics = std::tmpfile();
        const uint64_t before = clock.NowMs();
        // Declared outside the inner scope because it is checked after the sink is gone. The sink
        // must end first, since the file behind it is then read and closed.
        int16_t rc;
        {
            engine::ScopedDiagSink sink(diagnostics);
            rc = BP_PrepareBurn(burn.ref, nullptr, nullptr);
        }
        EXPECT_EQ(clock.NowMs(), before) << c.what << ": no wait for an address";
        const std::string cause = ReadAll(diagnostics);
        std::fclose(diagnostics);
        // Checked only after the temporary file is closed: a failing ASSERT leaves the test at
        // once and would skip the fclose.
        ASSERT_EQ(rc, c.rc) << c.what;
        // The refused rows stop in this branch, so the 0 they give for start and track is not
        // compared with anything.
        if (rc != kNone) {
            EXPECT_NE(cause.find("the CD in the recorder is closed"), std::string::npos)
                << c.what << ": " << cause;
            EXPECT_TRUE(burn.Pack().sessions.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(burn.Session().startLBA, c.start) << c.what;
        EXPECT_EQ(burn.Track().startLBA, c.start) << c.what;
        EXPECT_EQ(burn.Track().number, c.track) << c.what;
    }
}

TEST_F(DataPlanTest, UnknownNextWritableAddress) {
    {
        // A disc that is not blank and never reports where to go on: after the whole wait the
        // plan is refused rather than placed at 0 over the recorded session.
        Burn burn(kRouteToRecorders, kLayoutData);
        SetData(burn, CdDrive(RecordedCd(3, 1000)));
        // Set after SetData, which is given the drive, and for opcode 0x52 only, the request for
        // track information. The disc's other answers still say that it is not blank.
        Recorder()->InjectCheckCondition(sense::kInvalidFieldInCdb, 1000, 0x52);
        EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNothingToBurn);
        // Three minutes of emulated time. The reading is compared as it stands, without one taken
        // before, so nothing else in this test may move the clock ahead of this line.
        EXPECT_EQ(clock.NowMs(), 180000u);
        EXPECT_TRUE(burn.Pack().sessions.empty());
        EXPECT_FALSE(burn.Pack().bPrepared);
    }
    {
        // On a blank disc 0 is right anyway.
        Burn burn(kRouteToRecorders, kLayoutData);
        SetData(burn, CdDrive(MakeBlankMedium(BlankKind::CdR)));
        // The same failure as above, now with nothing recorded that a start at 0 could overwrite.
        // How long the plan waits is not checked here.
        Recorder()->InjectCheckCondition(sense::kInvalidFieldInCdb, 1000, 0x52);
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
        EXPECT_EQ(burn.Session().startLBA, 0u);
        EXPECT_EQ(burn.Track().number, 1);
    }
}

TEST_F(DataPlanTest, CdRomXaRules) {
    // Formats add up from single values: 256 is ISO 9660, 512 Joliet, 1 HFS and 2 HFS+, so 514 is
    // Joliet with HFS+. XA takes effect only where 256 or 512 is part of the sum; with 1, 2, 16,
    // 32 or 64 alone the setting is ignored.
    const struct {
        const char* what;
        DataDiscFormat format;
        bool xa;
        bool toImage;  // else a blank CD-R
        bool sao;
        // Mode 10 goes with session format 0x20, and mode 8 with 0x00. The block size needs one
        // thing more: 2336 appears only when XA takes effect and the target is an image or session
        // at once. Format 512 with XA thus gives 2336 session at once but 2048 track at once, both
        // in mode 10.
        uint16_t mode, blockSize, sessionFormat;
    } cases[] = {
        {"ISO XA image", 256, true, true, false, 10, 2336, 0x20},
        {"ISO XA track at once", 256, true, false, false, 10, 2048, 0x20},
        {"Joliet XA session at once", 512, true, false, true, 10, 2336, 0x20},
        {"Joliet XA track at once", 512, true, false, false, 10, 2048, 0x20},
        {"ISO without XA", 256, false, false, true, 8, 2048, 0x00},
        {"Joliet without XA image", 512, false, true, false, 8, 2048, 0x00},
        {"HFS+ with XA", 2, true, true, false, 8, 2048, 0x00},
        {"HFS with XA", 1, true, false, true, 8, 2048, 0x00},
        {"UDF 1.02 with XA", 16, true, true, false, 8, 2048, 0x00},
        {"UDF 1.50 with XA", 32, true, false, false, 8, 2048, 0x00},
        {"DVD-Video with XA", 64, true, true, false, 8, 2048, 0x00},
        {"514 XA session at once", 514, true, false, true, 10, 2336, 0x20},
        {"514 XA track at once", 514, true, false, false, 10, 2048, 0x20},
        {"257 XA image", 257, true, true, false, 10, 2336, 0x20},
        {"258 without XA", 258, false, false, true, 8, 2048, 0x00},
    };
    for (const auto& c : cases) {
        Burn burn(c.toImage ? kRouteToImageFile : kRouteToRecorders, kLayoutData);
        if (c.toImage) {
            SetImage(burn);
            SetData(burn, kImageFileDeviceRef, c.format);
        } else {
            SetData(burn, CdDrive(MakeBlankMedium(BlankKind::CdR)), c.format);
        }
        BP_SetISO9660_XA(burn.ref, c.xa);
        BP_SetSAO(burn.ref, c.sao);
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone) << c.what;
        EXPECT_EQ(burn.Track().mode, c.mode) << c.what;
        EXPECT_EQ(burn.Track().blockSize, c.blockSize) << c.what;
        EXPECT_EQ(burn.Session().format, c.sessionFormat) << c.what;
        // The producer has to agree with the track, because its blocks are what gets written under
        // the track's block size.
        EXPECT_EQ(burn.Track().producer->BlockSize(), c.blockSize) << c.what;
    }
}

// The system-use bytes of the ISO 9660 record named `name` in the root directory of a
// hybrid's ISO header (sector 16 first), or "" when there is none.
std::string SystemUseOf(const uint8_t* header, const std::string& name) {
    // The volume descriptor holds the root directory's record at byte 156, and that record holds
    // its sector number from byte 2 on. The buffer starts at sector 16, so 16 is taken off: a root
    // at sector 20 lies (20 - 16) * 2048 = 8192 bytes in.
    const uint8_t* dir = header + (byteorder::LoadLE32(header + 156 + 2) - 16) * 2048;
    // A record's first byte is its length, which leads to the next one; a length of 0 ends the
    // records in a sector. Only the directory's first sector is searched, so a name further on
    // counts as not found.
    for (uint32_t at = 0; at < 2048 && dir[at] != 0; at += dir[at]) {
        const uint8_t* rec = dir + at;
        if (std::string(reinterpret_cast<const char*>(rec + 33), rec[32]) != name)
            continue;
        // The name starts at byte 33, and a name of even length is followed by a padding byte.
        // "A.TXT;1" has 7 characters, so its system-use bytes start at 33 + 7 = 40; with 8
        // characters they would start at 33 + 8 + 1 = 42.
        const uint32_t su = 33 + rec[32] + (rec[32] % 2 == 0 ? 1 : 0);
        // A record without system-use bytes gives an empty string too, so a caller cannot tell it
        // from a missing name.
        return std::string(reinterpret_cast<const char*>(rec + su), rec[0] - su);
    }
    return "";
}

TEST_F(DataPlanTest, HybridsTakeAppleExtensionsAndVersionsButNoXaWhateverTheSettings) {
    for (DataDiscFormat format : {257, 258, 513, 514}) {
        auto generator = generateDataDPM(format, tree.get(), 0, false, true);
        // The ISO header can be read only through the hybrid's own type. Any other generator gives
        // null here, and the ASSERT stops before it is used.
        auto* hybrid = dynamic_cast<DPM_FS_Hybrid*>(generator.get());
        ASSERT_NE(hybrid, nullptr) << format;
        uint16_t block = 0;
        // Comes before the headers are read, and must report at least one block for them to be
        // worth reading.
        ASSERT_GT(hybrid->PrepareAll(&block, nullptr, nullptr), 0u) << format;
        // The name is looked up with its version, ";1". A record written without it is not found,
        // and the size check below then fails on the empty string.
        const std::string su = SystemUseOf(hybrid->GetISO9660AllHeaders(), "A.TXT;1");
        ASSERT_GE(su.size(), 2u) << format;
        EXPECT_EQ(su.substr(0, 2), "AA") << format << ": Apple field first, no CD-XA field";
    }
}

// The plan's track is the image imagetool writes: the same generator, the same blocks.
TEST_F(DataPlanTest, MacAndHybridTracksAreAsLongAsTheirImages) {
    for (DataDiscFormat format : {1, 2, 257, 258, 513, 514}) {
        Burn burn(kRouteToImageFile, kLayoutData);
        SetImage(burn);
        SetData(burn, kImageFileDeviceRef, format);
        // With XA on, a format such as 257 would be planned for an image in mode 10 with blocks of
        // 2336 bytes. Switching it off keeps the comparison to plain 2048-byte data.
        BP_SetISO9660_XA(burn.ref, false);
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone) << format;
        auto image = generateDataDPM(format, tree.get(), 0, true, false);
        uint16_t block = 0;
        // The second generator is made and prepared apart from the plan, so equal lengths show
        // agreement between two layouts rather than one number read twice.
        EXPECT_EQ(burn.Track().length, image->PrepareAll(&block, nullptr, nullptr)) << format;
        EXPECT_EQ(burn.Track().discFormat, format);
    }
}

TEST_F(DataPlanTest, ImageDestinationGetsItsBytesHighWordFirst) {
    // Over 4 GiB in all, each file below the 4 GiB an ISO 9660 extent can hold.
    for (const char* title : {"big1.bin", "big2.bin", "big3.bin"}) {
        auto* big = new FS_Node(title, tree->GetRootNode(), false);
        big->SetFolder(false);
        // Three files of 2 GiB fill 3,145,728 blocks of 2048 data bytes. At 2336 bytes a block
        // that is 7,348,420,608 bytes before any file system blocks, which needs more than 32 bits
        // and leaves 1 in the high word.
        big->SetDataSize(uint64_t{2} << 30);
    }
    Burn burn(kRouteToImageFile, kLayoutData);
    SetImage(burn);
    SetData(burn, kImageFileDeviceRef, 512);
    // A value the plan would hardly produce, checked again below: for an image the size is given
    // in bytes and the block count stays as the caller left it.
    uint32_t blocks = 12345;
    uint32_t bytes[2] = {0, 0};
    ASSERT_EQ(BP_PrepareBurn(burn.ref, &blocks, bytes), kNone);
    EXPECT_TRUE(burn.Pack().bSAO) << "an image is planned session at once";
    EXPECT_FALSE(burn.Pack().bCloseDisc) << "only a copy to an image closes it";
    Burn copy(kRouteDriveToImageFile, kLayoutDeviceCopy);
    SetImage(copy);
    BP_SetSrcDevice(copy.ref, 5);
    // This copy is refused, yet the two flags checked next are set all the same, so they are
    // decided before the refusal.
    EXPECT_EQ(BP_PrepareBurn(copy.ref, nullptr, nullptr), kNothingToBurn);
    EXPECT_TRUE(copy.Pack().bCloseDisc);
    EXPECT_TRUE(copy.Pack().bSAO);
    EXPECT_EQ(blocks, 12345u);
    // Widened to 64 bits before the multiplication; the product of two 32-bit numbers would lose
    // just the part this test is about.
    const uint64_t expected = 93774 + uint64_t{burn.Track().length} * burn.Track().blockSize;
    EXPECT_EQ(burn.Track().blockSize, 2336);
    EXPECT_EQ(bytes[0], static_cast<uint32_t>(expected >> 32));
    EXPECT_EQ(bytes[1], static_cast<uint32_t>(expected));
    // Guards the test itself: if the files were made smaller, the high word would be 0 and the
    // order of the two words would no longer be proved.
    EXPECT_GT(bytes[0], 0u);
    EXPECT_EQ(burn.Track().number, 0) << "image tracks are numbered from 0";
}

TEST_F(DataPlanTest, LayoutLineAndDataTrackInTheBurnLog) {
    {
        Burn burn(kRouteToRecorders, kLayoutMixedMode, 2);
        SetTreeAndTracks(burn);
        BP_SetDstDriveList(burn.ref, testsupport::MallocList({kImageFileDeviceRef, 9}), 2);
        burn.shared->logFile = std::tmpfile();
        // The plan is refused, but the layout line is already in the log, so it is written before
        // the plan is known to work.
        EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNothingToBurn);
        // rfind with position 0 can match only at the very start, so this asks whether the log
        // begins with the line, whatever follows it.
        EXPECT_EQ(LogOf(burn).rfind("\n < Layout > : Mixed Mode (1->N)", 0), 0u) << LogOf(burn);
        std::fclose(burn.shared->logFile);
    }
    {
        Burn burn(kRouteToRecorders, kLayoutData);
        SetData(burn, CdDrive(MakeBlankMedium(BlankKind::CdR)));
        burn.shared->logFile = std::tmpfile();
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
        char track[64];
        const uint32_t length = burn.Track().length;
        // The middle number is the start plus the length, not the last block. From 0 it equals the
        // length: 300 blocks read as 0 ~ 300 = 300, each number padded to six places.
        std::snprintf(track, sizeof track, "\n%6u ~ %6u = %6u, Mode 2 form 1 data", 0u, length,
                      length);
        // The whole log is compared, so one more line, or another order of the two, fails here.
        EXPECT_EQ(LogOf(burn), std::string("\n < Layout > : Data (1->1)") +
                                   "\n\n ------ Append Data Track ------" + track);
        std::fclose(burn.shared->logFile);
    }
}

// A burn that cannot fit would write for minutes and close the disc over a cut file system:
// refused before anything is written, naming what it needs and what the disc has.
TEST_F(DataPlanTest, PlanLargerThanTheFreeRoomIsRefused) {
    // Measured once on an ordinary blank disc and then used to size the discs of the cases. It
    // includes the two blocks after the track, so they count towards what has to fit.
    uint32_t needed = 0;
    {
        Burn burn(kRouteToRecorders, kLayoutData);
        SetData(burn, CdDrive(MakeBlankMedium(BlankKind::CdR)));
        ASSERT_EQ(BP_PrepareBurn(burn.ref, &needed, nullptr), kNone);
        // The cases take up to 51 off this unsigned number; a smaller one could wrap round to an
        // enormous capacity.
        ASSERT_GT(needed, 100u);
    }
    const struct {
        const char* what;
        uint32_t free;
        int16_t rc;
        // Added to the free room before the comparison. If 400 blocks are needed with an allowance
        // of 50, a disc of 350 passes, since 350 + 50 = 400, and one of 349 is refused.
        uint32_t overburn = 0;  // the allowance the user agreed to
    } cases[] = {
        {"one block short", needed - 1, kLayoutDoesNotFit},
        {"exactly enough", needed, kNone},
        {"short by the whole allowance", needed - 50, kNone, 50},
        {"one block past the allowance", needed - 51, kLayoutDoesNotFit, 50},
    };
    for (const auto& c : cases) {
        auto medium = MakeBlankMedium(BlankKind::CdR);
        medium->capacity = c.free;
        // Block 0 has the address 00:02:00, which is 150 frames, and a minute has 4500. For 400
        // free blocks the lead-out is at frame 550: minute 0, second 7, frame 25.
        const uint32_t leadOut = c.free + 150;  // as an MSF address
        medium->atip->lastLeadOut[0] = static_cast<uint8_t>(leadOut / 4500);
        medium->atip->lastLeadOut[1] = static_cast<uint8_t>(leadOut / 75 % 60);
        medium->atip->lastLeadOut[2] = static_cast<uint8_t>(leadOut % 75);
        const deviceRef drive = CdDrive(medium);
        GDT_DiscInfo* info = nullptr;
        ASSERT_EQ(GDT_GetDiscInfo(drive, &info, nullptr), kNone);
        const uint32_t free = info->freeBlocks;
        // The answer is released by its caller, so the one figure needed is copied out first.
        std::free(info);
        // Makes sure the altered medium really reports the size the case asks for; otherwise the
        // refusal would be tested at some other limit.
        ASSERT_EQ(free, c.free) << c.what;
        Burn burn(kRouteToRecorders, kLayoutData);
        SetData(burn, drive);
        ASSERT_EQ(BP_SetOverburnBlocks(burn.ref, c.overburn), kNone);
        burn.shared->logFile = std::tmpfile();
        std::FILE* diagnostics = std::tmpfile();
        int16_t rc;
        {
            engine::ScopedDiagSink sink(diagnostics);
            rc = BP_PrepareBurn(burn.ref, nullptr, nullptr);
        }
        const std::string cause = ReadAll(diagnostics);
        std::fclose(diagnostics);
        const std::string log = LogOf(burn);
        std::fclose(burn.shared->logFile);
        EXPECT_EQ(rc, c.rc) << c.what;
        EXPECT_EQ(burn.Pack().bPrepared, rc == kNone) << c.what;
        if (rc == kNone)
            continue;
        EXPECT_TRUE(burn.Pack().sessions.empty()) << c.what << ": a refused plan leaves nothing";
        const std::string figures = "needs " + std::to_string(needed) + " blocks";
        const std::string room = "the disc holds " + std::to_string(free);
        EXPECT_EQ(burn.shared->spaceShortfall.neededBlocks, needed) << c.what;
        // The room is reported without the allowance: with 50 blocks agreed and 51 missing, it is
        // still the disc's own figure.
        EXPECT_EQ(burn.shared->spaceShortfall.roomBlocks, free) << c.what;
        EXPECT_FALSE(burn.shared->spaceShortfall.onlyACd) << c.what;
        EXPECT_NE(cause.find(figures), std::string::npos) << cause;
        EXPECT_NE(cause.find(room), std::string::npos) << cause;
        // The same figures must reach both the diagnostics and the burn log.
        EXPECT_NE(log.find(figures), std::string::npos) << log;
        EXPECT_NE(log.find(room), std::string::npos) << log;
        // The log was not emptied, so this covers the disc query above as well as the planning. A
        // command that carries data to the drive fails the check.
        for (const LoggedCommand& command : Recorder()->CommandLog())
            EXPECT_NE(command.direction, platform::drive::Direction::ToDevice)
                << c.what << ": nothing sent";
    }
}

TEST_F(DataPlanTest, QuickEraseOfADvdPlusRw) {
    Burn burn(kRouteToRecorders, kLayoutQuickErase);
    BP_SetDstDevice(burn.ref, DvdDrive(MakeBlankMedium(BlankKind::DvdPlusRw, true)));
    // The last argument becomes the length of the planned track, checked below as 4096 blocks. At
    // 2048 bytes each that is the 8 MB named with the cache size.
    BP_SetDVDPlusRWEraseType(burn.ref, 1, 4096);
    // This and the next setting are both asked for and must both be off in the finished plan.
    BP_SetSAO(burn.ref, true);
    BP_SetCloseDisc(burn.ref, true);
    BP_SetExpectCacheSize(burn.ref, 60000);
    uint32_t blocks = 0;
    ASSERT_EQ(BP_PrepareBurn(burn.ref, &blocks, nullptr), kNone);
    const myBP_Pack& pack = burn.Pack();
    EXPECT_FALSE(pack.bSAO);
    EXPECT_FALSE(pack.bCloseDisc);
    EXPECT_EQ(burn.shared->writers[0].actualBurnSpeed, 0xFFFF);
    EXPECT_EQ(burn.shared->cacheSizeKB, 1024u) << "trimmed no further: the track is 8 MB";
    ASSERT_EQ(pack.sessions.size(), 1u);
    // The pack's flag and the session's producers are separate: bSAO is off here, yet the session
    // has the producers that a session at once is written from.
    EXPECT_TRUE(burn.Session().producers.has_value()) << "appended as a session at once";
    EXPECT_EQ(burn.Session().startLBA, 0u);
    EXPECT_EQ(burn.Track().number, 1);
    EXPECT_EQ(burn.Track().mode, 8);
    EXPECT_EQ(burn.Track().blockSize, 2048);
    EXPECT_EQ(burn.Track().length, 4096u);
    EXPECT_EQ(burn.Track().producer->TotalBlocks(), 4096u);
    EXPECT_EQ(blocks, 4096u + 2);
}

TEST_F(DataPlanTest, VerifyPassLearnsWhereTheTrackLies) {
    for (uint32_t kind : {1u, 2u}) {
        Burn burn(kRouteToRecorders, kLayoutData);
        // An appendable disc puts the track well past block 0, so a verify start left at 0 would
        // not match.
        SetData(burn, CdDrive(RecordedCd(3, 1000)));
        BP_SetVerifyType(burn.ref, kind);
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
        const BP_WriterRTInfo& writer = burn.shared->writers[0];
        EXPECT_EQ(writer.startVerifyLBA, burn.Track().startLBA);
        EXPECT_EQ(writer.totalVerifyBlks, burn.Track().length);
        // Only verify type 2 needs the list of file locations; type 1 has to leave it null.
        EXPECT_EQ(burn.shared->fileLocList != nullptr, kind == 2) << kind;
    }
}

TEST_F(DataPlanTest, PreparingTwiceReplacesThePlan) {
    Burn burn(kRouteToImageFile, kLayoutData);
    SetImage(burn);
    SetData(burn, kImageFileDeviceRef);
    BP_SetVerifyType(burn.ref, 2);
    ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
    const uint32_t length = burn.Track().length;
    // The mark set below is a total of 7 blocks, so the real length has to be something else for
    // the mark to show.
    ASSERT_GT(length, 7u);
    // Marks the first plan's producer: a plan kept or merely re-prepared would still show it.
    burn.Track().producer->SetTotalBlocks(7);
    // None of the settings are given again, so the handle must still hold its tree and destination
    // after the first planning.
    ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
    EXPECT_EQ(burn.Pack().sessions.size(), 1u);
    ASSERT_EQ(burn.Session().tracks.size(), 1u);
    ASSERT_NE(burn.Track().producer.get(), nullptr);
    EXPECT_EQ(burn.Track().length, length);
    EXPECT_EQ(burn.Track().producer->TotalBlocks(), length) << "a fresh producer, prepared once";
    // Would be twice the length if the second plan were added to the first one's count.
    EXPECT_EQ(burn.Session().blocks, length);
}

TEST_F(DataPlanTest, PlanThatCannotBeMadeLeavesNothing) {
    // A file too large for one ISO 9660 extent: refused with that reason, no blocks planned.
    auto* big = new FS_Node("big.bin", tree->GetRootNode(), false);
    big->SetFolder(false);
    // 5 GiB is more than the 32-bit length of one extent can express, while the three 2 GiB files
    // of the earlier test each stay below it.
    big->SetDataSize(uint64_t{5} << 30);
    Burn burn(kRouteToImageFile, kLayoutData);
    SetImage(burn);
    SetData(burn, kImageFileDeviceRef, 256);
    uint32_t bytes[2] = {7, 7};
    EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, bytes), engine_error::kFileTooLarge);
    EXPECT_TRUE(burn.Pack().sessions.empty());
    EXPECT_EQ(bytes[0], 7u);
    EXPECT_FALSE(burn.Pack().bPrepared);
}

// Refusals that name their reason instead of "nothing to burn".
TEST_F(DataPlanTest, LayoutsNoGeneratorWritesAreRefusedWithTheirReason) {
    // 48 is 16 + 32, both UDF versions at once, and 769 and 770 each hold 256 and 512 together
    // with 1 or 2. The folder rows pair up: video_ts is refused in format 64 and accepted in 32,
    // so the name matters only for DVD-Video.
    const struct {
        const char* what;
        DataDiscFormat format;
        const char* folder;  // at the top of the tree
        int16_t result;
    } cases[] = {
        {"ISO 9660 + HFS/HFS+", 769, nullptr, kFormatNotWritten},
        {"Joliet + HFS/HFS+", 770, nullptr, kFormatNotWritten},
        {"UDF 1.02 and 1.50", 48, nullptr, kFormatNotWritten},
        {"DVD-Video, video_ts in lower case", 64, "video_ts", kVideoTsNotCapitals},
        {"DVD-Video, Video_TS", 64, "Video_TS", kVideoTsNotCapitals},
        {"DVD-Video, VIDEO_TS", 64, "VIDEO_TS", kNone},
        {"UDF, a video_ts folder is just a folder", 32, "video_ts", kNone},
    };
    for (const auto& c : cases) {
        // Nodes added for one case would stay in the tree for the next, so each case starts from
        // an empty one. The helper plans whatever this member holds at the time of the call.
        tree.reset(initTree(nullptr));
        SetTreetitle(tree.get(), "Disc");
        if (c.folder != nullptr) {
            auto* folder = new FS_Node(c.folder, tree->GetRootNode(), false);
            folder->SetFolder(true);
            // Named in capitals in every row with a folder, so the folder's own name is the only
            // thing that varies.
            auto* ifo = new FS_Node("VIDEO_TS.IFO", folder, false);
            ifo->SetFolder(false);
            ifo->SetDataSize(12 * 1024);
        } else {
            auto* file = new FS_Node("a.txt", tree->GetRootNode(), false);
            file->SetFolder(false);
            file->SetDataSize(1024);
        }
        ExpectPlanResult(c.format, c.result, c.what);
    }
    std::string title, message;
    returnErrorStrings(kFormatNotWritten, nullptr, &title, &message);
    EXPECT_EQ(title, "This combination of file systems is not written. Choose another format.");
    returnErrorStrings(kVideoTsNotCapitals, nullptr, &title, &message);
    EXPECT_NE(title.find("named VIDEO_TS, in capitals"), std::string::npos) << title;
}

// A layout with more items than its file system can list is refused with that reason, not as
// "nothing to burn".
TEST_F(DataPlanTest, MoreFoldersThanTheFileSystemListsAreRefusedWithTheirReason) {
    const struct {
        const char* what;
        DataDiscFormat format;
        // The disc's root counts as a folder too, so 65535 made here come to 65536, one more than
        // the 65,535 that the message names.
        uint32_t folders;  // at the top of the tree, besides the disc's own
        int16_t result;
    } cases[] = {
        {"ISO 9660 past its path table's limit", 256, 65535, engine_error::kIsoTooManyFolders},
        {"Joliet past it", 512, 65535, engine_error::kIsoTooManyFolders},
        {"ISO 9660 + HFS+ past it", 258, 65535, engine_error::kIsoTooManyFolders},
        {"DVD-Video's bridge past it", 64, 65535, engine_error::kIsoTooManyFolders},
        {"HFS, more than a folder holds", 1, 65536, engine_error::kHfsTooManyItems},
    };
    for (const auto& c : cases) {
        tree.reset(initTree(nullptr));
        SetTreetitle(tree.get(), "Disc");
        if (c.format == 64) {
            auto* video = new FS_Node("VIDEO_TS", tree->GetRootNode(), false);
            video->SetFolder(true);
        }
        // Past HFS's limit in one folder; otherwise 256 folders at the top share out the rest.
        const uint32_t made = c.format == 64 ? c.folders - 1 : c.folders;
        std::vector<FS_Node*> top;
        for (uint32_t i = 0; i < made; ++i) {
            // Folder 256 goes into f0, 257 into f1 and so on, which leaves at most 255 in each of
            // the 256. By then the list is full, so the index is in range. Format 1 puts all 65536
            // into the root, as its limit is on a single folder.
            FS_Node* parent = i < 256 || c.format == 1 ? tree->GetRootNode() : top[i % 256];
            auto* folder = new FS_Node(("f" + std::to_string(i)).c_str(), parent, false);
            folder->SetFolder(true);
            if (i < 256)
                top.push_back(folder);
        }
        ExpectPlanResult(c.format, c.result, c.what);
    }
    std::string title, message;
    returnErrorStrings(engine_error::kIsoTooManyFolders, nullptr, &title, &message);
    EXPECT_NE(title.find("65,535 folders"), std::string::npos) << title;
}

TEST_F(DataPlanTest, AllocationFailuresRefuseThePlan) {
    uint32_t length = 0;
    {
        Burn burn(kRouteToImageFile, kLayoutData);
        SetImage(burn);
        SetData(burn, kImageFileDeviceRef, 512);
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
        // The length of a plan made with no failures, kept to judge the one that gets through
        // below.
        length = burn.Track().length;
    }
    // Every allocation of the planning fails in turn, until one plan gets through.
    bool planned = false;
    // Each round lets one more allocation succeed than the last. The bound keeps the loop finite
    // if no plan gets through, and the check after it then fails.
    for (uint32_t allowed = 0; allowed < 5000 && !planned; ++allowed) {
        Burn burn(kRouteToImageFile, kLayoutData);
        SetImage(burn);
        SetData(burn, kImageFileDeviceRef, 512);
        int16_t result;
        {
            // Covers the planning call alone, so that making the burn and the checks after it can
            // allocate as usual.
            testsupport::ScopedAllocationFailure failure(1, allowed);
            result = BP_PrepareBurn(burn.ref, nullptr, nullptr);
        }
        planned = result == kNone;
        if (planned) {
            // A failure that was swallowed on the way could still return success with part of the
            // disc missing; the length would give it away.
            EXPECT_EQ(burn.Track().length, length) << allowed << " allocations made";
        } else {
            // Either code is accepted, since it depends on which allocation failed. What must hold
            // in each round is that no session is left and the pack is not marked prepared.
            EXPECT_TRUE(result == kNoMemory || result == kNothingToBurn)
                << allowed << ": " << result;
            EXPECT_TRUE(burn.Pack().sessions.empty()) << allowed;
            EXPECT_FALSE(burn.Pack().bPrepared) << allowed;
        }
    }
    EXPECT_TRUE(planned);
}

}  // namespace
