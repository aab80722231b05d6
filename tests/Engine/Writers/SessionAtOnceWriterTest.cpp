/*
 * Runs the writer in session-at-once mode, where a cue sheet describes the whole session before
 * any block is sent. A test builds a mySession, has a cue sheet builder prepare it, passes the
 * sheet to Session, then streams the producers and looks at the addresses of the logged WRITEs.
 * That order matters: Session takes the sheet the builder made, and StreamSession walks the
 * session's producer list. The handle comes from Open with the AtOnce options.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/CDText/CDTextDrive.h"
#include "Engine/CDText/CDTextPacks.h"
#include "Engine/DPMs/Tracks/DPM_Blank.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/SessionAtOnce/CueSheetBuilders.h"
#include "Platform/Emulator/Media/CdText.h"
#include "tests/Engine/Writers/WriterFixture.h"

namespace {

using namespace platform::emulator;
using writertest::Options;

// Builds a session of one blank track. A start of 0 makes it session 1, any other start session 2,
// and the track takes the same number. Audio gets 2352-byte blocks and a pregap of 150, data
// 2048-byte Mode 1 blocks and no pregap.
mySession OneTrackSession(bool data, uint32_t start, uint32_t length) {
    mySession s;
    s.number = start == 0 ? 1 : 2;
    s.startLBA = start;
    myTrack t;
    t.number = static_cast<uint16_t>(s.number);
    t.isData = data;
    t.mode = data ? kTrackMode1 : kTrackAudio;
    t.blockSize = data ? 2048 : 2352;
    t.preGap = data ? 0 : 150;
    t.length = length;
    t.producer = std::make_unique<DPM_Blank>(t.blockSize, length);
    t.producer->PrepareAll(nullptr, nullptr, nullptr);
    s.tracks.push_back(std::move(t));
    return s;
}

class SessionAtOnceWriterTest : public writertest::WriterFixture {
  protected:
    Options AtOnce() {
        Options o;
        o.trackAtOnce = false;
        return o;
    }
    // Sends the producers in list order and stops at the first nonzero code, which it returns.
    // This function does not fill the list, so call it after the cue sheet has been prepared.
    int16_t StreamSession(myBurnEng_Pack* h, mySession& s) {
        for (DPM_Base* p : s.producers->inOrder)
            if (int16_t rc = Stream(h, *p))
                return rc;
        return 0;
    }
};

TEST_F(SessionAtOnceWriterTest, FirstSessionStartsWritingAtMinus150) {
    const deviceRef ref = CdDrive(MakeBlankMedium(BlankKind::CdR));
    mySession s = OneTrackSession(false, 0, 600);
    ASSERT_EQ(PrepareAudioCDCueSheet(&s, false), 0);
    myBurnEng_Pack* h = Open(ref, AtOnce());
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(Session(h, 0, kTrackAudio, 0, s.cueSheet), 0);
    // The low four bits of byte 2 are the write type: 2 is session at once, 1 track at once.
    EXPECT_EQ(Page05(ref)[2] & 0x0F, 2);
    Recorder()->ClearCommandLog();
    ASSERT_EQ(StreamSession(h, s), 0);
    ASSERT_FALSE(Writes().empty());
    EXPECT_EQ(Writes()[0].lba, -150);
    EXPECT_EQ(CDWriterEx_CloseSession(h), 0);  // the drive closed it with the last block
    EXPECT_EQ(CDWriterEx_CloseCD(h, 0), 0);
    EXPECT_EQ(Recorder()->CurrentMedium()->tracks.size(), 1u);
}

TEST_F(SessionAtOnceWriterTest, SecondSessionStarts150BeforeItsStart) {
    const uint32_t n = 3000;
    const deviceRef ref = CdDrive(testsupport::RecordedCd(1, n));
    // With n = 3000 the session starts at 14400, so its first WRITE is expected at 14250. The same
    // start has to go to Session below.
    mySession s = OneTrackSession(true, 11'400 + n, 400);
    ASSERT_EQ(PrepareDataCDCueSheet(&s, false), 0);
    Options o = AtOnce();
    o.sessions = 2;
    myBurnEng_Pack* h = Open(ref, o);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(Session(h, 0, kTrackMode1, 11'400 + n, s.cueSheet), 0);
    Recorder()->ClearCommandLog();
    ASSERT_EQ(StreamSession(h, s), 0);
    ASSERT_FALSE(Writes().empty());
    EXPECT_EQ(Writes()[0].lba, static_cast<int32_t>(11'250 + n));
    CDWriterEx_CloseCD(h, 0);
}

TEST_F(SessionAtOnceWriterTest, CueSheetIsRequiredAndItsRefusalReported) {
    const deviceRef ref = CdDrive(MakeBlankMedium(BlankKind::CdR));
    myBurnEng_Pack* h = Open(ref, AtOnce());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Session(h, 0, kTrackAudio, 0), -1001);
    // Fails just the next SEND CUE SHEET (0x5D). A missing sheet gives -1001, while a sheet the
    // drive refuses gives -1191 and leaves the drive's sense in the handle.
    Recorder()->InjectCheckCondition(Sense{5, 0x26, 0x00, {}, {}}, 1, 0x5D);
    mySession s = OneTrackSession(false, 0, 600);
    ASSERT_EQ(PrepareAudioCDCueSheet(&s, false), 0);
    EXPECT_EQ(Session(h, 0, kTrackAudio, 0, s.cueSheet), -1191);
    MMC_SenseData sense;
    EXPECT_EQ(CDWriterEx_GetCurrentSense(h, &sense), 0);
    EXPECT_EQ(sense, (MMC_SenseData{5, 0x26, 0x00}));
    CDWriterEx_CloseCD(h, 0);
}

TEST_F(SessionAtOnceWriterTest, CdTextLeadInIsWrittenFromTheAtipLeadIn) {
    auto blank = MakeBlankMedium(BlankKind::CdR);
    blank->atip->leadInStart[1] = 27;
    blank->atip->leadInStart[2] = 0;
    const deviceRef ref = CdDrive(blank);
    FS_List tracks;
    tracks.Append(new FS_Node("t", nullptr, false));
    const auto raw = CreateCDTextData(9, &tracks, "Songs", "", "", "", "", 0);
    tracks.Clear(true);
    auto leadIn = generateCDTextDPM(ref, raw.data(), raw.size());
    ASSERT_NE(leadIn, nullptr);
    // 11475 blocks are 153 seconds at 75 blocks each, the distance from a lead-in start of
    // 97:27:00 to 100:00:00.
    ASSERT_EQ(leadIn->TotalBlocks(), 11'475u);
    mySession s = OneTrackSession(false, 0, 600);
    ASSERT_EQ(PrepareAudioCDCueSheet(&s, true), 0);
    myBurnEng_Pack* h = Open(ref, AtOnce());
    ASSERT_NE(h, nullptr);
    // The negative start is passed as an unsigned value and wraps; the writer must still treat it
    // as -11475, as the first WRITE at -11475 - 150 = -11625 shows.
    ASSERT_EQ(Session(h, 0, kTrackAudio, static_cast<uint32_t>(-11'475), s.cueSheet), 0);
    Recorder()->ClearCommandLog();
    // The lead-in goes first: its 11475 blocks run from -11625 up to -150, which is where the
    // session's own blocks begin.
    ASSERT_EQ(Stream(h, *leadIn), 0);
    ASSERT_EQ(StreamSession(h, s), 0);
    const auto writes = Writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes[0].lba, -11'625);
    EXPECT_EQ(writes[0].bytes, writes[0].blocks * 96u);
    EXPECT_EQ(CDWriterEx_CloseSession(h), 0);
    CDWriterEx_CloseCD(h, 0);
    namespace emu = platform::emulator::cdtext;
    const auto titles = emu::Texts(Recorder()->CurrentMedium()->cdText, emu::kTitle);
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles[0], "Songs");
}

}  // namespace
