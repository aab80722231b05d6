// The emulated recorder as a drive: identity, readiness, sense, hold, log and faults.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Base/Clock.h"
#include "EmulatorTestSupport.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Media/MediaFactories.h"

namespace platform::emulator {
namespace {

using drive::Direction;
using drive::HoldResult;
using drive::ResultKind;
using emulatortest::Send;
using emulatortest::SenseOf;

// SenseOf takes the sense key, additional code and qualifier, so one comparison checks all three.
// Key 2 is NOT READY and 3Ah is "medium not present". The two values below differ only in the
// qualifier, 1 or 2, so a test that mixes them up fails on the tray state alone.
constexpr uint32_t kNoMediumTrayClosed = SenseOf(2, 0x3A, 1);
constexpr uint32_t kNoMediumTrayOpen = SenseOf(2, 0x3A, 2);
// Key 6 is UNIT ATTENTION. It is a one-time report: the command that returns it also clears it.
constexpr uint32_t kMediumChanged = SenseOf(6, 0x28, 0);

class RecorderTest : public ::testing::Test {
  protected:
    // Declared before the channel because members are built in declaration order and the channel
    // is opened from the recorder.
    std::shared_ptr<EmulatedRecorder> recorder = EmulatedRecorder::Create(DvdRecorderModel());
    std::unique_ptr<drive::ScsiTransport> channel = recorder->Open();

