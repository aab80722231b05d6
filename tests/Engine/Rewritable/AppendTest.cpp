// Sessions appended to overwritable DVDs: left alone when the append does not finish, written
// on every destination, failing as a write, and on a restricted-overwrite DVD-RW.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Burn/DiscEndState.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/Queries/DiscQueries.h"
#include "tests/Engine/Rewritable/AppendFixture.h"

namespace {

using namespace appendtest;  // with the names the fixture uses

// The append must succeed and still leave all 32 sectors of the disc start byte for byte as the
// first session wrote them. That start holds a partition map, which descriptors of an ISO session
// must not disturb.
TEST_F(AppendTest, IsoSessionOnAnHfsOnlyDiscLeavesTheMapAlone) {
    const Drive d = DvdPlusRwWith(2, "old.bin");
    const std::vector<char> before = DiscStart(d);
    TreePtr second = MakeTree("Second", "new.bin");
    BurnWell({d}, second.get(), 512, kAppendAt);
    EXPECT_EQ(DiscStart(d), before);
}

// A cancel in the middle of the session's data has to end the burn before the disc start is
// touched, since that start is what still leads a reader to the first session.
TEST_F(AppendTest, CancelledAppendLeavesTheFirstSessionReadable) {
    const Drive d = DvdPlusRwWith(512, "old.txt");
    const std::vector<char> before = DiscStart(d);
    // 2 MiB is 1024 blocks of data, so the pause 64 blocks into the append, at block 50064, falls
    // well before the session's end.
    TreePtr second = MakeTree("Second", "new.txt", 2 << 20);
    // Without this the first session's own writes, which lie below kAppendAt, would be found by
    // WritesBelow.
    ClearLog(d);
    Recorder()->PauseWritesAt(kAppendAt + 64);
    Burn burn(kRouteToRecorders, kLayoutData);
    SetRecorders(burn, second.get(), {d.ref});
    BP_SetDVDPlusRWUsedBlocks(burn.ref, kAppendAt);
    CancelAtPausedWrite(burn);
    DC_LockDevice(d.ref, 0);
    // A cancelled burn is not a failed one: the writer ends without an error code.
    EXPECT_EQ(burn.shared->writers[0].errorCode, 0);
    // The log shows that no write was even sent below the session, and the comparison after it
    // that the contents are unchanged.
    EXPECT_FALSE(WritesBelow(LogOf(d), kAppendAt));
    EXPECT_EQ(DiscStart(d), before);
    const std::string listing = Listing({"isoinfo", "-l", "-J", "-i", Disc(d, "after").string()});
    EXPECT_NE(listing.find("old.txt"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("new.txt"), std::string::npos) << listing;
}

// One burn feeds two recorders. The rewrite of the disc start is a step of each writer, so it is
// checked per disc and not for the burn as a whole.
TEST_F(AppendTest, EveryDestinationGetsItsOwnDiscStart) {
    const Drive a = DvdPlusRw();
    const Drive b = DvdPlusRw();
    TreePtr first = MakeTree("First", "old.txt");
    BurnWell({a, b}, first.get(), 256, 0);
    // The logs are emptied between the burns so that the count below covers the append alone; the
    // first session is written from block 0 as well.
    ClearLog(a);
    ClearLog(b);
    TreePtr second = MakeTree("Second", "new.txt");
    BurnWell({a, b}, second.get(), 512, kAppendAt);
    for (const Drive& d : {a, b}) {
        const auto writes = Writes(LogOf(d));
        EXPECT_EQ(std::count(writes.begin(), writes.end(), std::make_pair(0u, 32u)), 1) << d.id;
        // A session's descriptors start 16 sectors into it, so sector 16 of the disc must equal
        // sector 50016, both read from the same disc.
        EXPECT_EQ(Sectors(d, 16, 1), Sectors(d, kAppendAt + 16, 1)) << d.id;
    }
}

TEST_F(AppendTest, DvdRamTakesTheNewDescriptorsAsDvdPlusRwDoes) {
    const deviceRef ref = DvdDrive(MakeBlankMedium(BlankKind::DvdRam));
    // The id member is read after DvdDrive has returned, as in the fixture's own helpers.
    const Drive d{ref, id};
    TreePtr first = MakeTree("First", "old.txt");
    BurnWell({d}, first.get(), 256, 0);
    const std::vector<char> before = DiscStart(d);
    TreePtr second = MakeTree("Second", "new.txt");
    BurnWell({d}, second.get(), 512, kAppendAt);
    const std::vector<char> after = DiscStart(d);
    // Sectors 0 to 15 are kept from the first session, while sectors 16 to 18 become copies of
    // sectors 50016 to 50018.
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 16 * kSectorBytes, before.begin()));
    EXPECT_EQ(Sectors(d, 16, 3), Sectors(d, kAppendAt + 16, 3));
}

