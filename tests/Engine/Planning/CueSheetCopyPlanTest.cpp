// Bin/cue copies planned against a CD recorder, track at once and session at once: each is the
// sheet again (its tracks' starts, pre-gaps and index points in the session-at-once cue sheet,
// the data file's bytes in the written stream), or refused before anything is written with the
// code and the sheet's line that say why.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/Planning/CopyPlan.h"
#include "Engine/SessionAtOnce/CueSheetBuilders.h"
#include "tests/Engine/Planning/PlanningFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace engine_error;
using namespace platform::emulator;
using plantest::Burn;

constexpr uint32_t kRaw = 2352;

// Audio blocks of `seconds`, each block holding `tone` and its number (never silence).
std::string Sound(uint32_t blocks, char tone) {
    std::string bytes(size_t{blocks} * kRaw, tone);
    for (uint32_t b = 0; b < blocks; ++b)
        bytes[size_t{b} * kRaw + 1] = static_cast<char>(b & 0x7F);
    return bytes;
}

// A disc's bytes, made when a case runs: every start of the program registers the cases, and
// making and copying their megabytes then was most of each start's time.
using Bytes = std::string (*)();

struct Sheet {
    const char* name;
    std::string cue;
    Bytes bin;
    const char* binName = "disc.bin";
};

// Three audio tracks of 600, 600 and 450 blocks in the file; `second` and `third` are what
// stands before each one's INDEX 01 line.
std::string ThreeTracks(const std::string& second, const std::string& third,
                        const std::string& binName = "disc.bin") {
    return "FILE \"" + binName + "\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n" +
           "  TRACK 02 AUDIO\n" + second + "    INDEX 01 00:08:00\n  TRACK 03 AUDIO\n" + third +
           "    INDEX 01 00:16:00\n";
}

std::string ThreeTracksBin() {
    return Sound(600, 'a') + Sound(600, 'b') + Sound(450, 'c');
}
// The same with 150 blocks of silence in place of track 2's first 150.
std::string SilentPreGapBin() {
    return Sound(450, 'a') + std::string(150 * kRaw, '\0') + Sound(600, 'b') + Sound(450, 'c');
}
// The stream of a sheet whose POSTGAP and PREGAP add 105 blocks of silence after track 1.
std::string GapsOfSilenceStream() {
    return Sound(600, 'a') + std::string(105 * kRaw, '\0') + Sound(600, 'b') + Sound(450, 'c');
}

// What a plan is: the session-at-once cue sheet's index entries (track.index@position) and
// the bytes of its stream; or the refusal's code and the line it names.
struct Expected {
    int16_t code;
    std::string entries;  // session at once: "1.0@0 1.1@150 ..."
    std::string refusal;  // part of the logged reason
    Bytes streamBytes;    // session at once: the stream after the first track's pre-gap
};

struct Case {
    Sheet sheet;
    Expected tao;
    Expected sao;
    std::string codes = "";  // what the plan carries: "mcn N", "isrc T N" (see Codes)
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.sheet.name;
}

