// imagetool burn --audio end to end: audio CDs, and the audio of mixed-mode and CD-Extra discs,
// burnt from files to an emulated CD-R. cd-info reads the exported cue sheet; the bin file cut
// at the track starts holds each source as ffmpeg decodes it, padded to its blocks.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Platform/Media/AudioFixtures.h"
#include "tests/support/CdInfoTracks.h"
#include "tests/support/SoundBytes.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using isotest::RunTool;
using testsupport::ReadFile;

constexpr size_t kBlock = 2352;

struct PlannedTrack {
    unsigned number = 0, mode = 0, block = 0, preGap = 0, start = 0, length = 0, data = 0;
};
struct PlannedSession {
    unsigned number = 0, format = 0, start = 0, blocks = 0;
    std::vector<PlannedTrack> tracks;
};

// The "session" and "track" lines imagetool prints for --plan.
std::vector<PlannedSession> ParsePlan(const std::string& output) {
    std::vector<PlannedSession> sessions;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        PlannedSession s;
        PlannedTrack t;
        if (std::sscanf(line.c_str(), "session %u format %u start %u blocks %u", &s.number,
                        &s.format, &s.start, &s.blocks) == 4)
            sessions.push_back(s);
        else if (std::sscanf(
                     line.c_str(), "track %u mode %u block %u pregap %u start %u length %u data %u",
                     &t.number, &t.mode, &t.block, &t.preGap, &t.start, &t.length, &t.data) == 7 &&
                 !sessions.empty())
            sessions.back().tracks.push_back(t);
    }
    return sessions;
}

using testsupport::CdInfoTracks;
using testsupport::DiscTrack;

// Blocks of a track whose decoded samples are `bytes` long: whole blocks, at least 300.
unsigned BlocksOf(size_t bytes) {
    return std::max<unsigned>(300, static_cast<unsigned>((bytes + kBlock - 1) / kBlock));
}

struct Source {
    fs::path file;
    unsigned pauseSeconds;  // given before the file
    std::string pcm;        // ffmpeg's decode
};

class AudioBurnTool : public ::testing::Test {
  protected:
    isotest::ToolResult Burn(const std::vector<Source>& sources, std::vector<std::string> options,
                             std::vector<std::string> data = {}, bool plan = true) {
        std::vector<std::string> argv = {isotest::ImagetoolPath().string(), "burn"};
        argv.insert(argv.end(), data.begin(), data.end());
        argv.push_back("--audio");
        for (const Source& s : sources) {
            argv.insert(argv.end(), {"--pause", std::to_string(s.pauseSeconds), s.file.string()});
        }
        argv.insert(argv.end(), options.begin(), options.end());
        if (plan)
            argv.push_back("--plan");
        return RunTool(argv);
    }
    Source Tone(const std::string& name, uint64_t frames, unsigned pause) {
        const auto file = audiotest::SoxTone(dir.Path() / name, frames, 44100, 2);
        return {file, pause, audiotest::FfmpegPcm(file)};
    }
    Source Encoded(const std::string& name, double seconds, unsigned pause,
                   const std::vector<std::string>& codec) {
        const auto file = audiotest::Sine(dir.Path() / name, seconds, 44100, 2, codec);
        return {file, pause, audiotest::FfmpegPcm(file)};
    }
    std::vector<std::string> DataFolder() {
        dir.WriteFile("data/readme.txt", "beside the audio\n");
        return {"--format", "512", (dir.Path() / "data").string()};
    }
    fs::path Out(const std::string& name) const { return dir.Path() / name; }

    testsupport::TempDir dir;
};

// Each audio track of `disc` (tracks as cd-info lists them; `first` the index of the first
// audio one) holds its source's samples, then zeros up to the next track's start.
void ExpectAudioInBin(const std::string& bin, const std::vector<DiscTrack>& disc, size_t first,
                      const std::vector<Source>& sources) {
    ASSERT_GE(disc.size(), first + sources.size() + 1);
    for (size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(sources[i].file.filename());
        const DiscTrack& t = disc[first + i];
        EXPECT_EQ(t.type, "audio");
        const size_t start = size_t{t.lsn} * kBlock, end = size_t{disc[first + i + 1].lsn} * kBlock;
        const std::string& pcm = sources[i].pcm;
        ASSERT_GE(end, start + pcm.size());
        ASSERT_LE(end, bin.size());
        ASSERT_FALSE(pcm.empty());
        EXPECT_TRUE(bin.compare(start, pcm.size(), pcm) == 0);
        EXPECT_GE(bin.find_first_not_of('\0', start + pcm.size()), end)
            << "only zeros after the samples";
    }
}

