// An audio CD with CD-Text burnt session at once through the burn engine to an emulated CD-R,
// then read back through the disc queries: every title and performer comes back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/Burn/AudioTrackInfo.h"
#include "Engine/Errors/ErrorStrings.h"
#include "Engine/Queries/DiscActions.h"
#include "Engine/Queries/DiscQueries.h"
#include "tests/Engine/BurnThreads/BurnRunFixture.h"
#include "tests/Platform/Media/AudioFixtures.h"
#include "tests/support/SteppedClock.h"

namespace {

using namespace engine_error;
using namespace platform::emulator;

constexpr uint32_t kBlocksPerTrack = 300;  // 4 s of sound

void Put(char (&field)[160], const std::string& text) {
    std::strncpy(field, text.c_str(), sizeof field - 1);
}

class CdTextBurnTest : public plantest::BurnRunFixture {
  protected:
    CdTextBurnTest() { tracks.Clear(true); }

    // One WAV per track, each node carrying its texts.
    void AddTracks(const std::vector<std::string>& titles,
                   const std::vector<std::string>& performers) {
        for (size_t i = 0; i < titles.size(); ++i) {
            const auto wav = audiotest::WavOf(
                dir.Path() / ("t" + std::to_string(i) + ".wav"),
                std::vector<int16_t>(kBlocksPerTrack * 1176, static_cast<int16_t>(100 * i)));
            auto* node = new FS_Node(titles[i].c_str(), nullptr, false);
            node->SetFullPathName(wav.c_str(), false);
            node->SetPauseLength(2);
            auto* info = static_cast<AudioTrackInfo*>(std::calloc(1, sizeof(AudioTrackInfo)));
            Put(info->cdTextTitle, titles[i]);
            Put(info->cdTextPerformer, performers[i]);
            info->gain = 1.0f;
            node->SetUserData(info, std::free);
            tracks.Append(node);
        }
    }
};

TEST_F(CdTextBurnTest, EveryTitleAndPerformerComesBack) {
    const std::vector<std::string> titles = {"Opening", "A second title longer than twelve bytes",
                                             "3"};
    const std::vector<std::string> performers = {"Singer One", "", "The Third Band"};
    AddTracks(titles, performers);
    const deviceRef cd = CdDrive(MakeBlankMedium(BlankKind::CdR));
    plantest::Burn burn(kRouteToRecorders, kLayoutAudio);
    BP_SetAudioList(burn.ref, &tracks);
    AudioCDText disc{};
    Put(disc.title, "Live at the Hall");
    Put(disc.performer, "Various");
    ASSERT_EQ(BP_SetDiscAudio_CDText(burn.ref, &disc), kNone);
    ASSERT_EQ(BP_SetEncodeCDText(burn.ref, true), kNone);
    ASSERT_EQ(BP_SetSAO(burn.ref, true), kNone);
    ASSERT_EQ(BP_SetCloseDisc(burn.ref, true), kNone);
    ASSERT_EQ(BP_SetDstDriveList(burn.ref, testsupport::MallocList({cd}), 1), kNone);
    BurnToEnd(burn);
    threads.JoinAll();
    ASSERT_EQ(burn.shared->writers[0].errorCode, 0);
    ASSERT_FALSE(Recorder()->CurrentMedium()->cdText.empty()) << "the lead-in carries CD-Text";

    AudioCDText* records = nullptr;
    uint16_t count = 0;
    ASSERT_EQ(GDT_CDTEXTInfo(cd, &records, &count), 0);
    ASSERT_EQ(count, titles.size() + 1);
    EXPECT_STREQ(records[0].title, disc.title);
    EXPECT_STREQ(records[0].performer, disc.performer);
    for (size_t i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(records[i + 1].title, titles[i]) << i;
        EXPECT_EQ(records[i + 1].performer, performers[i]) << i;
    }
    std::free(records);
}

// Without underrun protection the host pauses before the lead-in WRITE that covers this
// block: the second of a blank CD-R's, whose lead-in starts at -11634.
constexpr auto kSecondLeadInWrite = static_cast<uint32_t>(-10951);

class LeadInPauseTest : public CdTextBurnTest {
  protected:
    // Burns two tracks with CD-Text, session at once and without underrun protection, the host
    // pausing `pauseMs` before the second lead-in WRITE; the writer's record at the end.
    const BP_WriterRTInfo& BurnPausedInTheLeadIn(uint64_t pauseMs) {
        AddTracks({"One", "Two"}, {"A", "B"});
        RecorderModel model = CdRecorderModel();
        model.bufferUnderrunFree = false;
        const deviceRef cd = AddDrive(model, MakeBlankMedium(BlankKind::CdR));
        BP_SetAudioList(burn.ref, &tracks);
        EXPECT_EQ(BP_SetEncodeCDText(burn.ref, true), kNone);
        EXPECT_EQ(BP_SetSAO(burn.ref, true), kNone);
        EXPECT_EQ(BP_SetBurnProof(burn.ref, false), kNone);
        EXPECT_EQ(BP_SetCloseDisc(burn.ref, true), kNone);
        EXPECT_EQ(BP_SetDstDriveList(burn.ref, testsupport::MallocList({cd}), 1), kNone);
        Recorder()->PauseWritesAt(kSecondLeadInWrite);
        StartBurn(burn);
        EXPECT_TRUE(Recorder()->WaitUntilPaused(std::chrono::seconds(30)));
        Recorder()->ClearCommandLog();
        stepped.Advance(pauseMs);
        Recorder()->ResumeWrites();
        WaitForEnd(burn, [] {});
        threads.JoinAll();
        return burn.shared->writers[0];
    }

    // Time moves only as the threads sleep and the test says: the pause is exact.
    testsupport::SteppedClock stepped;
    engine::ScopedClock useStepped{stepped};
    plantest::Burn burn{kRouteToRecorders, kLayoutAudio};
};

// 682 lead-in blocks take about 175 ms at 52x: a 30 ms pause is nothing to the drive.
TEST_F(LeadInPauseTest, AShortHostPauseIsAbsorbed) {
    const BP_WriterRTInfo& w = BurnPausedInTheLeadIn(30);
    EXPECT_EQ(w.errorCode, 0);
    EXPECT_FALSE(Recorder()->CurrentMedium()->cdText.empty());
}

TEST_F(LeadInPauseTest, ALongOneEndsAsABufferUnderrunNotAWrongAddress) {
    const BP_WriterRTInfo& w = BurnPausedInTheLeadIn(2000);
    EXPECT_EQ(w.errorCode, kRecorderWriteFailed);
    EXPECT_EQ(w.curSense, (MMC_SenseData{3, 0x0C, 0x09}));
    EXPECT_EQ(plantest::WithOpcode(Log(), plantest::kWrite10).size(), 1u) << "no retry";
    std::string title, message;
    returnErrorStrings(static_cast<int16_t>(w.errorCode.load()), &w.curSense, &title, &message);
    EXPECT_EQ(title.find("Buffer underrun"), 0u) << title;
    EXPECT_EQ(message.find("Buffer underrun"), std::string::npos) << "said once: " << message;
}

}  // namespace
