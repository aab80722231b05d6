/*
 * Checks the plan for writing a session at once: the cue sheet sent ahead and the ordered stream
 * of block producers that has to match it. Small sessions are built from a few numbers, run
 * through the audio, data or copy builder, and compared byte for byte with sheets written as block
 * positions. The rule tying both outputs together is that the stream's blocks add up to the
 * lead-out position minus the session's start. Further tests cover catalogue numbers, ISRCs and
 * later index points. The last group runs the conversion of a whole burn handle, where the
 * destination decides whether a sheet is made at all.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/Burn/BurnHandle.h"
#include "Engine/DPMs/Tracks/DPM_Blank.h"
#include "Engine/SessionAtOnce/ConvertToSAO.h"
#include "Engine/SessionAtOnce/CueSheetBuilders.h"
#include "tests/support/AllocationFailure.h"

namespace {

// `data` and `length` are given in each case, and what is left out stays zero. Lengths, pre-gaps
// and starts are in blocks; the copy cases use `start` for the track's place on the source disc.
struct PlannedTrack {
    bool data;
    uint32_t length, preGap = 0, start = 0, blockSize = 0;  // 0: 2048 for data, else 2352
};

// Numbers the tracks from 1 and gives each one a blank producer of its own length, so that the
// stream can later be matched to the tracks. A pre-gap is narrowed to 16 bits, so planned values
// have to stay below 65536.
mySession Session(uint16_t number, uint16_t format, uint32_t start,
                  const std::vector<PlannedTrack>& tracks) {
    mySession s;
    s.number = number;
    s.format = format;
    s.startLBA = start;
    uint16_t n = 1;
    for (const auto& t : tracks) {
        myTrack track;
        track.number = n++;
        track.isData = t.data;
        track.mode = t.data ? kTrackMode1 : kTrackAudio;
        track.blockSize = t.blockSize != 0 ? t.blockSize : t.data ? 2048 : 2352;
        // A 2336-byte block is what marks an XA track in these plans. It replaces the Mode 1 set
        // above for data tracks.
        if (track.blockSize == 2336)
            track.mode = kTrackMode2Form1;
        track.length = t.length;
        track.preGap = static_cast<uint16_t>(t.preGap);
        track.startLBA = t.start;
        track.producer = std::make_unique<DPM_Blank>(track.blockSize, t.length);
        s.tracks.push_back(std::move(track));
    }
    return s;
}

// One cue sheet entry with its position as a block count.
struct Entry {
    // In these sheets `ctl` is 0x01 for audio and 0x41 for data. Track 0 is the lead-in and 0xAA
    // the lead-out. `form` is 0x00 for audio, 0x10 for Mode 1 and 0x20 for XA blocks; lead-in and
    // lead-out have values of their own.
    uint8_t ctl, track, index, form;
    uint32_t position;
};

// An entry takes eight bytes, the last three being minute, second and frame, with 75 frames to a
// second and 4500 to a minute. Position 1150 becomes 0, 15, 25, and 12979 becomes 2, 53, 4. The
// fifth byte is zero throughout.
std::vector<uint8_t> SheetOf(const std::vector<Entry>& entries) {
    std::vector<uint8_t> out;
    for (const auto& e : entries)
        out.insert(out.end(), {e.ctl, e.track, e.index, e.form, 0, uint8_t(e.position / 4500),
                               uint8_t(e.position % 4500 / 75), uint8_t(e.position % 75)});
    return out;
}

// The write stream: a track's producer as "T<n>", a gap as its block count.
std::vector<std::string> StreamOf(const mySession& s) {
    std::vector<std::string> out;
    for (DPM_Base* p : s.producers->inOrder) {
        // Starts out as a gap. Only when the pointer is the producer of one of the session's
        // tracks is the count replaced by the track's name, so a gap as long as a track is not
        // mistaken for it.
        std::string item = std::to_string(p->TotalBlocks());
        for (const auto& t : s.tracks)
            if (t.producer.get() == p)
                item = "T" + std::to_string(t.number);
        out.push_back(item);
    }
    return out;
}

enum class Builder { Audio, Data, Copy };

// Lets the tables below choose a builder by value. The return after the switch is reached only by
// a value outside the enumeration.
int Build(Builder builder, mySession& s, bool cdText) {
    switch (builder) {
        case Builder::Audio:
            return PrepareAudioCDCueSheet(&s, cdText);
        case Builder::Data:
            return PrepareDataCDCueSheet(&s, cdText);
        case Builder::Copy:
            return PrepareCDCopyCueSheet(&s, cdText);
    }
    return -1;
}

// Positions are absolute on the disc, while `blocks` counts from the session's start. In all cases
// index 1 of the first track comes 150 blocks after that start, and `stream` adds up to `blocks`.
TEST(CueSheetBuildersTest, SheetsAndStreamsOfEachKindOfSession) {
    const struct {
        const char* what;
        Builder builder;
        bool cdText;
        mySession (*session)();
        std::vector<Entry> sheet;
        std::vector<std::string> stream;
        uint32_t blocks;
    } cases[] = {
        {"two audio tracks with pre-gaps",
         Builder::Audio,
         false,
         [] {
             // Track 1 runs from 150 to 1150, where the pre-gap of track 2 begins with index 0.
             // Its index 1 follows at 1300, and 2000 blocks later the lead-out at 3300.
             return Session(1, 0, 0, {{false, 1000, 150}, {false, 2000, 150}});
         },
         {{0x01, 0, 0, 0x01, 0},
          {0x01, 1, 0, 0x00, 0},
          {0x01, 1, 1, 0x00, 150},
          {0x01, 2, 0, 0x00, 1150},
          {0x01, 2, 1, 0x00, 1300},
          {0x01, 0xAA, 1, 0x01, 3300}},
         {"150", "T1", "150", "T2"},
         3300},
        {"audio with CD-Text",
         Builder::Audio,
         true,
         [] {
             // CD-Text changes a single byte of the sheet, the form of the lead-in, from 0x01 to
             // 0x41. Neither positions nor stream move.
             return Session(1, 0, 0, {{false, 1000, 150}});
         },
         {{0x01, 0, 0, 0x41, 0},
          {0x01, 1, 0, 0x00, 0},
          {0x01, 1, 1, 0x00, 150},
          {0x01, 0xAA, 1, 0x01, 1150}},
         {"150", "T1"},
         1150},
        {"audio second session: no CD-Text lead-in",
         Builder::Audio,
         true,
         [] {
             // CD-Text is asked for but belongs to the first session only, so the lead-in keeps
             // 0x01. The positions start at 20000, yet the session counts just 1150 blocks.
             return Session(2, 0, 20000, {{false, 1000, 150}});
         },
         {{0x01, 0, 0, 0x01, 20000},
          {0x01, 1, 0, 0x00, 20000},
          {0x01, 1, 1, 0x00, 20150},
          {0x01, 0xAA, 1, 0x01, 21150}},
         {"150", "T1"},
         1150},
        {"a 200-block data track is padded",
         Builder::Data,
         false,
         [] {
             // The track is brought up to 300 blocks, and two more follow at the end of the
             // session: 100 + 2 = 102, and 150 + 200 + 102 = 452. The 400-block tracks below need
             // no filling and get only the two.
             return Session(1, 0, 0, {{true, 200}});
         },
         {{0x41, 0, 0, 0x14, 0},
          {0x41, 1, 0, 0x10, 0},
          {0x41, 1, 1, 0x10, 150},
          {0x41, 0xAA, 1, 0x14, 452}},
         {"150", "T1", "102"},
         452},
        {"mixed mode",
         Builder::Data,
         false,
         [] {
             // Going from data to audio adds 152 blocks after the data, ahead of the audio track's
             // own 150: 150 + 5000 + 152 = 5302 for index 0 and 5452 for index 1. The two closing
             // blocks follow although the last track is audio, so the lead-out is at 6454.
             return Session(1, 0, 0, {{true, 5000}, {false, 1000, 150}});
         },
         {{0x41, 0, 0, 0x14, 0},
          {0x41, 1, 0, 0x10, 0},
          {0x41, 1, 1, 0x10, 150},
          {0x01, 2, 0, 0x00, 5302},
          {0x01, 2, 1, 0x00, 5452},
          {0x01, 0xAA, 1, 0x01, 6454}},
         {"150", "T1", "152", "150", "T2", "2"},
         6454},
        {"mixed mode with CD-Text",
         Builder::Data,
         true,
         [] {
             // The same session as before, so only the lead-in's form may differ: 0x41 takes the
             // place of 0x14, while its control byte still says data.
             return Session(1, 0, 0, {{true, 5000}, {false, 1000, 150}});
         },
         {{0x41, 0, 0, 0x41, 0},
          {0x41, 1, 0, 0x10, 0},
          {0x41, 1, 1, 0x10, 150},
          {0x01, 2, 0, 0x00, 5302},
          {0x01, 2, 1, 0x00, 5452},
          {0x01, 0xAA, 1, 0x01, 6454}},
         {"150", "T1", "152", "150", "T2", "2"},
         6454},
        {"XA data session",
         Builder::Data,
         false,
         [] {
             return Session(2, 0x20, 11400, {{true, 400, 0, 0, 2336}});
         },
         {{0x41, 0, 0, 0x24, 11400},
          {0x41, 1, 0, 0x20, 11400},
          {0x41, 1, 1, 0x20, 11550},
          {0x41, 0xAA, 1, 0x24, 11952}},
         {"150", "T1", "2"},
         552},
        {"Mode 1 data in an XA session (CD-Extra without XA) comes as Mode 1",
         Builder::Data,
         false,
         [] {
             // The lead-in and lead-out take their form from the session (0x24), the track's
             // entries from the track itself (0x10). Deriving both from the session would announce
             // 2336-byte blocks where the producer delivers 2048.
             return Session(2, 0x20, 11400, {{true, 400}});
         },
         {{0x41, 0, 0, 0x24, 11400},
          {0x41, 1, 0, 0x10, 11400},
          {0x41, 1, 1, 0x10, 11550},
          {0x41, 0xAA, 1, 0x24, 11952}},
         {"150", "T1", "2"},
         552},
        {"Video CD: the first AV track reaches its start",
         Builder::Copy,
         false,
         [] {
             // Track 1 ends at 150 + 1000 = 1150, and two blocks close it before index 0 at 1152.
             // Track 2 starts at 1200 on the source, so its index 1 has to be at 1350, which
             // leaves 198 blocks to fill. Nothing is added after the last track.
             return Session(1, 0x20, 0, {{true, 1000, 0, 0, 2336}, {true, 500, 0, 1200, 2336}});
         },
         {{0x41, 0, 0, 0x24, 0},
          {0x41, 1, 0, 0x20, 0},
          {0x41, 1, 1, 0x20, 150},
          {0x41, 2, 0, 0x20, 1152},
          {0x41, 2, 1, 0x20, 1350},
          {0x41, 0xAA, 1, 0x24, 1850}},
         {"150", "T1", "2", "198", "T2"},
         1850},
        {"audio copy up to the session's end",
         Builder::Copy,
         true,
         [] {
             // The tracks end at 2000 but the session at 2100, so 100 blocks fill the rest and the
             // lead-out is at 150 + 2100 = 2250. Track 2 follows track 1 without a break and
             // therefore has no index 0.
             auto s = Session(1, 0, 0, {{false, 1000, 0, 0}, {false, 1000, 0, 1000}});
             s.endLBA = 2100;
             return s;
         },
         {{0x01, 0, 0, 0x41, 0},
          {0x01, 1, 0, 0x00, 0},
          {0x01, 1, 1, 0x00, 150},
          {0x01, 2, 1, 0x00, 1150},
          {0x01, 0xAA, 1, 0x01, 2250}},
         {"150", "T1", "T2", "100"},
         2250},
        {"audio copy whose pre-gap the track before holds: index 0 inside its blocks",
         Builder::Copy,
         false,
         [] {
             // The 75 pre-gap blocks are the last ones of track 1, already copied with it. Index 0
             // of track 2 therefore points back into them, 1150 - 75 = 1075, and the stream gets
             // no gap of its own; an added one would shift track 2 away from 1150.
             auto s = Session(1, 0, 0, {{false, 1000, 0, 0}, {false, 500, 75, 1000}});
             s.endLBA = 1500;
             return s;
         },
         {{0x01, 0, 0, 0x01, 0},
          {0x01, 1, 0, 0x00, 0},
          {0x01, 1, 1, 0x00, 150},
          {0x01, 2, 0, 0x00, 1075},
          {0x01, 2, 1, 0x00, 1150},
          {0x01, 0xAA, 1, 0x01, 1650}},
         {"150", "T1", "T2"},
         1650},
        // The source's pre-gap blocks with their sub-headers, not blank ones in their place.
        {"copied Video CD whose data track holds the AV track's pre-gap: index 0 inside it",
         Builder::Copy,
         false,
         [] {
             // Track 2 starts where track 1 ends, at 450, so the 150 pre-gap blocks lie in track
             // 1: index 1 is at 600 and index 0 at 450. Unlike in the Video CD case above, no
             // closing blocks are put between the tracks.
             auto s = Session(1, 0x20, 0, {{true, 450, 0, 0, 2336}, {true, 373, 150, 450, 2336}});
             s.endLBA = 823;
             return s;
         },
         {{0x41, 0, 0, 0x24, 0},
          {0x41, 1, 0, 0x20, 0},
          {0x41, 1, 1, 0x20, 150},
          {0x41, 2, 0, 0x20, 450},
          {0x41, 2, 1, 0x20, 600},
          {0x41, 0xAA, 1, 0x24, 973}},
         {"150", "T1", "T2"},
         973},
        {"copied Mode 1 track in a session the disc calls XA stays Mode 1",
         Builder::Copy,
         false,
         [] {
             // The track keeps 0x10 although lead-in and lead-out say 0x24. It fills the session
             // exactly, 12829 + 353 = 13182, so nothing follows it and the lead-out is at 13332.
             auto s = Session(2, 0x20, 12829, {{true, 353, 0, 12829}});
             s.endLBA = 13182;
             return s;
         },
         {{0x41, 0, 0, 0x24, 12829},
          {0x41, 1, 0, 0x10, 12829},
          {0x41, 1, 1, 0x10, 12979},
          {0x41, 0xAA, 1, 0x24, 13332}},
         {"150", "T1"},
         503},
    };
    for (const auto& c : cases) {
        mySession s = c.session();
        // A builder that fails ends the whole test here, as the sheet and the producers below
        // would have no meaning.
        ASSERT_EQ(Build(c.builder, s, c.cdText), 0) << c.what;
        EXPECT_EQ(s.cueSheet, SheetOf(c.sheet)) << c.what;
        EXPECT_EQ(s.cueSheetBytes, 8 * c.sheet.size()) << c.what;
        EXPECT_EQ(StreamOf(s), c.stream) << c.what;
        EXPECT_EQ(s.blocks, c.blocks) << c.what;
    }
}

// A copy's catalogue number opens its cue sheet; each ISRC comes just before its track's first
// position entry (index 0 where the track has a pre-gap, else index 1). Malformed codes stay out.
TEST(CueSheetBuilders, ACopyCarriesItsCatalogueNumberAndIsrcs) {
    // Track 2 ends at 2000 and track 3 starts at 2300, so only track 3 has a gap and with it an
    // index 0, two blocks after the end of track 2: 150 + 2000 + 2 = 2152. Its ISRC must come
    // before that entry, while the one for track 2 comes before index 1.
    mySession s = Session(1, 0, 0,
                          {{false, 1000, 0, 0},
                           {false, 1000, 0, 1000},
                           {false, 1000, 0, 2300},
                           {false, 500, 0, 3300}});
    s.mcn = "0123456789012";
    s.tracks[0].isrc = "DEABC2600001";
    s.tracks[1].isrc = "DEABC2600002";
    s.tracks[2].isrc = "DEABC2600003";
    // Seven characters instead of twelve: no ISRC entries may appear for track 4, and the plan
    // must still succeed.
    s.tracks[3].isrc = "DEABC26";
    ASSERT_EQ(PrepareCDCopyCueSheet(&s, false), 0);
    // Builds the two eight-byte entries that carry a code. A catalogue number has 13 digits, split
    // 7 and 6 after the leading byte. An ISRC has 12 characters, split 6 and 6, because the track
    // number takes the second byte.
    const auto codes = [](uint8_t adr, uint8_t track, const char* text) {
        std::vector<uint8_t> out;
        const bool isrc = adr == 0x03;
        const size_t half = isrc ? 6 : 7;
        for (int pair = 0; pair < 2; ++pair) {
            out.push_back(adr);
            if (isrc)
                out.push_back(track);
            const char* part = text + (pair == 0 ? 0 : half);
            const size_t n = pair == 0 || isrc ? half : 6;
            out.insert(out.end(), part, part + n);
            // Pads to the end of the current entry, 8 or 16 bytes. Only the second half of a
            // catalogue number is short: one byte and six digits make 7, so one zero is added.
            out.resize((pair + 1) * 8u, 0);
        }
        return out;
    };
    std::vector<uint8_t> want = codes(0x02, 0, "0123456789012");
    const auto append = [&](const std::vector<uint8_t>& more) {
        want.insert(want.end(), more.begin(), more.end());
    };
    append(SheetOf({{0x01, 0, 0, 0x01, 0}}));
    append(codes(0x03, 1, "DEABC2600001"));
    append(SheetOf({{0x01, 1, 0, 0x00, 0}, {0x01, 1, 1, 0x00, 150}}));
    append(codes(0x03, 2, "DEABC2600002"));
    append(SheetOf({{0x01, 2, 1, 0x00, 1150}}));
    append(codes(0x03, 3, "DEABC2600003"));
    append(SheetOf({{0x01, 3, 0, 0x00, 2152},
                    {0x01, 3, 1, 0x00, 2450},
                    {0x01, 4, 1, 0x00, 3450},
                    {0x01, 0xAA, 1, 0x01, 3950}}));
    EXPECT_EQ(s.cueSheet, want);
    EXPECT_EQ(s.cueSheetBytes, want.size());
}

// Index points after the first follow a track's index 1 inside its blocks, whichever builder
// writes the session; a point out of order, at index 1 or beyond the track stays out.
TEST(CueSheetBuilders, LaterIndexPointsFollowIndexOneInsideTheTrack) {
    const struct {
        const char* what;
        Builder builder;
        mySession (*session)();
        std::vector<Entry> sheet;
    } cases[] = {
        {"audio",
         Builder::Audio,
         [] {
             auto s = Session(1, 0, 0, {{false, 1000, 150}, {false, 2000, 150}});
             // Later index points count from the track's index 1 and are numbered from 2: 150 +
             // 160 = 310 and 150 + 400 = 550.
             s.tracks[0].laterIndexes = {160, 400};
             // Only 500 survives, as index 2 at 1300 + 500 = 1800. 0 is index 1 itself, 300 comes
             // after a higher point, and 2000 equals the track's length and so lies just past its
             // last block. Points left out use up no index number.
             s.tracks[1].laterIndexes = {0, 500, 300, 2000};
             return s;
         },
         {{0x01, 0, 0, 0x01, 0},
          {0x01, 1, 0, 0x00, 0},
          {0x01, 1, 1, 0x00, 150},
          {0x01, 1, 2, 0x00, 310},
          {0x01, 1, 3, 0x00, 550},
          {0x01, 2, 0, 0x00, 1150},
          {0x01, 2, 1, 0x00, 1300},
          {0x01, 2, 2, 0x00, 1800},
          {0x01, 0xAA, 1, 0x01, 3300}}},
        {"data first, then audio",
         Builder::Data,
         [] {
             // The points move with their tracks: 150 + 10 = 160 in the data track, and 1452 + 75
             // = 1527 after the 152 blocks and the pre-gap. They take the form of their track and
             // add no blocks to the session.
             auto s = Session(1, 0, 0, {{true, 1000}, {false, 500, 150}});
             s.tracks[0].laterIndexes = {10};
             s.tracks[1].laterIndexes = {75};
             return s;
         },
         {{0x41, 0, 0, 0x14, 0},
          {0x41, 1, 0, 0x10, 0},
          {0x41, 1, 1, 0x10, 150},
          {0x41, 1, 2, 0x10, 160},
          {0x01, 2, 0, 0x00, 1302},
          {0x01, 2, 1, 0x00, 1452},
          {0x01, 2, 2, 0x00, 1527},
          {0x01, 0xAA, 1, 0x01, 1954}}},
        {"copy: cdrdao's INDEX 00:02:10",
         Builder::Copy,
         [] {
             // Two seconds and ten frames are 2 * 75 + 10 = 160 blocks from the track's start, so
             // index 2 is at 1150 + 160 = 1310.
             auto s = Session(1, 0, 0, {{false, 1000, 0, 0}, {false, 1000, 0, 1000}});
             s.endLBA = 2000;
             s.tracks[1].laterIndexes = {160};
             return s;
         },
         {{0x01, 0, 0, 0x01, 0},
          {0x01, 1, 0, 0x00, 0},
          {0x01, 1, 1, 0x00, 150},
          {0x01, 2, 1, 0x00, 1150},
          {0x01, 2, 2, 0x00, 1310},
          {0x01, 0xAA, 1, 0x01, 2150}}},
    };
    for (const auto& c : cases) {
        mySession s = c.session();
        ASSERT_EQ(Build(c.builder, s, false), 0) << c.what;
        EXPECT_EQ(s.cueSheet, SheetOf(c.sheet)) << c.what;
    }
}

// Holds a burn handle with one audio session, raw CD-Text and session-at-once writing switched on.
// The destination is left open, so each test can choose a recorder or an image file before
// converting.
class ConvertToSAOTest : public ::testing::Test {
  protected:
    ConvertToSAOTest() {
        // The burn type carries the route in its upper byte and the layout in the lower one. The
        // image file test later replaces both together.
        ref = BP_Create(kRouteToRecorders << 8 | kLayoutAudio, &shared, 1);
        pack = getValidBP_Pack(ref);
        pack->sessions.push_back(Session(1, 0, 0, {{false, 1000, 150}}));
        pack->cdTextRaw.assign(96, 1);
        pack->bEncodeCDText = true;
        pack->bSAO = true;
    }
    ~ConvertToSAOTest() override { BP_Delete(ref); }
    // The list is allocated with malloc and handed over to the pack, which owns it from then on.
    // `dstCount` has to agree with its single entry.
    void Destination(deviceRef dst) {
        auto* list = static_cast<deviceRef*>(std::malloc(sizeof(deviceRef)));
        list[0] = dst;
        pack->dstDriveList.reset(list);
        pack->dstCount = 1;
    }

    BP_RuntimeSharedData* shared = nullptr;
    BPRef ref = 0;
    myBP_Pack* pack = nullptr;
};

TEST_F(ConvertToSAOTest, RecorderGetsTheCdTextLeadIn) {
    Destination(5);
    EXPECT_EQ(convertToSAO(pack), 0);
    // Four entries of eight bytes: lead-in, index 0, index 1 and lead-out. The size is asserted
    // first because the next line reads byte 3, the lead-in's form, which is 0x41 only with
    // CD-Text.
    ASSERT_EQ(pack->sessions[0].cueSheetBytes, 32u);
    EXPECT_EQ(pack->sessions[0].cueSheet[3], 0x41);
}

// The fixture asks for session-at-once writing with CD-Text, and the image destination overrides
// that: the conversion succeeds, clears `bSAO` and selects writing by track instead.
TEST_F(ConvertToSAOTest, ImageFileGetsNoCueSheetAtAll) {
    pack->burnType = kRouteToImageFile << 8 | kLayoutAudio;
    pack->dstImagePath = "/tmp/never-written.qrz";
    Destination(kImageFileDeviceRef);
    EXPECT_EQ(convertToSAO(pack), 0);
    EXPECT_TRUE(pack->sessions[0].cueSheet.empty());
    EXPECT_FALSE(pack->bSAO);
    EXPECT_TRUE(pack->bWriteImageByTrack);
}

TEST_F(ConvertToSAOTest, SheetWithoutMemoryFailsThePlan) {
    Destination(5);
    // Silences the diagnostics expected from the failure while this object lives.
    engine::ScopedDiagSink quiet{nullptr};
    int16_t rc = 0;
    {
        // Only the conversion runs while allocations are made to fail. `rc` is declared outside,
        // so that the checks, which may allocate themselves, come after the scope has ended.
        testsupport::ScopedAllocationFailure fail(1);
        rc = convertToSAO(pack);
    }
    EXPECT_EQ(rc, engine_error::kNoMemory);
    // A failed plan must not leave a partly filled stream behind that a later step could take for
    // a complete one.
    EXPECT_TRUE(pack->sessions[0].producers->inOrder.empty());
}

TEST_F(ConvertToSAOTest, NoHandleIsRefused) {
    // A null handle gives -1 and not a crash, in contrast to the 0 that marks success.
    EXPECT_EQ(convertToSAO(nullptr), -1);
}

}  // namespace