TEST_F(AudioBurnTool, AudioCdHoldsEachSourceAsDecoded) {
    const std::vector<Source> sources = {
        Tone("tone.wav", 8 * 44100 + 123, 2),
        Encoded("sine.flac", 5, 2, {"-c:a", "flac"}),
        Encoded("cbr.mp3", 6, 0, {"-c:a", "libmp3lame", "-b:a", "192k"}),
        Encoded("vbr.mp3", 5, 0, {"-c:a", "libmp3lame", "-q:a", "4"}),
        Encoded("sine.m4a", 5, 5, {"-c:a", "aac"}),
        Tone("second.aiff", 44100, 5),  // one second: 300 blocks, 225 of them zero
    };
    const uint16_t preGaps[] = {150, 150, 0, 0, 375, 375};
    for (const bool sao : {true, false}) {
        SCOPED_TRACE(sao ? "session at once" : "track at once");
        const std::string out = Out(sao ? "sao" : "tao").string();
        std::vector<std::string> options = {"--to", "drive:cd-r", "--export", out};
        if (sao)
            options.push_back("--sao");
        const auto r = Burn(sources, options);
        ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
        EXPECT_NE(r.output.find("result completed"), std::string::npos);
        const auto plan = ParsePlan(r.output);
        ASSERT_EQ(plan.size(), 1u);
        ASSERT_EQ(plan[0].tracks.size(), sources.size());
        for (size_t i = 0; i < sources.size(); ++i) {
            const PlannedTrack& t = plan[0].tracks[i];
            EXPECT_EQ(t.number, i + 1);
            EXPECT_EQ(t.mode, 0u);
            EXPECT_EQ(t.block, kBlock);
            EXPECT_EQ(t.preGap, preGaps[i]);
            EXPECT_EQ(t.length, BlocksOf(sources[i].pcm.size())) << sources[i].file;
        }
        const auto disc = CdInfoTracks(fs::path(out) / "d1" / "disc.cue");
        ASSERT_EQ(disc.size(), sources.size() + 1) << "the tracks and the lead-out";
        EXPECT_EQ(disc.back().number, 170u);
        // Each track's pre-gap lies between it and the track before; written track at once,
        // behind the two run-out blocks the recorder ends each track with.
        const unsigned runOut = sao ? 0 : 2;
        unsigned lsn = 0;
        for (size_t i = 0; i < sources.size(); ++i) {
            lsn += i == 0 ? 0 : plan[0].tracks[i - 1].length + runOut + preGaps[i];
            EXPECT_EQ(disc[i].lsn, lsn) << i;
        }
        EXPECT_EQ(disc.back().lsn, lsn + plan[0].tracks.back().length);
        ExpectAudioInBin(ReadFile(fs::path(out) / "d1" / "disc.bin"), disc, 0, sources);
    }
}