    // For tests about something other than loading. Insert leaves a unit attention pending, and
    // without the extra TEST UNIT READY the test's own first command could answer 6/28/00 instead
    // of what it is meant to show. The answer is dropped on purpose.
    void InsertSettled(std::shared_ptr<Medium> medium) {
        recorder->Insert(std::move(medium));
        Send(*channel, {0x00});  // takes the unit attention
    }
};

TEST_F(RecorderTest, InquiryReportsIdentityPaddedAndCutToAllocation) {
    auto a = Send(*channel, {0x12, 0, 0, 0, 96, 0}, 96);
    ASSERT_TRUE(a.Good());
    ASSERT_EQ(a.data.size(), 96u);
    // Device type 05h is the one for CD and DVD drives. The fields that follow have fixed widths
    // of 8, 16 and 4 bytes, and the vendor and product strings here fill theirs exactly.
    EXPECT_EQ(a.data[0], 0x05);
    EXPECT_EQ(std::string(a.data.begin() + 8, a.data.begin() + 16), "QUILLMAR");
    EXPECT_EQ(std::string(a.data.begin() + 16, a.data.begin() + 32), "EMU DVD RECORDER");
    EXPECT_EQ(std::string(a.data.begin() + 32, a.data.begin() + 36), "1.00");

    // Two limits apply, the allocation length in the command block and the host's byte count, and
    // the smaller one wins: 36 against 96 here, then 96 against 20.
    EXPECT_EQ(Send(*channel, {0x12, 0, 0, 0, 36, 0}, 96).data.size(), 36u);  // allocation
    EXPECT_EQ(Send(*channel, {0x12, 0, 0, 0, 96, 0}, 20).data.size(), 20u);  // byte count
}

TEST_F(RecorderTest, NoMediumSenseTellsTrayState) {
    EXPECT_EQ(Send(*channel, {0x00}).Sense(), kNoMediumTrayClosed);
    recorder->OpenTray();
    EXPECT_EQ(Send(*channel, {0x00}).Sense(), kNoMediumTrayOpen);
    // REQUEST SENSE succeeds and carries the condition as data. In the fixed format (70h) the key
    // is in byte 2, the code in byte 12 and the qualifier in byte 13, so this is the same 2/3A/02
    // as above.
    auto sense = Send(*channel, {0x03, 0, 0, 0, 18, 0}, 18);
    ASSERT_TRUE(sense.Good());
    EXPECT_EQ(sense.data[0], 0x70);
    EXPECT_EQ(sense.data[2], 2);
    EXPECT_EQ(sense.data[12], 0x3A);
    EXPECT_EQ(sense.data[13], 2);
}

TEST_F(RecorderTest, FirstCommandAfterLoadReportsMediumChangedOnce) {
    recorder->Insert(MakeBlankMedium(BlankKind::CdR));
    EXPECT_TRUE(Send(*channel, {0x12, 0, 0, 0, 36, 0}, 36).Good());  // INQUIRY is not affected
    auto first = Send(*channel, {0x00});
    EXPECT_EQ(first.result.kind, ResultKind::CheckCondition);
    EXPECT_EQ(first.Sense(), kMediumChanged);
    EXPECT_TRUE(Send(*channel, {0x00}).Good());
}

// A load reports MEDIUM MAY HAVE CHANGED before the drive's BECOMING READY, and the
// commands that answer during a unit attention leave it pending.
TEST_F(RecorderTest, UnitAttentionGoesBeforeBecomingReady) {
    recorder->Insert(MakeBlankMedium(BlankKind::CdR));
    // Both conditions now wait together. The single not-ready answer must survive the three
    // commands that succeed and the one that reports the medium change, and be spent only by the
    // second TEST UNIT READY.
    recorder->InjectNotReady(1);  // spinning up
    EXPECT_TRUE(Send(*channel, {0x12, 0, 0, 0, 36, 0}, 36).Good());
    EXPECT_TRUE(Send(*channel, {0x46, 0, 0, 0, 0, 0, 0, 0, 8, 0}, 8).Good());
    EXPECT_TRUE(Send(*channel, {0x4A, 1, 0, 0, 0x10, 0, 0, 0, 8, 0}, 8).Good());
    EXPECT_EQ(Send(*channel, {0x00}).Sense(), kMediumChanged);
    EXPECT_EQ(Send(*channel, {0x00}).Sense(), SenseOf(2, 4, 1));
    EXPECT_TRUE(Send(*channel, {0x00}).Good());
}

TEST_F(RecorderTest, LoadByStartStopUnitRaisesUnitAttention) {
    InsertSettled(MakeBlankMedium(BlankKind::DvdPlusR));
    // In byte 4 of START STOP UNIT, bit 1 asks for the tray to move and bit 0 gives the direction:
    // 2 ejects, 3 loads.
    ASSERT_TRUE(Send(*channel, {0x1B, 0, 0, 0, 0x02, 0}).Good());  // eject
    EXPECT_EQ(Send(*channel, {0x00}).Sense(), kNoMediumTrayOpen);
    ASSERT_TRUE(Send(*channel, {0x1B, 0, 0, 0, 0x03, 0}).Good());  // load
    // The same disc goes back in without an Insert call, and it still counts as a medium change.
    EXPECT_EQ(Send(*channel, {0x00}).Sense(), kMediumChanged);
    EXPECT_TRUE(Send(*channel, {0x00}).Good());
}

TEST_F(RecorderTest, PreventedRemovalRefusesEject) {
    InsertSettled(MakeBlankMedium(BlankKind::CdR));
    // PREVENT ALLOW MEDIUM REMOVAL: 1 in byte 4 locks the tray, 0 unlocks it. The refused eject
    // must leave the disc where it is, so that the same eject succeeds after the unlock.
    ASSERT_TRUE(Send(*channel, {0x1E, 0, 0, 0, 1, 0}).Good());
    EXPECT_EQ(Send(*channel, {0x1B, 0, 0, 0, 0x02, 0}).Sense(), SenseOf(5, 0x53, 2));
    ASSERT_TRUE(Send(*channel, {0x1E, 0, 0, 0, 0, 0}).Good());
    EXPECT_TRUE(Send(*channel, {0x1B, 0, 0, 0, 0x02, 0}).Good());
}

TEST_F(RecorderTest, RefusesWhatARealDriveRefuses) {
    struct Case {
        const char* what;
        std::vector<uint8_t> cdb;
        uint32_t sense;
    };
    // Code 20h is an unknown opcode, 24h a bad field in the command block, 39h saved values not
    // supported. The saved-values row asks for EAh, which is C0h (page control 3, saved) plus page
    // 2Ah. In the last row, opcode 5Ah has 2 in its top three bits, the group of 10-byte commands,
    // but only 6 bytes are sent.
    const Case cases[] = {
        {"unknown opcode", {0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, SenseOf(5, 0x20, 0)},
        {"inquiry page not supported", {0x12, 1, 0x83, 0, 64, 0}, SenseOf(5, 0x24, 0)},
        {"descriptor-format sense", {0x03, 1, 0, 0, 18, 0}, SenseOf(5, 0x24, 0)},
        {"mode page absent", {0x5A, 0, 0x0F, 0, 0, 0, 0, 0, 64, 0}, SenseOf(5, 0x24, 0)},
        {"saved mode values", {0x5A, 0, 0xEA, 0, 0, 0, 0, 0, 64, 0}, SenseOf(5, 0x39, 0)},
        {"configuration request type 3", {0x46, 3, 0, 0, 0, 0, 0, 0, 64, 0}, SenseOf(5, 0x24, 0)},
        {"asynchronous event status", {0x4A, 0, 0, 0, 0x10, 0, 0, 0, 8, 0}, SenseOf(5, 0x24, 0)},
        {"command block shorter than its group", {0x5A, 0, 0x2A, 0, 0, 0}, SenseOf(5, 0x24, 0)},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> buffer(64);
        // The block length comes from the row itself, so the short block reaches the drive as
        // short as it is written.
        drive::CommandRequest r{c.cdb.data(),
                                static_cast<uint8_t>(c.cdb.size()),
                                Direction::FromDevice,
                                buffer.data(),
                                64,
                                0};
        auto result = channel->Execute(r);
        EXPECT_EQ(result.kind, ResultKind::CheckCondition) << c.what;
        EXPECT_EQ(SenseOf(result.senseKey, result.asc, result.ascq), c.sense) << c.what;
    }
}

TEST_F(RecorderTest, ZeroByteCountMovesNothingWhateverTheDirection) {
    for (auto dir : {Direction::FromDevice, Direction::ToDevice, Direction::None}) {
        // The command block still allows 96 bytes, yet a host count of zero gives Good with
        // nothing moved for all three directions. The mismatch below fails because there are bytes
        // to move.
        auto a = Send(*channel, {0x12, 0, 0, 0, 96, 0}, 0, dir);
        EXPECT_TRUE(a.Good());
        EXPECT_EQ(a.result.transferred, 0u);
    }
    // Data-in to a host that sends data out is a transport-level mismatch.
    EXPECT_EQ(Send(*channel, {0x12, 0, 0, 0, 96, 0}, 96, Direction::ToDevice).result.kind,
              ResultKind::TransportError);
}

TEST_F(RecorderTest, CommandLogKeepsBlockLengthDirectionAndByteCount) {
    Send(*channel, {0x12, 0, 0, 0, 36, 0}, 36);
    Send(*channel, {0x43, 2, 2, 0, 0, 0, 0, 0x08, 0, 0}, 2048);
    // An empty drive does not answer this one with Good, and its block is 12 bytes where the
    // opcode's group has 6. The log must still hold it, with the length that was sent.
    Send(*channel, {0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, Direction::None);
    auto log = recorder->CommandLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].cdb.size(), 6u);
    EXPECT_EQ(log[0].Opcode(), 0x12);
    EXPECT_EQ(log[0].transferLength, 36u);
    EXPECT_EQ(log[1].cdb.size(), 10u);
    // High byte of the allocation length: 0800h is the 2048 bytes asked for.
    EXPECT_EQ(log[1].cdb[7], 0x08);
    EXPECT_EQ(log[1].direction, Direction::FromDevice);
    EXPECT_EQ(log[2].cdb.size(), 12u);
    EXPECT_EQ(log[2].direction, Direction::None);
    recorder->ClearCommandLog();
    EXPECT_TRUE(recorder->CommandLog().empty());
}

TEST_F(RecorderTest, ExclusiveHoldBelongsToOneChannel) {
    // The hold is kept by the recorder and owned by a channel, so a second channel on the same
    // drive is enough to compete for it.
    auto other = recorder->Open();
    EXPECT_EQ(channel->TakeExclusive(), HoldResult::Taken);
    EXPECT_EQ(channel->TakeExclusive(), HoldResult::Taken);  // again: still ours
    EXPECT_TRUE(channel->HoldsExclusive());
    EXPECT_EQ(other->TakeExclusive(), HoldResult::HeldByOther);
    channel->ReleaseExclusive();
    EXPECT_FALSE(channel->HoldsExclusive());
    EXPECT_EQ(other->TakeExclusive(), HoldResult::Taken);
    other.reset();  // closing the channel gives the hold back
    EXPECT_FALSE(recorder->HeldExclusively());
}

TEST_F(RecorderTest, InjectedHoldFaults) {
    recorder->SetHeldByAnotherProgram(true);
    EXPECT_EQ(channel->TakeExclusive(), HoldResult::HeldByOther);
    recorder->SetHeldByAnotherProgram(false);
    // The count is used up one attempt at a time: two Busy answers, then the third attempt takes
    // the hold.
    recorder->InjectHoldBusy(2);
    EXPECT_EQ(channel->TakeExclusive(), HoldResult::Busy);
    EXPECT_EQ(channel->TakeExclusive(), HoldResult::Busy);
    EXPECT_EQ(channel->TakeExclusive(), HoldResult::Taken);
    channel->ReleaseExclusive();
    // With the largest count, repeated attempts must not wear the fault out, so a caller that
    // retries keeps meeting Busy.
    recorder->InjectHoldBusy(std::numeric_limits<uint32_t>::max());
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(channel->TakeExclusive(), HoldResult::Busy);
}

TEST_F(RecorderTest, InjectedCommandFaults) {
    InsertSettled(MakeBlankMedium(BlankKind::CdR));
    // The last two arguments are the number of failures and the opcode they apply to. INQUIRY must
    // neither fail nor use up the single failure meant for TEST UNIT READY.
    recorder->InjectCheckCondition(Sense{3, 0x0C, 0x00, {}, {}}, 1, 0x00);
    EXPECT_TRUE(Send(*channel, {0x12, 0, 0, 0, 36, 0}, 36).Good());  // other opcode unaffected
    EXPECT_EQ(Send(*channel, {0x00}).Sense(), SenseOf(3, 0x0C, 0));
    EXPECT_TRUE(Send(*channel, {0x00}).Good());

    // Each fault is spent before the next is armed, so every answer below has one possible cause.
    // These two are reported by result kind, not by sense data.
    recorder->InjectTransportFailure(1);
    EXPECT_EQ(Send(*channel, {0x00}).result.kind, ResultKind::TransportError);
    recorder->InjectTimeout(1);
    EXPECT_EQ(Send(*channel, {0x00}).result.kind, ResultKind::Timeout);
    recorder->InjectNotReady(2);
    EXPECT_EQ(Send(*channel, {0x00}).Sense(), SenseOf(2, 4, 1));
    EXPECT_EQ(Send(*channel, {0x00}).Sense(), SenseOf(2, 4, 1));
    EXPECT_TRUE(Send(*channel, {0x00}).Good());
}

TEST_F(RecorderTest, LongOperationAnswersNotReadyWithProgressUntilItEnds) {
    engine::ManualClock clock;
    // The manual clock has to be in place before the operation starts, so that its start and its
    // end are measured on the same clock.
    engine::ScopedClock scoped(clock);
    InsertSettled(MakeBlankMedium(BlankKind::CdRw));
    recorder->StartLongOperation(LongOperation::Operation, 10000);
    EXPECT_EQ(Send(*channel, {0x00}).Sense(), SenseOf(2, 4, 7));
    clock.Advance(5000);
    auto sense = Send(*channel, {0x03, 0, 0, 0, 18, 0}, 18);
    ASSERT_TRUE(sense.Good());
    EXPECT_EQ(sense.data[12], 0x04);
    EXPECT_EQ(sense.data[13], 0x07);
    // Bit 7 of byte 15 says that the progress in bytes 16 and 17 is valid. Progress counts in
    // 65536ths: 5000 of 10000 ms is half, 32768, or 8000h.
    EXPECT_EQ(sense.data[15], 0x80);
    EXPECT_EQ(sense.data[16] << 8 | sense.data[17], 0x8000);
    EXPECT_TRUE(Send(*channel, {0x12, 0, 0, 0, 36, 0}, 36).Good());
    // The elapsed time now equals the duration exactly, and that already counts as finished.
    clock.Advance(5000);
    EXPECT_TRUE(Send(*channel, {0x00}).Good());
}

TEST_F(RecorderTest, UnpluggedDriveFailsEveryChannel) {
    recorder->Unplug();
    EXPECT_EQ(Send(*channel, {0x00}).result.kind, ResultKind::TransportError);
    // A missing drive gives Failed, distinct from HeldByOther and Busy.
    EXPECT_EQ(channel->TakeExclusive(), HoldResult::Failed);
}

TEST_F(RecorderTest, EventStatusReportsMediaEventsOnce) {
    recorder->Insert(MakeBlankMedium(BlankKind::DvdMinusR));
    // Byte 1 asks for an immediate answer and byte 4 is a mask of event classes, 10h being media.
    // The unit attention from Insert is still pending and does not stop the answer.
    auto event = Send(*channel, {0x4A, 1, 0, 0, 0x10, 0, 0, 0, 8, 0}, 8);
    ASSERT_TRUE(event.Good());
    ASSERT_EQ(event.data.size(), 8u);
    EXPECT_EQ(event.data[2], 0x04);
    EXPECT_EQ(event.data[4], 0x02);  // new media
    EXPECT_EQ(event.data[5], 0x02);  // present, tray closed
    EXPECT_EQ(Send(*channel, {0x4A, 1, 0, 0, 0x10, 0, 0, 0, 8, 0}, 8).data[4], 0x00);
    auto none = Send(*channel, {0x4A, 1, 0, 0, 0x02, 0, 0, 0, 8, 0}, 8);
    // Mask 02h asks only for a class this drive does not offer, so just the 4-byte header comes
    // back, with the "no event available" bit, 80h, set.
    EXPECT_EQ(none.data.size(), 4u);
    EXPECT_EQ(none.data[2], 0x80);
    // The disc on an open tray is not present; the tray is open.
    recorder->OpenTray();
    auto out = Send(*channel, {0x4A, 1, 0, 0, 0x10, 0, 0, 0, 8, 0}, 8);
    ASSERT_TRUE(out.Good());
    EXPECT_EQ(out.data[4], 0x03);  // media removal
    EXPECT_EQ(out.data[5], 0x01);
}

// MODE SENSE page 2Ah as the device layer reads the buffer size: page after the header and
// block descriptors, buffer size at page offset 12.
TEST(RecorderCapabilities, CapabilitiesPageFullAndShort) {
    for (bool shortPage : {false, true}) {
        RecorderModel model = DvdRecorderModel();
        model.bufferSizeKB = 4096;
        model.shortCapabilitiesPage = shortPage;
        auto recorder = EmulatedRecorder::Create(model);
        auto channel = recorder->Open();
        auto a = Send(*channel, {0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 64, 0}, 64);
        ASSERT_TRUE(a.Good());
        // The mode header is 8 bytes, and its byte 7 is the low byte of the length of the block
        // descriptors that come before the page.
        const size_t page = 8 + a.data[7];
        ASSERT_GT(a.data.size(), page + 21);
        EXPECT_EQ(a.data[page] & 0x3F, 0x2A);
        EXPECT_EQ(a.data[page + 12] << 8 | a.data[page + 13], 4096);
        // The page length leaves out the page's first two bytes. The speed table starts at page
        // offset 32, so the fixed part counts 30 and each speed adds 4: two speeds would give 38.
        // The short form ends before the table, so the checks on it are skipped.
        EXPECT_EQ(a.data[page + 1], shortPage ? 24 : 30 + 4 * model.cdWriteSpeeds.size());
        EXPECT_EQ(a.data[page + 3] & 0x03, 0x03);  // writes CD-R and CD-RW
        if (!shortPage) {
            EXPECT_EQ(a.data[page + 30] << 8 | a.data[page + 31], model.cdWriteSpeeds.size());
            EXPECT_EQ(a.data[page + 34] << 8 | a.data[page + 35], model.cdWriteSpeeds[0].kBps);
        }
    }
}

// Page 2Ah bytes 5 and 7: the READ CD fields the drive delivers (CD-DA, accurate stream,
// R-W raw and corrected, C2 pointers) and CD-Text as R-W read in the lead-in. Neither ISRC
// nor media catalogue number is claimed.
TEST(RecorderCapabilities, CdReadBitsSitWhereMmcPutsThem) {
    for (bool cdText : {false, true}) {
        RecorderModel model = DvdRecorderModel();
        model.cdTextRead = cdText;
        emulatortest::TestDrive d(model);
        auto a = Send(*d.channel, {0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 64, 0}, 64);
        ASSERT_TRUE(a.Good());
        const size_t page = 8 + a.data[7];
        // With ISRC and UPC read from the Q sub-channel.
        EXPECT_EQ(a.data[page + 5], 0x7F) << cdText;
        // Only this bit follows the model's setting; byte 5 must be the same in both rounds.
        EXPECT_EQ(a.data[page + 7] & 0x20, cdText ? 0x20 : 0x00);
    }
}

// The morphing feature claims operational change events only when event status offers
// that class.
TEST(RecorderConfiguration, MorphingFeatureAgreesWithEventClasses) {
    emulatortest::TestDrive d;
    auto morphing = Send(*d.channel, {0x46, 2, 0x00, 0x02, 0, 0, 0, 0, 16, 0}, 16);
    ASSERT_TRUE(morphing.Good());
    // The answer is an 8-byte header, a 4-byte feature header and 4 bytes of feature data, so byte
    // 12 is the first data byte.
    ASSERT_EQ(morphing.data.size(), 16u);
    auto events = Send(*d.channel, {0x4A, 1, 0, 0, 0x10, 0, 0, 0, 8, 0}, 8);
    ASSERT_TRUE(events.Good());
    // Byte 3 of the event header lists the classes the drive supports, with bit 1 for operational
    // change. The test compares the two answers with each other, so both must change together.
    const bool operationalChangeClass = events.data[3] & 0x02;
    EXPECT_EQ((morphing.data[12] & 0x02) != 0, operationalChangeClass);
    EXPECT_EQ(morphing.data[12] & 0x01, 0);  // polled only
}

TEST(RecorderConfiguration, ProfilesAndCurrentFeatures) {
    auto recorder = EmulatedRecorder::Create(DvdRecorderModel());
    auto channel = recorder->Open();
    auto empty = Send(*channel, {0x46, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0, 0}, 1024);
    ASSERT_TRUE(empty.Good());
    EXPECT_EQ(empty.data[6] << 8 | empty.data[7], 0);  // no medium
    recorder->Insert(MakeBlankMedium(BlankKind::DvdPlusRw));
    auto a = Send(*channel, {0x46, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0, 0}, 1024);
    ASSERT_TRUE(a.Good());  // GET CONFIGURATION does not report the unit attention
    EXPECT_EQ(a.data[6] << 8 | a.data[7], 0x1A);
    // The length field does not count its own 4 bytes. The sum matches the received size because
    // 1024 bytes are enough for the whole answer.
    const uint32_t length = a.data[0] << 24 | a.data[1] << 16 | a.data[2] << 8 | a.data[3];
    EXPECT_EQ(length + 4, a.data.size());
    // Feature 0000h lists the profiles, the current one flagged.
    ASSERT_EQ(a.data[8] << 8 | a.data[9], 0x0000);
    // Each profile entry takes 4 bytes: a two-byte number, then flags with "current" in bit 0. The
    // first entry is at byte 12, after the 8-byte header and the 4-byte feature header.
    const size_t count = a.data[11] / 4;
    EXPECT_EQ(count, DvdRecorderModel().profiles.size());
    bool currentSeen = false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &a.data[12 + 4 * i];
        if ((p[0] << 8 | p[1]) == 0x1A)
            currentSeen = p[2] & 1;
        else
            EXPECT_EQ(p[2] & 1, 0);
    }
    EXPECT_TRUE(currentSeen);

