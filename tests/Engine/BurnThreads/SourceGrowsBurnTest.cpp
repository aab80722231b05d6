// Sound files, movies and image files that grow while a burn reads them, as a file still being
// written does: the writer is held at its first block while the reader is still inside the file
// (larger than the cache), and the file grows (or is cut) then. The disc is finished as planned
// and read back by outside readers; the burn ends with -1322, naming the file as changed in the
// run-time record and the burn log. (Data files: BurnThreadsTest.)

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
#include "Engine/Planning/CopyPlan.h"
#include "tests/Engine/BurnThreads/BurnRunFixture.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Engine/DPMs/SourceChanges.h"
#include "tests/Engine/DPMs/VideoCD/DataTrackHelpers.h"
#include "tests/Engine/DiscImage/ImageFixtures.h"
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

// An image file a copy burns, as the copy window hands it over: a disk image, a cue sheet's
// data file, an own image (chosen, or the one a copy through the hard disk reads first).
struct ImageSource {
    fs::path handed;   // the path the window gives the engine
    fs::path changed;  // the file the burn reads, grown or cut
    uint32_t kind;
    uint32_t blocks;                  // of a disk image
    std::vector<std::string> tracks;  // each track's bytes as planned
    uint32_t blockSize;
};

constexpr uint32_t kImageBlocks = 7000;  // 14 MB of 2048-byte blocks, beyond the 8 MB cache

// The first `bytes` of `blocks`, copied at once: ThreadSanitizer checks a copy through
// iterators byte by byte, which made these sources a large part of the tests' time.
std::string Bytes(const std::vector<uint8_t>& blocks, size_t bytes) {
    return std::string(reinterpret_cast<const char*>(blocks.data()), bytes);
}

std::string Pattern(size_t bytes) {
    return Bytes(qrztest::TrackBlocks(1, uint32_t((bytes + 2047) / 2048), 2048), bytes);
}

ImageSource DiskImage(const testsupport::TempDir& dir) {
    const std::string bytes = Pattern(size_t{kImageBlocks} * 2048);
    return {dir.WriteFile("disk.iso", bytes),
            dir.Path() / "disk.iso",
            kSourceDiskImageFirst,
            kImageBlocks,
            {bytes},
            2048};
}

// Three sound tracks back to back in one data file: the reader is inside the second when the
// writer waits, so two tracks tell the change.
ImageSource CueSheet(const testsupport::TempDir& dir) {
    constexpr uint32_t kTrackBlocks = 2000;  // 4.7 MB each
    const std::string all = Pattern(size_t{3} * kTrackBlocks * 2352);
    dir.WriteFile("sound.bin", all);
    const fs::path cue = dir.WriteFile("sound.cue",
                                       "FILE \"sound.bin\" BINARY\n"
                                       "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                       "  TRACK 02 AUDIO\n    INDEX 01 00:26:50\n"
                                       "  TRACK 03 AUDIO\n    INDEX 01 00:53:25\n");
    std::vector<std::string> tracks;
    for (size_t t = 0; t < 3; ++t)
        tracks.push_back(all.substr(t * kTrackBlocks * 2352, size_t{kTrackBlocks} * 2352));
    return {cue, dir.Path() / "sound.bin", kSourceBinCue, 0, tracks, 2352};
}

ImageSource OwnImage(const testsupport::TempDir& dir) {
    const fs::path qrz = dir.Path() / "disc.qrz";
    qrztest::WriteImage(qrz, {{{1, 2048, kImageBlocks}}});
    const std::vector<uint8_t> bytes = qrztest::TrackBlocks(1, kImageBlocks, 2048);
    return {qrz, qrz, kSourceOwnImage, 0, {Bytes(bytes, bytes.size())}, 2048};
}