// Rewriting the disc start first reads the old sectors and then writes the merged ones. A fault in
// either step has to surface as this writer's error with the drive's own sense, even though the
// session's data went out well.
TEST_F(AppendTest, FailedRewriteIsTheDestinationsWriteError) {
    const struct {
        const char* what;
        bool failRead;  // else the write of the disc start fails
        Sense sense;
    } cases[] = {{"write", false, sense::kWriteError},
                 {"read", true, sense::kUnrecoveredReadError}};
    for (const auto& c : cases) {
        const Drive d = DvdPlusRwWith(256, "old.txt");
        // Read before a fault is armed, because reading the disc start afterwards could itself use
        // up the injected read error.
        const std::vector<char> before = DiscStart(d);
        TreePtr second = MakeTree("Second", "new.txt");
        // The read fault is tied to opcode 0xA8, READ(12). The write fault sits at block 0, which
        // the append's data from block 50000 on never reaches, so it can hit nothing but the
        // rewrite.
        if (c.failRead)
            Recorder()->InjectCheckCondition(c.sense, 50, 0xA8);
        else
            Recorder()->InjectWriteError(0, c.sense);
        Burn burn(kRouteToRecorders, kLayoutData);
        BurnTo({d}, second.get(), 512, kAppendAt, &burn);
        const BP_WriterRTInfo& w = burn.shared->writers[0];
        EXPECT_EQ(w.phase, kPhaseEndedWithError) << c.what;
        // Both cases give the same error code, the failed read included; the sense fields below
        // tell them apart.
        EXPECT_EQ(w.errorCode, kRecorderWriteFailed) << c.what;
        EXPECT_EQ(w.curSense.key, c.sense.key) << c.what;
        EXPECT_EQ(w.curSense.code, c.sense.asc) << c.what;
        EXPECT_EQ(w.curSense.qualifier, c.sense.ascq) << c.what;
        EXPECT_EQ(DiscStart(d), before) << c.what;
    }
}

// The used blocks of the disc in `ref`, as the windows and the test driver hand them to a burn.
uint32_t UsedBlocks(deviceRef ref) {
    // The record is allocated by the query and freed here. If there is none, the result is 0 and
    // the failed expectation above it has already marked the test.
    GDT_DiscInfo* info = nullptr;
    EXPECT_EQ(GDT_GetDiscInfo(ref, &info, nullptr), kNone);
    EXPECT_TRUE(GDT_OverwritesInPlace(info));
    const uint32_t used = info != nullptr ? info->usedBlocks : 0;
    std::free(info);
    // The drive is released as BurnTo releases it after a burn, so a caller can pass the result
    // straight on to the next burn.
    DC_LockDevice(ref, 0);
    return used;
}

