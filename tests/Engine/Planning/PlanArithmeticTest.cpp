// The numbers a plan gives: cache wish, sizes, pre-gaps and the placement for image files,
// over plans made by hand.

#include <gtest/gtest.h>

#include <vector>

#include "Engine/Planning/Estimates.h"
#include "Engine/Planning/Planner.h"
#include "PlanningFixture.h"

namespace {

using plantest::Burn;

// Checks the planner's arithmetic on packs filled by hand, with no planning run. A case lists its
// tracks as T values, AddSession makes them a session of the burn's pack, and the function under
// test reads that pack or rewrites it in place. Layout, destination, image kind and the at-once
// flag can change a result, so they belong to a case's setup.
struct T {
    uint32_t length;
    uint16_t blockSize;
    uint8_t isData;
    uint16_t preGap;
};

// Totals the track lengths into the session's blocks without pre-gaps or run-outs, and leaves
// track numbers and starts unset. pack.bSAO goes into appendNewSession, so set it before calling
// this.
void AddSession(myBP_Pack& pack, const std::vector<T>& tracks, uint32_t start = 0) {
    // A failed ASSERT returns from this helper only; the calling test goes on without the session.
    ASSERT_EQ(appendNewSession(&pack.sessions, pack.bSAO, 0), 1);
    mySession& session = pack.sessions.back();
    session.startLBA = start;
    for (const T& t : tracks) {
        myTrack track;
        track.length = t.length;
        track.blockSize = t.blockSize;
        track.isData = t.isData;
        track.preGap = t.preGap;
        session.blocks += t.length;
        session.tracks.push_back(std::move(track));
    }
}

class PlanArithmeticTest : public plantest::PlanningFixture {};

// The largest piece is a track, or the whole session when written at once. Tracks of 1000 and 3000
// blocks of 2048 bytes give 3000 * 2 = 6000 KB or 4000 * 2 = 8000 KB. For audio, 1000 * 2352 /
// 1024 = 2296.9 is cut to 2296. The 600000 KB track is held at 81920 KB instead.
TEST_F(PlanArithmeticTest, CacheWishIsTrimmedToTheLargestPiece) {
    const struct {
        const char* what;
        bool sao;
        std::vector<T> tracks;
        uint32_t wish, trimmed;
    } cases[] = {
        {"largest track above the limit", false, {{300000, 2048, 1, 0}}, 100000, 81920},
        {"small track", false, {{1000, 2048, 1, 0}, {3000, 2048, 1, 0}}, 100000, 6000},
        {"small session at once", true, {{1000, 2048, 1, 0}, {3000, 2048, 1, 0}}, 100000, 8000},
        {"audio blocks of 2352 bytes", false, {{1000, 2352, 0, 0}}, 100000, 2296},
        {"a smaller wish stays", false, {{300000, 2048, 1, 0}}, 20000, 20000},
    };
    for (const auto& c : cases) {
        Burn burn(kRouteToRecorders, kLayoutData);
        burn.Pack().bSAO = c.sao;
        AddSession(burn.Pack(), c.tracks);
        burn.shared->cacheSizeKB = c.wish;
        EXPECT_EQ(calculateCacheSize(&burn.Pack()), 1) << c.what;
        EXPECT_EQ(burn.shared->cacheSizeKB, c.trimmed) << c.what;
    }
    // Without a session there is no piece to measure: the call returns 0 and must leave the wish
    // alone.
    Burn empty(kRouteToRecorders, kLayoutData);
    empty.shared->cacheSizeKB = 5000;
    EXPECT_EQ(calculateCacheSize(&empty.Pack()), 0);
    EXPECT_EQ(empty.shared->cacheSizeKB, 5000u);
}

TEST_F(PlanArithmeticTest, ImageBytesCountHeaderTracksAndCdText) {
    Burn burn(kRouteToImageFile, kLayoutMixedMode);
    BP_SetDstDevice(burn.ref, kImageFileDeviceRef);
    AddSession(burn.Pack(), {{5000, 2336, 1, 0}, {3000, 2352, 0, 150}});
    burn.Pack().cdTextRaw.assign(96 * 3, 0);
    // The image kind is still the handle's default, which gets the 93774-byte header. Each track
    // adds its length times its own block size; the second track's pre-gap of 150 blocks adds
    // nothing.
    EXPECT_EQ(imageBytesNeeded(&burn.Pack()), 93774u + 5000u * 2336 + 3000u * 2352 + 288);
    burn.Pack().dstImageKind = 2;  // a plain ISO image has no header
    EXPECT_EQ(imageBytesNeeded(&burn.Pack()), 5000u * 2336 + 3000u * 2352 + 288);
    burn.Pack().dstImageKind = 1;
    EXPECT_EQ(deviceBlocksNeeded(&burn.Pack()), 0u) << "an image file takes no device blocks";

    // With a drive as destination the header drops out whatever the image kind, which is no longer
    // 2 here.
    BP_SetDstDevice(burn.ref, 7);
    EXPECT_EQ(imageBytesNeeded(&burn.Pack()), 5000u * 2336 + 3000u * 2352 + 288);

    Burn empty(kRouteToImageFile, kLayoutData);
    BP_SetDstDevice(empty.ref, kImageFileDeviceRef);
    EXPECT_EQ(imageBytesNeeded(&empty.Pack()), 0u);
}

// Each counted track costs its length plus 2 run-out blocks. The audio case comes to 3500 + 6 +
// 525 = 4031. CD-Extra takes 3154 for the audio session, 11400 up to the next one and 4002 for the
// data, 18556 in all.
TEST_F(PlanArithmeticTest, DeviceBlocksCountRunOutsAndPreGaps) {
    const struct {
        const char* what;
        uint32_t layout;
        std::vector<std::vector<T>> sessions;
        uint32_t blocks;
    } cases[] = {
        {"audio: every pre-gap but the first",
         kLayoutAudio,
         {{{1000, 2352, 0, 150}, {2000, 2352, 0, 150}, {500, 2352, 0, 375}}},
         1000 + 2000 + 500 + 3 * 2 + 150 + 375},
        {"CD-Extra: the second session after 11400",
         kLayoutCDExtra,
         {{{1000, 2352, 0, 150}, {2000, 2352, 0, 150}}, {{4000, 2048, 1, 0}}},
         1000 + 2000 + 2 * 2 + 150 + 11400 + 4000 + 2},
        {"a later session of anything else is not counted",
         kLayoutData,
         {{{1000, 2048, 1, 0}}, {{4000, 2048, 1, 0}}},
         1000 + 2},
    };
    for (const auto& c : cases) {
        Burn burn(kRouteToRecorders, c.layout);
        BP_SetDstDevice(burn.ref, 7);
        for (const auto& s : c.sessions)
            AddSession(burn.Pack(), s);
        EXPECT_EQ(deviceBlocksNeeded(&burn.Pack()), c.blocks) << c.what;
    }
    // The last session's start already covers what lies before it, so the first session's 1000
    // blocks are not added: 20000 + 4000 + 2 = 24002.
    Burn copy(kRouteDriveToRecorders, kLayoutDeviceCopy);
    BP_SetDstDevice(copy.ref, 7);
    AddSession(copy.Pack(), {{1000, 2048, 1, 0}});
    AddSession(copy.Pack(), {{4000, 2048, 1, 0}}, 20000);
    EXPECT_EQ(deviceBlocksNeeded(&copy.Pack()), 20000u + 4000 + 2) << "a copy ends where its last";
}

TEST_F(PlanArithmeticTest, AudioPreGaps) {
    // Pauses of 2, 0 and 5 seconds on the first session.
    EXPECT_EQ(AudioPreGap(true, true, 2), 150);
    EXPECT_EQ(AudioPreGap(false, true, 0), 0);
    EXPECT_EQ(AudioPreGap(false, true, 5), 375);
    // The list's first track in a later session (a CD-Extra's audio is the first session, an
    // appended audio session is not) takes its own pause.
    EXPECT_EQ(AudioPreGap(true, false, 2), 150);
    EXPECT_EQ(AudioPreGap(true, false, -1), 0) << "a node without a pause";
    // At 75 blocks a second this is 2457525, too much for 16 bits, so it is held at 65535; merely
    // cut to 16 bits it would be 32693.
    EXPECT_EQ(AudioPreGap(false, true, 32767), 65535) << "no pause wraps around";
}

// Written at once, the second track starts behind the first one's two run-out blocks, as a
// drive places it.
TEST_F(PlanArithmeticTest, CdExtraDataSessionStart) {
    // Both starts hold 1000 + 2000 blocks, the second track's pre-gap of 150 and the 11400 between
    // sessions, 14550 together; with false there are 2 more. The first track's pre-gap is in
    // neither.
    for (const auto& [sessionAtOnce, start] : {std::pair{true, 14550u}, {false, 14552u}}) {
        Burn burn(kRouteToRecorders, kLayoutCDExtra);
        burn.Pack().bSAO = sessionAtOnce;
        AddSession(burn.Pack(), {{1000, 2352, 0, 150}, {2000, 2352, 0, 150}});
        EXPECT_EQ(CDExtraDataStart(burn.Session(), sessionAtOnce), start) << sessionAtOnce;
    }
}

TEST_F(PlanArithmeticTest, ImagePlacementNumbersFromZero) {
    Burn burn(kRouteToImageFile, kLayoutMixedMode);
    myBP_Pack& pack = burn.Pack();
    AddSession(pack,
               {{5000, 2048, 1, 0}, {1000, 2352, 0, 0}, {2000, 2352, 0, 75}, {300, 2048, 1, 9}});
    AddSession(pack, {{700, 2352, 0, 150}}, 30000);
    // Rewrites the tracks in place and returns 0 on success. Numbers run on across sessions, while
    // addresses restart at each session's startLBA. The first audio track goes in with a pre-gap
    // of 0 and comes out with 150, starting at 5152. The last data track keeps its pre-gap of 9,
    // yet 8231 does not include it.
    EXPECT_EQ(adjustTAODequeForWriteToCDImage(&pack), 0);
    const struct {
        size_t session, track;
        uint16_t number;
        uint32_t start;
        uint16_t preGap;
    } expected[] = {
        {0, 0, 0, 0, 0},
        {0, 1, 1, 5000 + 2 + 150, 150},       // audio after data
        {0, 2, 2, 5152 + 1000 + 2 + 75, 75},  // audio after audio: its own pre-gap
        {0, 3, 3, 6229 + 2000 + 2, 9},        // data after audio: at once
        {1, 0, 4, 30000, 150},                // a session's first at its start
    };
    for (const auto& e : expected) {
        const myTrack& t = pack.sessions[e.session].tracks[e.track];
        EXPECT_EQ(t.number, e.number) << e.session << "/" << e.track;
        EXPECT_EQ(t.startLBA, e.start) << e.session << "/" << e.track;
        EXPECT_EQ(t.preGap, e.preGap) << e.session << "/" << e.track;
    }
}

// An image laid for a disc written at once: an audio session's tracks behind their pauses
// only; a session that begins with data ends each track in run-out and its data track two
// seconds later, and holds its closing run-out as its last track's last blocks (not in a
// plain ISO image, which is the data alone).
TEST_F(PlanArithmeticTest, ImagePlacementOfADiscWrittenAtOnce) {
    const struct {
        const char* what;
        uint32_t layout;
        uint32_t imageKind;
        std::vector<T> tracks;
        std::vector<uint32_t> starts;
        uint32_t lastLength;  // the closing run-out held
    } cases[] = {
        {"gapless audio",
         kLayoutAudio,
         kDestinationOwnImage,
         {{300, 2352, 0, 150}, {375, 2352, 0, 0}, {450, 2352, 0, 0}},
         {0, 300, 675},
         450},
        {"audio with pauses",
         kLayoutAudio,
         kDestinationOwnImage,
         {{300, 2352, 0, 150}, {375, 2352, 0, 150}, {450, 2352, 0, 75}},
         {0, 450, 900},
         450},
        {"mixed mode",
         kLayoutMixedMode,
         kDestinationOwnImage,
         {{5000, 2048, 1, 0}, {1000, 2352, 0, 150}, {2000, 2352, 0, 75}},
         {0, 5000 + 2 + 150 + 150, 5302 + 1000 + 2 + 75},
         2002},
        {"data disc", kLayoutData, kDestinationOwnImage, {{5000, 2048, 1, 0}}, {0}, 5002},
        {"plain ISO image", kLayoutData, kDestinationIsoImage, {{5000, 2048, 1, 0}}, {0}, 5000},
    };
    for (const auto& c : cases) {
        Burn burn(kRouteToImageFile, c.layout);
        BP_SetDstDevice(burn.ref, kImageFileDeviceRef);
        BP_SetDstImageFilePath(burn.ref, "/tmp/never-written", c.imageKind);
        BP_SetSAO(burn.ref, true);
        myBP_Pack& pack = burn.Pack();
        AddSession(pack, c.tracks);
        // In mixed mode the first audio track starts at 5000 + 2 + 150 + 150 = 5302: run-out, two
        // seconds, then its own pre-gap. The last one starts at 6379 and grows from 2000 to 2002
        // blocks. Gapless audio adds nothing: 300 + 375 = 675.
        EXPECT_EQ(adjustTAODequeForWriteToCDImage(&pack), 0) << c.what;
        const mySession& session = burn.Session();
        ASSERT_EQ(session.tracks.size(), c.starts.size()) << c.what;
        for (size_t i = 0; i < c.starts.size(); ++i) {
            EXPECT_EQ(session.tracks[i].startLBA, c.starts[i]) << c.what << " " << i;
            EXPECT_EQ(session.tracks[i].preGap, c.tracks[i].preGap) << c.what << " " << i;
        }
        EXPECT_EQ(session.tracks.back().length, c.lastLength) << c.what;
        // Padding must exist exactly when the last track was lengthened: the data disc's 5002 has
        // it, the plain ISO image's 5000 does not.
        EXPECT_EQ(session.tracks.back().padding != nullptr,
                  c.lastLength != c.tracks.back().length)
            << c.what;
    }
}

// Mode 10 is the one row where the two ways of writing differ: 2336 at once, 2048 otherwise. Modes
// without a size, here 14 and 1, give 0.
TEST_F(PlanArithmeticTest, TrackModeBlockSizes) {
    const struct {
        uint16_t mode, sao, tao;
    } cases[] = {{0, 2352, 2352},  {8, 2048, 2048},  {9, 2336, 2336},
                 {10, 2336, 2048}, {11, 2056, 2056}, {12, 2324, 2324},
                 {13, 2332, 2332}, {14, 0, 0},       {1, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(trackMode2BlockSize(c.mode, true), c.sao) << c.mode;
        EXPECT_EQ(trackMode2BlockSize(c.mode, false), c.tao) << c.mode;
    }
}

TEST_F(PlanArithmeticTest, SessionsAreNumberedAsAppended) {
    SessionList sessions;
    EXPECT_EQ(appendNewSession(&sessions, true, 0x20), 1);
    EXPECT_EQ(appendNewSession(&sessions, false, 0), 1);
    EXPECT_EQ(appendNewSession(nullptr, false, 0), 0);
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].number, 1);
    EXPECT_EQ(sessions[0].format, 0x20);
    // The second argument decides this: true gives the session producers, false leaves them
    // absent.
    EXPECT_TRUE(sessions[0].producers.has_value());
    EXPECT_EQ(sessions[0].endLBA, 0xFFFFFFFFu);
    EXPECT_EQ(sessions[1].number, 2);
    EXPECT_FALSE(sessions[1].producers.has_value());
}

}  // namespace
