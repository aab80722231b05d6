// Audio, mixed-mode and CD-Extra discs planned from WAV files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/Burn/AudioTrackInfo.h"
#include "Engine/Planning/Estimates.h"
#include "Engine/Planning/Planner.h"
#include "PlanningFixture.h"
#include "tests/Platform/Media/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace engine_error;
using namespace platform::emulator;
using plantest::Burn;

constexpr uint32_t kBlocksPerWav = 600;  // 8 s of sound

class AudioPlanTest : public plantest::PlanningFixture {
  protected:
    AudioPlanTest() {
        tone = audiotest::WavOf(dir.Path() / "tone.wav",
                                std::vector<int16_t>(kBlocksPerWav * 1176, 1000));
        tracks.Clear(true);
    }
    // A track of the tone with `pause` seconds before it and, when `gain` is given, a record.
    FS_Node* AddTrack(int16_t pause, float gain = -1) {
        auto* node = new FS_Node("tone", nullptr, false);
        node->SetFullPathName(tone.c_str(), false);
        node->SetPauseLength(pause);
        if (gain >= 0) {
            auto* info = static_cast<AudioTrackInfo*>(std::calloc(1, sizeof(AudioTrackInfo)));
            info->gain = gain;
            node->SetUserData(info, std::free);
        }
        tracks.Append(node);
        return node;
    }
    // The first sample the track's producer delivers.
    static int16_t FirstSample(const myTrack& track) {
        std::vector<uint8_t> block(2352);
        uint32_t got = 0;
        EXPECT_EQ(track.producer->NextBlocks(block.data(), 2352, 1, &got), 0);
        return static_cast<int16_t>(block[0] | block[1] << 8);
    }

    engine::ScopedDiagSink quiet{nullptr};
    testsupport::TempDir dir;
    std::filesystem::path tone;
};

TEST_F(AudioPlanTest, PausesBecomePreGapsAndTracksAreNumbered) {
    for (int16_t pause : {2, 0, 5})
        AddTrack(pause);
    Burn burn(kRouteToRecorders, kLayoutAudio);
    BP_SetAudioList(burn.ref, &tracks);
    BP_SetDstDevice(burn.ref, CdDrive(MakeBlankMedium(BlankKind::CdR)));
    uint32_t blocks = 0;
    ASSERT_EQ(BP_PrepareBurn(burn.ref, &blocks, nullptr), kNone);
    ASSERT_EQ(burn.Session().tracks.size(), 3u);
    const uint16_t preGaps[] = {150, 0, 375};
    for (size_t i = 0; i < 3; ++i) {
        const myTrack& t = burn.Track(0, i);
        EXPECT_EQ(t.number, i + 1);
        EXPECT_EQ(t.preGap, preGaps[i]);
        EXPECT_EQ(t.mode, 0);
        EXPECT_EQ(t.blockSize, 2352);
        EXPECT_EQ(t.isData, 0);
        EXPECT_EQ(t.length, kBlocksPerWav);
    }
    EXPECT_EQ(burn.Session().format, 0);
    EXPECT_EQ(burn.Session().blocks, 3 * kBlocksPerWav);
    EXPECT_EQ(blocks, 3 * (kBlocksPerWav + 2) + 0 + 375);
}

TEST_F(AudioPlanTest, TracksForAnImageAreLaidOutFromZero) {
    for (int16_t pause : {2, 3, 0})
        AddTrack(pause);
    Burn burn(kRouteToImageFile, kLayoutAudio);
    BP_SetAudioList(burn.ref, &tracks);
    SetImage(burn);
    uint32_t bytes[2] = {};
    ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, bytes), kNone);
    const uint32_t starts[] = {0, kBlocksPerWav + 2 + 225, 2 * (kBlocksPerWav + 2) + 225};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(burn.Track(0, i).number, i);
        EXPECT_EQ(burn.Track(0, i).startLBA, starts[i]);
    }
    EXPECT_EQ(bytes[1], 93774 + 3 * kBlocksPerWav * 2352);
}

TEST_F(AudioPlanTest, GainComesFromTheTrackRecordOrTheTrackBefore) {
    AddTrack(2);        // no record: 1.0
    AddTrack(0, 0.5f);  // its own gain
    AddTrack(0);        // no record: the gain before
    AddTrack(0, 0.0f);  // no gain: the gain before
    AddTrack(0, 2.0f);
    Burn burn(kRouteToImageFile, kLayoutAudio);
    BP_SetAudioList(burn.ref, &tracks);
    SetImage(burn);
    ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
    const int16_t samples[] = {1000, 500, 500, 500, 2000};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(FirstSample(burn.Track(0, i)), samples[i]) << i;
}