TEST_F(AppendTest, RestrictedOverwriteDvdRwIsQuickGrownAndAppendedTo) {
    const Drive d = QuickFormattedDvdRw();
    TreePtr first = MakeTree("First", "old.txt");
    BurnWell({d}, first.get(), 512, 0);
    const std::vector<uint8_t> quickGrow = {0x00, 0x80, 0x00, 0x08, 0x00, 0x00,
                                            0x00, 0x00, 0x4C, 0x00, 0x00, 0x10};
    // The log has not been cleared since the drive was added. QuickFormattedDvdRw formats the
    // medium directly, before there is a drive, so a FORMAT UNIT command found here was sent
    // later, through the recorder.
    const auto log = LogOf(d);
    const auto format = std::find_if(log.begin(), log.end(),
                                     [](const LoggedCommand& c) { return c.Opcode() == 0x04; });
    // This has to stop the test, since the iterator is dereferenced next.
    ASSERT_NE(format, log.end());
    EXPECT_EQ(format->parameters, quickGrow);
    const auto firstWrite = std::find_if(
        log.begin(), log.end(), [](const LoggedCommand& c) { return c.Opcode() == kWrite10; });
    // The track must be grown before data goes into it, so the format command has to stand earlier
    // in the log than the first WRITE(10).
    EXPECT_LT(format - log.begin(), firstWrite - log.begin());

    TreePtr second = ImportedWith(d, "new.txt");
    // Asked of the disc after the first burn, not fixed at kAppendAt: the new session must start
    // at exactly this block.
    const uint32_t used = UsedBlocks(d.ref);
    ClearLog(d);
    BurnWell({d}, second.get(), 512, used);
    const auto writes = Writes(LogOf(d));
    ASSERT_FALSE(writes.empty());
    EXPECT_GT(writes.front().first, 0u) << "behind the first session";
    EXPECT_EQ(writes.front().first, used);
    EXPECT_EQ(writes.back(), std::make_pair(0u, 32u));
    const std::string listing = Listing({"isoinfo", "-l", "-J", "-i", Disc(d, "rw").string()});
    EXPECT_NE(listing.find("old.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find("new.txt"), std::string::npos) << listing;
}

// False for an empty log, so a test that expects a command to be absent should also check that the
// burn wrote something.
bool Sent(const std::vector<LoggedCommand>& log, uint8_t opcode) {
    return std::any_of(log.begin(), log.end(),
                       [&](const LoggedCommand& c) { return c.Opcode() == opcode; });
}

// A DVD-RW formatted whole for restricted overwrite is written as a DVD+RW is, whether or not
// the burn would close the disc: from its start while it holds no file system (its one track
// spans the disc), then behind the blocks its file system uses; no track is reserved or closed.
TEST_F(AppendTest, WholeFormattedDvdRwIsWrittenInPlaceWhetherOrNotTheBurnCloses) {
    constexpr uint8_t kReserveTrack = 0x53;
    constexpr uint8_t kCloseTrackSession = 0x5B;
    for (const bool closeDisc : {false, true}) {
        SCOPED_TRACE(closeDisc ? "closing" : "not closing");
        const Drive d = FormattedDvdRw();
        TreePtr first = MakeTree("First", "old.txt");
        {
            Burn burn(kRouteToRecorders, kLayoutData);
            BP_SetCloseDisc(burn.ref, closeDisc);
            // UsedBlocks runs before the burn starts. It has to give 0 for a formatted disc
            // without a file system, although the track spans the disc; the first write at block 0
            // below depends on it.
            BurnTo({d}, first.get(), 512, UsedBlocks(d.ref), &burn);
            EXPECT_EQ(burn.shared->writers[0].errorCode, 0);
            EXPECT_EQ(burn.shared->writers[0].phase, kPhaseEnded);
        }
        const auto log = LogOf(d);
        EXPECT_FALSE(Sent(log, kReserveTrack));
        const auto writes = Writes(log);
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.front().first, 0u);

        TreePtr second = ImportedWith(d, "new.txt");
        const uint32_t used = UsedBlocks(d.ref);
        EXPECT_GT(used, 0u);
        EXPECT_EQ(used % 16, 0u) << "restricted overwrite takes whole ECC blocks";
        ClearLog(d);
        {
            Burn burn(kRouteToRecorders, kLayoutData);
            BP_SetCloseDisc(burn.ref, closeDisc);
            BurnTo({d}, second.get(), 512, used, &burn);
            EXPECT_EQ(burn.shared->writers[0].errorCode, 0);
        }
        const auto appended = LogOf(d);
        EXPECT_FALSE(Sent(appended, kReserveTrack));
        // The low three bits of byte 2 choose what the command closes, and 1 stands for a track.
        // Other forms of the command do not fail this check.
        EXPECT_FALSE(std::any_of(appended.begin(), appended.end(), [](const LoggedCommand& c) {
            return c.Opcode() == kCloseTrackSession && (c.cdb[2] & 0x07) == 1;
        })) << "no track to close";
        const auto second_writes = Writes(appended);
        ASSERT_FALSE(second_writes.empty());
        EXPECT_EQ(second_writes.front().first, used);
        EXPECT_EQ(second_writes.back(), std::make_pair(0u, 32u)) << "the disc's start rewritten";
        const std::string listing = Listing(
            {"isoinfo", "-l", "-J", "-i", Disc(d, closeDisc ? "closing" : "open").string()});
        EXPECT_NE(listing.find("old.txt"), std::string::npos) << listing;
        EXPECT_NE(listing.find("new.txt"), std::string::npos) << listing;
    }
}

// A session whose first write fails leaves an overwritable disc as it was: the result says
// nothing was written, on each kind.
TEST_F(AppendTest, AnAppendThatWritesNothingSaysSo) {
    for (const char* what : {"DVD+RW", "DVD-RAM", "DVD-RW in restricted overwrite"}) {
        SCOPED_TRACE(what);
        const std::string kind = what;
        const Drive d = kind == "DVD+RW"    ? DvdPlusRw()
                        : kind == "DVD-RAM" ? DvdRam()
                                            : FormattedDvdRw();
        TreePtr first = MakeTree("First", "old.txt");
        BurnWell({d}, first.get(), 512, 0);
        const uint32_t used = UsedBlocks(d.ref);
        const std::vector<char> before = Sectors(d, 0, used);
        // The append starts at block `used`, so its very first write fails and not one sector of
        // the session reaches the disc.
        Recorder()->InjectWriteError(used, sense::kWriteError);
        TreePtr second = ImportedWith(d, "new.txt");
        Burn burn(kRouteToRecorders, kLayoutData);
        BurnTo({d}, second.get(), 512, used, &burn);
        const BP_WriterRTInfo& w = burn.shared->writers[0];
        EXPECT_EQ(w.phase, kPhaseEndedWithError);
        EXPECT_EQ(w.sectorsWritten, 0u);
        // The disc still holds its first session, so it is reported as untouched; a disc with
        // nothing on it gets kBlank instead, as the next test shows.
        EXPECT_EQ(w.discEnd.kind, DiscEnd::kUntouched);
        EXPECT_EQ(BP_DiscEndSentence(w.discEnd),
                  "Nothing was written: the disc is as it was before the burn.");
        EXPECT_EQ(Sectors(d, 0, used), before);
        EXPECT_EQ(UsedBlocks(d.ref), used);
    }
}

// A blank DVD+RW is formatted as the burn begins; its first write failing, it holds nothing
// and is told it is still blank, never that it is closed or wants erasing, and the next burn
// writes it as it is.
TEST_F(AppendTest, ABlankDvdPlusRwWhoseFirstWriteFailsIsStillBlankAndBurntAgain) {
    // Unlike DvdPlusRw(), this leaves the medium unformatted, so formatting falls to the burn.
    // Braced initialisers run left to right, so id is read after DvdDrive has returned.
    const Drive d{DvdDrive(MakeBlankMedium(BlankKind::DvdPlusRw)), id};
    Recorder()->InjectWriteError(0, sense::kWriteError);
    TreePtr first = MakeTree("First", "old.txt");
    {
        Burn burn(kRouteToRecorders, kLayoutData);
        BurnTo({d}, first.get(), 512, 0, &burn);
        const BP_WriterRTInfo& w = burn.shared->writers[0];
        EXPECT_EQ(w.phase, kPhaseEndedWithError);
        EXPECT_EQ(w.sectorsWritten, 0u);
        EXPECT_EQ(w.discEnd.kind, DiscEnd::kBlank);
        EXPECT_EQ(BP_DiscEndSentence(w.discEnd), "The disc is still blank: it can be burnt again.");
    }
    EXPECT_EQ(UsedBlocks(d.ref), 0u);
    // The same disc takes the same layout again, with no erase in between. The layout still
    // belongs to the test after a failed burn.
    BurnWell({d}, first.get(), 512, 0);
    const std::string listing = Listing({"isoinfo", "-l", "-J", "-i", Disc(d, "again").string()});
    EXPECT_NE(listing.find("old.txt"), std::string::npos) << listing;
}

// A first session that claims less than it holds: a UDF bridge whose one partition, by its
// descriptor, ends at block 40. The disc's used blocks then put the next session in front of
// sector 256.
void WriteShortUdfBridge(deviceRef ref) {
    std::vector<uint8_t> start(kDiscStartBytes);
    const auto sector = [&](uint32_t n) { return start.data() + size_t{n} * kSectorBytes; };
    // Fills in the type in byte 0 and the five-character identifier in bytes 1 to 5; the rest of
    // the sector stays zero.
    const auto descriptor = [&](uint32_t n, uint8_t type, const char* id) {
        sector(n)[0] = type;
        std::memcpy(sector(n) + 1, id, 5);
    };
    descriptor(16, 1, "CD001");
    // The volume size of 40 blocks and, below it, the block size of 2048 are stored in the
    // big-endian halves of their fields alone.
    byteorder::StoreBE32(sector(16) + 84, 40);
    byteorder::StoreBE16(sector(16) + 130, 2048);
    descriptor(17, 255, "CD001");
    descriptor(18, 0, "BEA01");
    descriptor(19, 0, "NSR02");
    descriptor(20, 0, "TEA01");
    byteorder::StoreLE16(sector(24), 5);  // partition descriptor: blocks 0 to 39
    // The partition's start, in the four bytes before this length, stays zero, which makes it
    // blocks 0 to 39.
    byteorder::StoreLE32(sector(24) + 192, 40);
    std::vector<uint8_t> anchor(kSectorBytes);
    byteorder::StoreLE16(anchor.data(), 2);
    byteorder::StoreLE32(anchor.data() + 16, kSectorBytes);  // the sequence: sector 24 alone
    byteorder::StoreLE32(anchor.data() + 20, 24);
    ASSERT_EQ(MMC_WriteSectors(ref, 0, start.data(), kSectorBytes, 32, nullptr), kNone);
    ASSERT_EQ(MMC_WriteSectors(ref, 256, anchor.data(), kSectorBytes, 1, nullptr), kNone);
}

// Sector 256 then holds the new session's own data: the disc's anchor is not written over it.
TEST_F(AppendTest, UdfAnchorIsNotWrittenIntoTheAppendedSession) {
    const Drive d = DvdPlusRw();
    WriteShortUdfBridge(d.ref);
    const uint32_t used = UsedBlocks(d.ref);
    // The 40 blocks claimed are rounded up to whole ECC blocks of 16: 3 x 16 = 48.
    ASSERT_EQ(used, 48u);
    TreePtr second = MakeTree("Second", "new.bin", 300 * 1024);
    ClearLog(d);
    Burn burn(kRouteToRecorders, kLayoutData);
    // BurnTo and not BurnWell, because this burn is expected to end with an error.
    BurnTo({d}, second.get(), 16, used, &burn);
    const auto writes = Writes(LogOf(d));
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front().first, used);
    // Counts the writes that cover sector 256, not just those that start there: a write of 32
    // blocks at 240, for example, covers 240 to 271. A second one would be the anchor landing on
    // the session's data.
    EXPECT_EQ(std::count_if(writes.begin(), writes.end(),
                            [](auto w) { return w.first <= 256 && 256 < w.first + w.second; }),
              1)
        << "the session's own write alone";
    const BP_WriterRTInfo& w = burn.shared->writers[0];
    // With its anchor withheld, the new session cannot be reached from the disc's start, so the
    // burn reports a write failure instead of success.
    EXPECT_EQ(w.phase, kPhaseEndedWithError);
    EXPECT_EQ(w.errorCode, kRecorderWriteFailed);
}