std::vector<Case> Cases() {
    const std::string soundGap = "    INDEX 00 00:06:00\n";
    const std::string ok;
    return {
        // What track at once cannot keep is written at once by a recorder that can.
        {{"pre_gap_with_sound", ThreeTracks(soundGap, ""), ThreeTracksBin},
         {kNone, "", ok, nullptr},
         {kNone, "1.0@0 1.1@150 2.0@600 2.1@750 3.1@1350 170.1@1800", ok, ThreeTracksBin}},
        {{"silent_pre_gap", ThreeTracks(soundGap, ""), SilentPreGapBin},
         {kNone, "", ok, nullptr},
         {kNone, "1.0@0 1.1@150 2.0@600 2.1@750 3.1@1350 170.1@1800", ok, SilentPreGapBin}},
        {{"no_pre_gap", ThreeTracks("", ""), ThreeTracksBin},
         {kNone, "", ok, nullptr},
         {kNone, "1.0@0 1.1@150 2.1@750 3.1@1350 170.1@1800", ok, ThreeTracksBin}},
        {{"file_of_another_name", ThreeTracks("", "", "Other Name.img"), ThreeTracksBin,
          "Other Name.img"},
         {kNone, "", ok, nullptr},
         {kNone, "1.0@0 1.1@150 2.1@750 3.1@1350 170.1@1800", ok, ThreeTracksBin}},
        {{"index_02", ThreeTracks("", "") + "    INDEX 02 00:18:00\n", ThreeTracksBin},
         {kNone, "", ok, nullptr},
         {kNone, "1.0@0 1.1@150 2.1@750 3.1@1350 3.2@1500 170.1@1800", ok, ThreeTracksBin}},
        {{"silence_of_pregap_and_postgap",
          "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nPOSTGAP 00:00:30\n"
          "TRACK 02 AUDIO\nPREGAP 00:01:00\nINDEX 01 00:08:00\nTRACK 03 AUDIO\n"
          "INDEX 01 00:16:00\n",
          ThreeTracksBin},
         {kNone, "", ok, nullptr},
         {kNone, "1.0@0 1.1@150 2.0@780 2.1@855 3.1@1455 170.1@1905", ok, GapsOfSilenceStream}},
        {{"missing_bin", ThreeTracks("", "", "gone.bin"), ThreeTracksBin},
         {kNothingToBurn, "", "gone.bin", nullptr},
         {kNothingToBurn, "", "gone.bin", nullptr}},
        {{"tracks_doubled",
          "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\n"
          "INDEX 01 00:08:00\n",
          ThreeTracksBin},
         {kNothingToBurn, "", "line 4:", nullptr},
         {kNothingToBurn, "", "line 4:", nullptr}},
        {{"pre_gap_past_a_table_of_contents",
          "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
          "PREGAP 15:00:00\nINDEX 01 00:08:00\n",
          ThreeTracksBin},
         {kCopyPreGapCannotFit, "", "line 5: \"PREGAP 15:00:00\"", nullptr},
         {kCopyPreGapCannotFit, "", "line 5: \"PREGAP 15:00:00\"", nullptr}},
        // The longest PREGAP a sheet can say passes any CD, before the first track too.
        {{"pre_gap_past_a_cd",
          "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
          "PREGAP 99:59:74\nINDEX 01 00:08:00\n",
          ThreeTracksBin},
         {kLayoutDoesNotFit, "", "the layout needs 451649 blocks", nullptr},
         {kLayoutDoesNotFit, "", "the layout needs 451649 blocks", nullptr}},
        {{"first_pre_gap_past_a_cd",
          "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nPREGAP 99:59:74\nINDEX 01 00:00:00\n"
          "TRACK 02 AUDIO\nINDEX 01 00:08:00\n",
          ThreeTracksBin},
         {kLayoutDoesNotFit, "", "the layout needs 451499 blocks", nullptr},
         {kLayoutDoesNotFit, "", "the layout needs 451499 blocks", nullptr}},
        // The disc's catalogue number and the tracks' ISRCs go on the copy in either mode.
        {{"catalogue_and_isrcs",
          "CATALOG 0123456789012\n" +
              ThreeTracks("    ISRC DEABC2600002\n", "    ISRC DEABC2600003\n"),
          ThreeTracksBin},
         {kNone, "", ok, nullptr},
         {kNone, "1.0@0 1.1@150 2.1@750 3.1@1350 170.1@1800", ok, ThreeTracksBin},
         "mcn 0123456789012 isrc 2 DEABC2600002 isrc 3 DEABC2600003"},
        // A first PREGAP longer than the disc's two seconds: every track lies a second later;
        // track at once a recorder cannot place it, so the copy is written at once.
        {{"first_pre_gap_beyond_two_seconds",
          "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nPREGAP 00:03:00\nINDEX 01 00:00:00\n"
          "TRACK 02 AUDIO\nINDEX 01 00:08:00\nTRACK 03 AUDIO\nINDEX 01 00:16:00\n",
          ThreeTracksBin},
         {kNone, "", ok, nullptr},
         {kNone, "1.0@0 1.1@225 2.1@825 3.1@1425 170.1@1875", ok, ThreeTracksBin}},
    };
}

// The index entries of a cue sheet, "track.index@position", lead-in and codes left out.
std::string Entries(const mySession& session) {
    std::string out;
    for (size_t at = 0; at + 8 <= session.cueSheetBytes; at += 8) {
        const uint8_t* e = &session.cueSheet[at];
        if ((e[0] & 0x0F) != 1 || e[1] == 0)
            continue;
        char entry[32];
        std::snprintf(entry, sizeof entry, "%s%u.%u@%u", out.empty() ? "" : " ", e[1], e[2],
                      e[5] * 4500u + e[6] * 75u + e[7]);
        out += entry;
    }
    return out;
}