TEST_F(AudioPlanTest, MixedModePutsTheDataTrackFirst) {
    AddTrack(2);
    AddTrack(0);
    Burn burn(kRouteToImageFile, kLayoutMixedMode);
    SetTreeAndTracks(burn);
    SetImage(burn);
    ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
    ASSERT_EQ(burn.Session().tracks.size(), 3u);
    const myTrack& data = burn.Track(0, 0);
    EXPECT_EQ(data.isData, 1);
    EXPECT_EQ(data.startLBA, 0u);
    EXPECT_EQ(burn.Track(0, 1).preGap, 150) << "it follows a data track";
    EXPECT_EQ(burn.Track(0, 1).startLBA, data.length + 2 + 150);
    EXPECT_EQ(burn.Track(0, 2).startLBA, burn.Track(0, 1).startLBA + kBlocksPerWav + 2);
}

TEST_F(AudioPlanTest, CdExtraPlacesItsDataSessionAfterTheAudio) {
    AddTrack(2);
    AddTrack(2);
    Burn burn(kRouteToRecorders, kLayoutCDExtra);
    SetTreeAndTracks(burn);
    BP_SetDstDevice(burn.ref, CdDrive(MakeBlankMedium(BlankKind::CdR)));
    uint32_t blocks = 0;
    ASSERT_EQ(BP_PrepareBurn(burn.ref, &blocks, nullptr), kNone);
    ASSERT_EQ(burn.Pack().sessions.size(), 2u);
    // Written at once: the second track starts behind the first's two run-out blocks.
    const uint32_t start = 2 * kBlocksPerWav + 2 + 150 + 11400;
    EXPECT_EQ(burn.Session(0).format, 0x20);
    EXPECT_EQ(burn.Session(1).format, 0x20);
    EXPECT_EQ(burn.Session(1).number, 2);
    EXPECT_EQ(burn.Session(1).startLBA, start);
    EXPECT_EQ(burn.Track(1, 0).startLBA, start);
    EXPECT_EQ(burn.Track(1, 0).number, 3);
    EXPECT_EQ(blocks, 2 * (kBlocksPerWav + 2) + 150 + 11400 + burn.Track(1, 0).length + 2);
}

TEST_F(AudioPlanTest, CdTextIsBuiltWhereItIsWritten) {
    AddTrack(2);
    const struct {
        const char* what;
        bool toImage, sao, cdText, built;
    } cases[] = {
        {"recorder at once", false, true, true, true},
        {"image", true, false, true, true},
        {"track at once: no CD-Text is written", false, false, true, false},
        {"not asked", false, true, false, false},
    };
    for (const auto& c : cases) {
        Burn burn(c.toImage ? kRouteToImageFile : kRouteToRecorders, kLayoutAudio);
        BP_SetAudioList(burn.ref, &tracks);
        if (c.toImage)
            SetImage(burn);
        else
            BP_SetDstDevice(burn.ref, CdDrive(MakeBlankMedium(BlankKind::CdR)));
        BP_SetSAO(burn.ref, c.sao);
        BP_SetEncodeCDText(burn.ref, c.cdText);
        AudioCDText text{};
        std::strcpy(text.title, "Songs");
        BP_SetDiscAudio_CDText(burn.ref, &text);
        EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone) << c.what;
        // The disc title's pack and the three size packs.
        EXPECT_EQ(burn.Pack().cdTextRaw.size(), c.built ? 4u * 24 : 0u) << c.what;
    }
}

TEST_F(AudioPlanTest, UndecodableTrackRefusesThePlan) {
    AddTrack(2);
    auto* bad = AddTrack(0);
    const auto text = dir.WriteFile("notes.wav", "not a sound file at all");
    bad->SetFullPathName(text.c_str(), false);
    Burn burn(kRouteToImageFile, kLayoutAudio);
    BP_SetAudioList(burn.ref, &tracks);
    SetImage(burn);
    EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNothingToBurn);
    EXPECT_TRUE(burn.Pack().sessions.empty());
}

// A CD holds 99 tracks: a 100th is refused before anything is written, whoever asks.
TEST_F(AudioPlanTest, AHundredTracksAreRefusedOnEveryRoute) {
    const struct {
        const char* what;
        bool toImage, sao;
    } cases[] = {{"image", true, true}, {"track at once", false, false}, {"at once", false, true}};
    for (int i = 0; i < 99; ++i)
        AddTrack(i == 0 ? 2 : 0);
    for (const int count : {99, 100}) {
        if (count == 100)
            AddTrack(0);
        for (const auto& c : cases) {
            Burn burn(c.toImage ? kRouteToImageFile : kRouteToRecorders, kLayoutAudio);
            BP_SetAudioList(burn.ref, &tracks);
            std::shared_ptr<Medium> cd = MakeBlankMedium(BlankKind::CdR);
            if (c.toImage)
                SetImage(burn);
            else
                BP_SetDstDevice(burn.ref, CdDrive(cd));
            BP_SetSAO(burn.ref, c.sao);
            EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr),
                      count == 100 ? kTooManyTracks : kNone)
                << c.what << " " << count;
            EXPECT_EQ(burn.Pack().sessions.empty(), count == 100) << c.what << " " << count;
            EXPECT_TRUE(cd->tracks.empty()) << c.what << ": the CD is still blank";
        }
    }
}

}  // namespace