// Restricted overwrite takes whole packets: the anchor goes out with the rest of its packet.
TEST_F(AppendTest, UdfAnchorOnRestrictedOverwriteIsWrittenWithItsPacket) {
    const Drive d = QuickFormattedDvdRw();
    TreePtr first = MakeTree("First", "old.bin");
    BurnWell({d}, first.get(), 16, 0);
    // 256 is 16 x 16, so a packet begins exactly at the anchor and runs to sector 271. Its other
    // 15 sectors are kept here to compare after the append.
    const std::vector<char> before = Sectors(d, 256, 16);
    TreePtr second = MakeTree("Second", "new.bin");
    const uint32_t used = UsedBlocks(d.ref);
    ClearLog(d);
    BurnWell({d}, second.get(), 16, used);
    const auto writes = Writes(LogOf(d));
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), std::make_pair(256u, 16u));
    const std::vector<char> after = Sectors(d, 256, 16);
    const auto* anchor = reinterpret_cast<const uint8_t*>(after.data());
    EXPECT_EQ(byteorder::LoadLE16(anchor), 2u);
    EXPECT_EQ(byteorder::LoadLE32(anchor + 12), 256u);
    // Means at or behind the session's first block. Were that block 0, the unsigned subtraction
    // would wrap to 0xFFFFFFFF and the check would fail, so an append at the disc's start cannot
    // pass.
    EXPECT_GT(byteorder::LoadLE32(anchor + 20), writes.front().first - 1) << "the new sequence";
    // The 15 sectors behind the anchor are sent again only to fill the packet and must come back
    // unchanged.
    EXPECT_TRUE(
        std::equal(after.begin() + kSectorBytes, after.end(), before.begin() + kSectorBytes));
}

}  // namespace