// The exported disc holds the tracks as planned: what the file held of them then, zeros where
// it was cut.
void ExpectImageAsPlanned(const fs::path& disc, const ImageSource& source, uint64_t cutAt) {
    const std::vector<DiscTrack> tracks = CdInfoTracks(disc / "disc.cue");
    ASSERT_EQ(tracks.size(), source.tracks.size() + 1);
    const bool data = source.blockSize == 2048;
    const std::string written = testsupport::ReadFile(disc / (data ? "disc.iso" : "disc.bin"));
    uint64_t at = 0;  // in the source file
    for (size_t t = 0; t < source.tracks.size(); ++t) {
        std::string want = source.tracks[t];
        if (cutAt < at + want.size())
            std::fill(want.begin() + std::ptrdiff_t(std::max(cutAt, at) - at), want.end(), '\0');
        const size_t from = data ? 0 : size_t{tracks[t].lsn} * 2352;
        ASSERT_GE(written.size(), from + want.size()) << "track " << t + 1;
        EXPECT_TRUE(written.compare(from, want.size(), want) == 0) << "track " << t + 1;
        at += want.size();
    }
}

TEST_F(SourceGrowsBurnTest, AnImageFileChangedWhileItIsBurntIsToldOnEveryRoute) {
    constexpr int64_t kCut = -4'000'000;  // behind what the reader holds when the writer waits
    const struct {
        const char* what;
        ImageSource (*make)(const testsupport::TempDir&);
        int64_t change;
        int16_t result;  // the writer's
    } routes[] = {
        {"disk image grows", DiskImage, kGrowth, kSourceFileNotFound},
        {"disk image shrinks", DiskImage, kCut, kSourceFileNotFound},
        {"cue sheet grows", CueSheet, kGrowth, kSourceFileNotFound},
        {"cue sheet shrinks", CueSheet, kCut, kSourceFileNotFound},
        {"own image grows", OwnImage, kGrowth, kSourceFileNotFound},
        // Its blocks are never made up: the copy stops where the image ends, unclosed.
        {"own image shrinks", OwnImage, kCut, kSourceReadFailed},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.what);
        const ImageSource source = route.make(dir);
        const uint64_t planned = fs::file_size(source.changed);
        Burn burn(kRouteImageFileToRecorders, kLayoutDeviceCopy);
        BP_SetSrcDevice(burn.ref, kImageFileDeviceRef);
        BP_SetSrcImageFilePath(burn.ref, source.handed.c_str(), source.kind, source.blocks);
        const deviceRef cd = CdDrive(MakeBlankMedium(BlankKind::CdR));
        const std::string cdId = id;
        BP_SetDstDevice(burn.ref, cd);
        burn.shared->logFile = std::tmpfile();
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
        Recorder()->PauseWritesAt(0);
        StartBurn(burn);
        ASSERT_TRUE(Recorder()->WaitUntilPaused(kLimit));
        dpmtest::ChangeFile(source.changed, route.change);
        Recorder()->ResumeWrites();
        WaitForEnd(burn, [] {});
        threads.JoinAll();

        EXPECT_EQ(burn.shared->writers[0].errorCode, route.result);
        ASSERT_EQ(burn.shared->sourceProblems.size(), 1u) << "one file, told once";
        const FS_SourceProblem& told = burn.shared->sourceProblems[0];
        EXPECT_EQ(told.kind,
                  route.change > 0 ? FS_SourceProblemKind::kGrew : FS_SourceProblemKind::kShrank);
        EXPECT_EQ(told.path, source.changed.string());
        EXPECT_EQ(told.plannedBytes, planned);
        EXPECT_EQ(told.actualBytes, uint64_t(int64_t(planned) + route.change));
        const std::string log = LogOf(burn);
        EXPECT_NE(log.find(std::string("Source file ") + FS_SourceProblemText(told.kind) + ": " +
                           source.changed.string()),
                  std::string::npos)
            << log;
        const auto& sessions = registry->Recorder(cdId)->CurrentMedium()->sessions;
        if (route.result == kSourceReadFailed) {
            EXPECT_TRUE(sessions.empty()) << "nothing is closed over a source cut short";
            continue;
        }
        ASSERT_EQ(sessions.size(), 1u) << "the session is closed as planned";
        const uint64_t header = planned - source.tracks.size() * source.tracks[0].size();
        const uint64_t cutAt = route.change < 0 ? planned + route.change - header : UINT64_MAX;
        ExpectImageAsPlanned(Export(cdId, std::string("image-") + std::to_string(&route - routes)),
                             source, cutAt);
    }
}

}  // namespace