    // Request type 2: only the DVD+RW feature, current.
    auto one = Send(*channel, {0x46, 2, 0x00, 0x2A, 0, 0, 0, 0, 64, 0, 0, 0}, 64);
    ASSERT_TRUE(one.Good());
    ASSERT_EQ(one.data.size(), 16u);
    EXPECT_EQ(one.data[8] << 8 | one.data[9], 0x2A);
    EXPECT_EQ(one.data[10] & 1, 1);

    // Request type 1 (current only) leaves out the CD features.
    auto current = Send(*channel, {0x46, 1, 0, 0, 0, 0, 0, 0x04, 0, 0, 0, 0}, 1024);
    // Steps from feature to feature by the 4-byte header plus the length in its last byte. The
    // bound makes sure a whole header is there before it is read.
    for (size_t at = 8; at + 4 <= current.data.size(); at += 4 + current.data[at + 3]) {
        EXPECT_EQ(current.data[at + 2] & 1, 1);
        EXPECT_NE(current.data[at] << 8 | current.data[at + 1], 0x002D);
    }
}

}  // namespace
}  // namespace platform::emulator

namespace platform::emulator {
namespace {

// Pages present by drive: write parameters only on a writer, the vendor link page only where
// the drive has it; all pages in page-code order; changeable values all zero.
TEST(RecorderModePages, PagesFollowTheDrive) {
    struct Case {
        RecorderModel model;
        std::vector<uint8_t> pages;  // codes of MODE SENSE page 3Fh
    };
    // A copy of the CD recorder with one switch turned on, so page 30h can be put down to that
    // switch.
    RecorderModel linked = CdRecorderModel();
    linked.vendorLinkPage = true;
    const Case cases[] = {
        {DvdRecorderModel(), {0x01, 0x05, 0x0D, 0x0E, 0x1A, 0x2A}},
        {linked, {0x01, 0x05, 0x0D, 0x0E, 0x1A, 0x2A, 0x30}},
        {DvdReaderModel(), {0x01, 0x0D, 0x0E, 0x1A, 0x2A}},
    };
    for (const auto& c : cases) {
        emulatortest::TestDrive d(c.model);
        auto all = Send(*d.channel, {0x5A, 0, 0x3F, 0, 0, 0, 0, 0x01, 0, 0}, 256);
        ASSERT_TRUE(all.Good());
        // The length field leaves out its own two bytes.
        EXPECT_EQ((all.data[0] << 8 | all.data[1]) + 2u, all.data.size());
        std::vector<uint8_t> codes;
        // The first page is expected right after the 8-byte header, and each step adds the two
        // bytes the page length leaves out. The mask removes the top two bits, which are not part
        // of the page code.
        for (size_t at = 8; at + 2 <= all.data.size(); at += all.data[at + 1] + 2u)
            codes.push_back(all.data[at] & 0x3F);
        // Comparing whole lists checks the order and the absence of extra pages too, such as page
        // 05h on the reader.
        EXPECT_EQ(codes, c.pages) << c.model.product;
        const bool hasLink = c.model.vendorLinkPage;
        auto link = Send(*d.channel, {0x5A, 0, 0x30, 0, 0, 0, 0, 0, 68, 0}, 68);
        EXPECT_EQ(link.Good(), hasLink);
        if (hasLink) {
            EXPECT_EQ(link.data[8], 0x30);
            EXPECT_EQ(link.data[10] & 1, 1);  // the drive has the switch
        }
        // 6Ah is 40h (page control 1, changeable values) plus page 2Ah. Bytes 8 and 9 still hold
        // the page code and length, so the check for zeros starts at byte 10.
        auto changeable = Send(*d.channel, {0x5A, 0, 0x6A, 0, 0, 0, 0, 0, 64, 0}, 64);
        ASSERT_TRUE(changeable.Good());
        EXPECT_EQ(changeable.data[8], 0x2A);
        for (size_t i = 10; i < changeable.data.size(); ++i)
            EXPECT_EQ(changeable.data[i], 0) << i;
    }
}

}  // namespace
}  // namespace platform::emulator
