// Sound files and movies that grow while a burn reads them, as a file still being written does:
// the writer is held at its first block while the reader is still inside the file (larger than
// the cache), and the file grows then. The disc is finished as planned and read back by
// outside readers; the burn ends with -1322, naming the file as grown in the run-time record
// and the burn log. (Data files: BurnThreadsTest.)

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Burn/AudioTrackInfo.h"
#include "Engine/MPEG/VideoTrackInfo.h"
#include "tests/Engine/BurnThreads/BurnRunFixture.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Engine/DPMs/SourceChanges.h"
#include "tests/Engine/DPMs/VideoCD/DataTrackHelpers.h"
#include "tests/Engine/MPEG/ScannerHelpers.h"
#include "tests/Engine/MPEG/SyntheticStream.h"
#include "tests/Platform/Media/AudioFixtures.h"
#include "tests/support/CdInfoTracks.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace engine_error;
using namespace platform::emulator;

constexpr uint32_t kSongBlocks = 6000;  // 14 MB, beyond the 8 MB cache
constexpr int kMoviePacks = 6000;       // 14 MB
constexpr int64_t kGrowth = 40'000;

class SourceGrowsBurnTest : public plantest::BurnRunFixture {
  public:  // the route table below names the sources' set-ups
    SourceGrowsBurnTest() {
        tracks.Clear(true);
        movies.SetTitle("GROWING");
        vcdtest::UseSourceResources();
    }

    // One WAV as the audio window lists it.
    fs::path AddSong(const Burn& burn) {
        const fs::path song =
            audiotest::SoxTone(dir.Path() / "song.wav", 588 * kSongBlocks, 44100, 2);
        auto* node = new FS_Node("song", nullptr, false);
        node->SetFullPathName(song.c_str(), false);
        auto* info = static_cast<AudioTrackInfo*>(std::calloc(1, sizeof(AudioTrackInfo)));
        info->gain = 1.0f;
        node->SetUserData(info, std::free);
        tracks.Append(node);
        BP_SetAudioList(burn.ref, &tracks);
        return song;
    }

    // One movie as the video window lists it, fully walked.
    fs::path AddMovie(const Burn& burn) {
        mpegtest::StreamBuilder s;
        s.OpeningPack(0.0);
        for (int v = 1; v < kMoviePacks; ++v)
            s.VideoPack(v * 0.01);
        const fs::path movie = dir.WriteFile("movie.mpg", s.Bytes());
        auto* node = new FS_Node("Movie", nullptr, false);
        node->SetFullPathName(movie.c_str(), false);
        auto* record = static_cast<VideoTrackInfo*>(std::calloc(1, sizeof(VideoTrackInfo)));
        EXPECT_EQ(
            MU_FullParse(mpegtest::OpenScanner(movie).get(), &record->mpegInfo, nullptr, nullptr),
            1);
        node->SetUserData(record, VideoTrackInfo_Release);
        movies.Append(node);
        BP_SetVideoList(burn.ref, &movies);
        BP_SetCreateMenu4VCD(burn.ref, false);
        return movie;
    }

  protected:
    FS_List movies;
};

using testsupport::CdInfoTracks;
using testsupport::DiscTrack;

// The song's track holds the song as it was planned: its samples as ffmpeg decodes the file
// before it grew, then nothing more.
void ExpectSongAsPlanned(const fs::path& disc, const fs::path& original) {
    const std::vector<DiscTrack> tracks = CdInfoTracks(disc / "disc.cue");
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].type, "audio");
    EXPECT_EQ(tracks[1].lsn - tracks[0].lsn, kSongBlocks);
    const std::string bin = testsupport::ReadFile(disc / "disc.bin");
    const std::string pcm = audiotest::FfmpegPcm(original);
    ASSERT_GE(bin.size(), size_t{tracks[1].lsn} * 2352);
    EXPECT_TRUE(bin.substr(size_t{tracks[0].lsn} * 2352, pcm.size()) == pcm);
}

// vcd-info reads a Video CD of one movie, and vcdxrip takes back the movie as it was planned.
void ExpectMovieAsPlanned(const fs::path& disc, const fs::path& original) {
    const auto info = isotest::RunTool({"vcd-info", "-B", "-c", (disc / "disc.cue").string(),
                                        "--show-format", "--show-entries-all"});
    EXPECT_EQ(info.exitCode, 0) << info.errors;
    EXPECT_NE(info.output.find("VCD 2.0 detected"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("entries: 1"), std::string::npos) << info.output;
    const fs::path rip = disc / "rip";
    fs::create_directory(rip);
    const auto r = isotest::RunTool(
        {"env", "-C", rip.string(), "vcdxrip", "-q", "-c", (disc / "disc.cue").string()});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_TRUE(testsupport::ReadFile(rip / "avseq01.mpg") == testsupport::ReadFile(original));
}

TEST_F(SourceGrowsBurnTest, AFileGrownWhileItIsReadIsToldAndTheDiscWrittenAsPlanned) {
    const struct {
        const char* what;
        uint32_t layout;
        fs::path (SourceGrowsBurnTest::*add)(const Burn&);
        void (*readBack)(const fs::path& disc, const fs::path& original);
    } routes[] = {
        {"audio WAV track", kLayoutAudio, &SourceGrowsBurnTest::AddSong, ExpectSongAsPlanned},
        {"Video CD movie", kLayoutVCD, &SourceGrowsBurnTest::AddMovie, ExpectMovieAsPlanned},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.what);
        Burn burn(kRouteToRecorders, route.layout);
        const fs::path source = (this->*route.add)(burn);
        const fs::path original = dir.Path() / ("original" + source.extension().string());
        fs::copy_file(source, original, fs::copy_options::overwrite_existing);
        const deviceRef cd = CdDrive(MakeBlankMedium(BlankKind::CdR));
        const std::string cdId = id;
        ASSERT_EQ(BP_SetDstDriveList(burn.ref, testsupport::MallocList({cd}), 1), kNone);
        burn.shared->logFile = std::tmpfile();
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
        Recorder()->PauseWritesAt(0);
        StartBurn(burn);
        ASSERT_TRUE(Recorder()->WaitUntilPaused(kLimit));
        dpmtest::ChangeFile(source, kGrowth);
        Recorder()->ResumeWrites();
        WaitForEnd(burn, [] {});
        threads.JoinAll();

        const BP_WriterRTInfo& w = burn.shared->writers[0];
        EXPECT_EQ(w.errorCode, kSourceFileNotFound);
        EXPECT_EQ(w.phase, kPhaseEndedWithError);
        EXPECT_EQ(burn.shared->readErrorCode, 0);
        EXPECT_EQ(registry->Recorder(cdId)->CurrentMedium()->sessions.size(), 1u)
            << "the session is closed as planned";
        ASSERT_EQ(burn.shared->sourceProblems.size(), 1u);
        const FS_SourceProblem& told = burn.shared->sourceProblems[0];
        EXPECT_EQ(told.kind, FS_SourceProblemKind::kGrew);
        EXPECT_EQ(told.path, source.string());
        EXPECT_EQ(told.actualBytes, told.plannedBytes + kGrowth);
        const std::string log = LogOf(burn);
        EXPECT_NE(log.find("Source file grew: " + source.string()), std::string::npos) << log;
        route.readBack(Export(cdId, std::string("disc-") + std::to_string(route.layout)), original);
        tracks.Clear(true);
        movies.Clear(true);
    }
}

}  // namespace