// Mixed mode: the data track first, then the audio; CD-Extra: the audio session, then a data
// session placed behind the first session's lead-out.
TEST_F(AudioBurnTool, AudioBesideData) {
    const std::vector<Source> sources = {Tone("a.wav", 1000 * 588, 2),
                                         Tone("b.wav", 2000 * 588 - 5, 2)};
    {
        const auto r =
            Burn(sources, {"--sao", "--to", "drive:cd-r", "--export", Out("mixed").string()},
                 DataFolder());
        ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
        const auto plan = ParsePlan(r.output);
        ASSERT_EQ(plan.size(), 1u);
        ASSERT_EQ(plan[0].tracks.size(), 3u);
        EXPECT_EQ(plan[0].tracks[0].data, 1u);
        EXPECT_EQ(plan[0].tracks[1].preGap, 150u) << "it follows a data track";
        const auto disc = CdInfoTracks(Out("mixed") / "d1" / "disc.cue");
        ASSERT_FALSE(disc.empty());
        EXPECT_EQ(disc[0].type, "data");
        ExpectAudioInBin(ReadFile(Out("mixed") / "d1" / "disc.bin"), disc, 1, sources);
        const auto files =
            RunTool({"isoinfo", "-J", "-f", "-i", Out("mixed/d1/disc.iso").string()});
        EXPECT_NE(files.output.find("/readme.txt"), std::string::npos) << files.output;
    }
    // A CD-Extra data session is CD-ROM XA as a rule; without XA it is a Mode 1 track.
    for (const bool xa : {true, false}) {
        SCOPED_TRACE(xa ? "XA" : "Mode 1");
        const std::string out = xa ? "extra" : "extra-mode1";
        std::vector<std::string> data = DataFolder();
        if (xa)
            data.push_back("--xa");
        const auto r = Burn(
            sources, {"--cd-extra", "--sao", "--to", "drive:cd-r", "--export", Out(out).string()},
            data);
        ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
        const auto plan = ParsePlan(r.output);
        ASSERT_EQ(plan.size(), 2u);
        EXPECT_EQ(plan[0].tracks.at(0).length, 1000u);
        EXPECT_EQ(plan[0].tracks.at(1).length, 2000u);
        EXPECT_EQ(plan[1].start, 1000u + 2000 + 150 + 11400);
        EXPECT_EQ(plan[1].tracks.at(0).start, 14550u);
        EXPECT_EQ(plan[1].tracks.at(0).number, 3u);
        const auto disc = CdInfoTracks(Out(out) / "d1" / "disc.cue");
        ASSERT_EQ(disc.size(), 4u);
        EXPECT_EQ(disc[2].type, xa ? "XA" : "data");
        // The bin file holds the sessions back to back: the audio ends where the data begins.
        ExpectAudioInBin(ReadFile(Out(out) / "d1" / "disc.bin"), disc, 0,
                         {sources[0], sources[1]});
    }
}

// The plan of an audio CD as the handle prints it: to a recorder the tracks are numbered from 1
// and keep their pre-gaps; to an image file they are numbered from 0 and placed one after the
// other, 2 blocks and the next pre-gap apart.
TEST_F(AudioBurnTool, PlanNumbersAndPlacesTheTracks) {
    const std::vector<Source> sources = {Tone("a.wav", 1000 * 588, 9), Tone("b.wav", 2000 * 588, 0),
                                         Tone("c.wav", 44100, 5), Tone("d.wav", 400 * 588, 3)};
    const struct {
        const char* to;
        unsigned numbers[4], preGaps[4], starts[4];
    } cases[] = {
        {"drive:cd-r", {1, 2, 3, 4}, {150, 0, 375, 225}, {0, 0, 0, 0}},
        {"image:",
         {0, 1, 2, 3},
         {150, 0, 375, 225},
         {0, 1002, 1002 + 2002 + 375, 3379 + 302 + 225}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        std::string to = c.to;
        if (to == "image:")
            to += Out("audio.qrz").string();
        const auto r = Burn(sources, {"--to", to});
        ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
        const auto plan = ParsePlan(r.output);
        ASSERT_EQ(plan.size(), 1u);
        ASSERT_EQ(plan[0].tracks.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            const PlannedTrack& t = plan[0].tracks[i];
            EXPECT_EQ(t.number, c.numbers[i]) << i;
            EXPECT_EQ(t.preGap, c.preGaps[i]) << i;
            EXPECT_EQ(t.start, c.starts[i]) << i;
            EXPECT_EQ(t.length, BlocksOf(sources[i].pcm.size())) << i;
        }
    }
}

// Nothing that cannot be decoded burns as silence: the plan is refused before anything is
// written, and sources that are not local files are never opened.
TEST_F(AudioBurnTool, SourcesThatCannotBeDecodedAreRefused) {
    const Source good = Tone("good.wav", 44100, 2);
    const std::string text = dir.WriteFile("notes.wav", "not a sound file\n").string();
    const std::string list = dir.WriteFile("list.m3u", good.file.string() + "\n").string();
    for (const std::string& bad : {text, list, Out("missing.wav").string(),
                                   "concat:" + good.file.string() + "|" + good.file.string(),
                                   std::string("http://127.0.0.1:9/good.wav")}) {
        SCOPED_TRACE(bad);
        for (const bool plan : {true, false}) {
            const auto r = Burn({good, {bad, 0, {}}}, {"--sao", "--to", "drive:cd-r"}, {}, plan);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.errors.find("engine code -1123"), std::string::npos) << r.errors;
            EXPECT_EQ(r.output.find("writer 1 phase"), std::string::npos) << "nothing written";
        }
    }
}