// The codes a plan's session carries, as "mcn N isrc T N ...".
std::string Codes(const mySession& session) {
    std::string out = session.mcn.empty() ? "" : "mcn " + session.mcn;
    for (const myTrack& t : session.tracks)
        if (!t.isrc.empty())
            out += (out.empty() ? "isrc " : " isrc ") + std::to_string(t.number) + " " + t.isrc;
    return out;
}

// Every byte a producer delivers.
std::string Delivered(DPM_Base& producer) {
    std::string bytes;
    std::vector<uint8_t> buffer(32 * kRaw);
    for (uint32_t got = 1; got != 0;) {
        EXPECT_EQ(
            producer.NextBlocks(buffer.data(), static_cast<uint32_t>(buffer.size()), 32, &got), 0);
        bytes.append(reinterpret_cast<char*>(buffer.data()), size_t{got} * kRaw);
    }
    return bytes;
}

// The stream of a session written at once, after the first track's pre-gap.
std::string Stream(const mySession& session) {
    std::string out;
    for (size_t i = 1; i < session.producers->inOrder.size(); ++i)
        out += Delivered(*session.producers->inOrder[i]);
    return out;
}

// The blocks that are not silence, in order: what a copy track at once must keep whole.
std::string SoundOf(const std::string& bytes) {
    std::string sound;
    for (size_t at = 0; at + kRaw <= bytes.size(); at += kRaw)
        if (bytes.find_first_not_of('\0', at) < at + kRaw)
            sound.append(bytes, at, kRaw);
    return sound;
}

class CueSheetCopyPlan : public plantest::PlanningFixture,
                         public ::testing::WithParamInterface<Case> {
  protected:
    testsupport::TempDir dir;
};

TEST_P(CueSheetCopyPlan, IsTheSheetOrRefusedWithItsLine) {
    const Case& c = GetParam();
    const auto cue = dir.WriteFile("disc.cue", c.sheet.cue);
    if (c.sheet.name != std::string("missing_bin"))
        dir.WriteFile(c.sheet.binName, c.sheet.bin());
    for (const bool sao : {false, true}) {
        SCOPED_TRACE(sao ? "SAO" : "TAO");
        const Expected& want = sao ? c.sao : c.tao;
        Burn burn(kRouteImageFileToRecorders, kLayoutDeviceCopy);
        BP_SetSrcDevice(burn.ref, kImageFileDeviceRef);
        BP_SetSrcImageFilePath(burn.ref, cue.c_str(), kSourceBinCue, 0);
        BP_SetDstDevice(burn.ref, CdDrive(MakeBlankMedium(BlankKind::CdR)));
        BP_SetSAO(burn.ref, sao);
        std::string said;
        int16_t rc = 0;
        {
            const engine::ScopedDiagCapture capture(&said);
            rc = BP_PrepareBurn(burn.ref, nullptr, nullptr);
        }
        ASSERT_EQ(rc, want.code) << said;
        if (rc != kNone) {
            EXPECT_NE(said.find(want.refusal), std::string::npos) << said;
            EXPECT_TRUE(burn.Pack().sessions.empty());
            continue;
        }
        mySession& session = burn.Pack().sessions.at(0);
        EXPECT_EQ(Codes(session), c.codes);
        if (!sao) {
            // Track at once every block of sound stays: only silence makes room for gaps.
            std::string written;
            for (const myTrack& t : session.tracks)
                written += Delivered(*t.producer);
            EXPECT_TRUE(SoundOf(written) == SoundOf(c.sheet.bin())) << "sound was lost";
            continue;
        }
        ASSERT_EQ(PrepareCDCopyCueSheet(&session, false), 0);
        EXPECT_EQ(Entries(session), want.entries);
        EXPECT_TRUE(Stream(session) == want.streamBytes()) << "the stream differs from the bin";
    }
}

INSTANTIATE_TEST_SUITE_P(Sheets, CueSheetCopyPlan, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.sheet.name); });

}  // namespace