// A damaged sound file of gigabytes (a frame or a stream header, then zeros; sparse) is refused
// as the others are, and the burn holds only a bounded part of it: the decoder reads no
// further than its bound without a packet.
TEST_F(AudioBurnTool, DamagedSoundOfGigabytesIsRefusedInBoundedMemory) {
    const Source good = Tone("good.wav", 44100, 2);
    for (const auto kind : {testsupport::DamagedSound::kMp3Frame,
                            testsupport::DamagedSound::kFlacHeader}) {
        const fs::path damaged = Out(kind == testsupport::DamagedSound::kMp3Frame ? "damaged.mp3"
                                                                                  : "damaged.flac");
        SCOPED_TRACE(damaged.filename());
        testsupport::WriteDamagedSound(damaged, kind);
        const auto r = Burn({good, {damaged, 0, {}}}, {"--sao", "--to", "drive:cd-r"}, {}, false);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.errors.find("engine code -1123"), std::string::npos) << r.errors;
        EXPECT_EQ(r.output.find("writer 1 phase"), std::string::npos) << "nothing written";
    }
    // The largest of this test's programs, imagetool among them.
    struct rusage children {};
    ::getrusage(RUSAGE_CHILDREN, &children);
    EXPECT_LT(static_cast<uint64_t>(children.ru_maxrss) * 1024, uint64_t{1} << 30);
}

// A CD's table of contents numbers at most 99 tracks: a 100th is refused before anything is
// written, whichever way the disc is made, and the CD-R stays blank and loads again.
TEST_F(AudioBurnTool, AHundredTracksAreRefusedOnEveryPath) {
    const Source first = Tone("t1.wav", 4 * 588, 2);
    std::vector<Source> sources = {first};
    for (int i = 2; i <= 100; ++i) {
        const fs::path copy = Out("t" + std::to_string(i) + ".wav");
        fs::copy_file(first.file, copy);
        sources.push_back({copy, 0, {}});
    }
    const std::string tool = isotest::ImagetoolPath().string();
    const struct {
        const char* what;
        bool toImage, sao;
    } cases[] = {
        {"track at once", false, false}, {"session at once", false, true}, {"image", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path state = Out(std::string(c.what) + ".state");
        const fs::path image = Out(std::string(c.what) + ".qrz");
        ASSERT_EQ(RunTool({tool, "medium", "new", "cd-r", state.string()}).exitCode, 0);
        const std::string blank = ReadFile(state);
        std::vector<std::string> options = {
            "--to", c.toImage ? "image:" + image.string() : "state:" + state.string()};
        if (c.sao)
            options.push_back("--sao");
        const auto r = Burn(sources, options, {}, false);
        EXPECT_EQ(r.exitCode, 1) << r.output << r.errors;
        EXPECT_NE(r.errors.find("(engine code -1135)"), std::string::npos) << r.errors;
        EXPECT_NE(r.errors.find("A CD holds at most 99 tracks"), std::string::npos) << r.errors;
        EXPECT_EQ(r.output.find("writer 1 phase"), std::string::npos) << "nothing written";
        EXPECT_FALSE(fs::exists(image));
        if (c.toImage)
            continue;
        // The refused CD-R: the same blank medium, exported and burnt as any other.
        EXPECT_EQ(ReadFile(state), blank);
        const fs::path out = Out(std::string(c.what) + " export");
        const auto exported = RunTool({tool, "medium", "export", state.string(), out.string()});
        EXPECT_EQ(exported.exitCode, 0) << exported.errors;
        const auto again =
            Burn({first}, {"--to", "state:" + state.string(), "--export", out.string()}, {}, false);
        ASSERT_EQ(again.exitCode, 0) << again.output << again.errors;
        EXPECT_EQ(CdInfoTracks(out / "d1" / "disc.cue").size(), 2u) << "track 1 and the lead-out";
    }
}

TEST_F(AudioBurnTool, OptionsThatDoNotFitAreRefused) {
    const Source good = Tone("good.wav", 44100, 2);
    const std::vector<std::vector<std::string>> cases = {
        {"--cd-extra", "--to", "drive:cd-r"},     // CD-Extra without data
        {},                                       // no destination
        {"--pause", "-1", "--to", "drive:cd-r"},  // a pause is seconds from 0
        {"--pause", "x", "--to", "drive:cd-r"},
    };
    for (const auto& options : cases) {
        const auto r = Burn({good}, options);
        EXPECT_EQ(r.exitCode, 2) << r.output << r.errors;
    }
}

}  // namespace
