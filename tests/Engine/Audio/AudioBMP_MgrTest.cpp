/*
 * Runs whole conversions on generated audio and checks the files they leave, the result and the
 * progress reports. Convert passes a source-to-destination map to a manager and records its
 * reports in a ConversionRun, whose cancel flag the manager also watches; a test's own callback
 * can therefore cancel or break the run from inside a report. Output is compared with header bytes
 * worked out by hand and with what sox, soxi and ffprobe read. Cases that limit or break the
 * process's file access run in a child process, which answers through its exit code.
 */
#include "Engine/Audio/AudioBMP_Mgr.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "tests/Engine/Audio/ConversionFixture.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Platform/Media/AudioFixtures.h"
#include "tests/support/FailingReads.h"
#include "tests/support/TempDir.h"

namespace {

using audiotest::ConversionRun;
using Result = AudioBMP_Mgr::Result;
namespace fs = std::filesystem;

class Conversion : public ::testing::Test {
  protected:
    // Runs one conversion to its end on the calling thread. The report is stored before `extra` is
    // called, so a callback finds its own report as the last one in run.reports, and setting
    // run.cancel there acts on the conversion in progress.
    void Convert(ConversionRun& run, const std::map<std::string, std::string>& files,
                 AudioBMP_Mgr::ProgressSink extra = nullptr) {
        AudioBMP_Mgr mgr(
            files,
            [&](double value, const std::string& file) {
                run.reports.push_back({value, file});
                if (extra)
                    extra(value, file);
            },
            &run.cancel);
        run.result = mgr.convertFile();
    }
    std::string Out(const char* name) const { return (dir.Path() / name).string(); }

    engine::ScopedDiagSink quiet{nullptr};
    testsupport::TempDir dir;
};

// A failing tool is recorded without ending the test, and its output is returned all the same, so
// the caller's comparison then fails too.
std::string Tool(const std::vector<std::string>& argv) {
    const isotest::ToolResult r = isotest::RunTool(argv);
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    return r.output;
}

// Reads four bytes at `at` without a bounds check; callers assert the file's size first.
uint32_t Field32(const std::string& bytes, size_t at, bool bigEndian) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + at;
    return bigEndian ? byteorder::LoadBE32(p) : byteorder::LoadLE<uint32_t>(p);
}

// Ten seconds of audio in each format: header fields by hand, by soxi and by ffprobe, and
// the samples after the header bit-exact against sox's reading of the source.
TEST_F(Conversion, HeadersAndSamplesOfTenSeconds) {
    struct Case {
        const char* name;
        uint64_t size;
        bool bigEndian;
        std::vector<std::pair<size_t, uint32_t>> fields;
    };
    // Ten seconds are 10 * 44100 frames * 4 bytes = 1764000 bytes of samples. WAV puts 44 bytes
    // before them and AIFF 54. The container size leaves out its own first 8 bytes (1764044 - 8 =
    // 1764036), and the AIFF sample chunk counts 8 more for its offset and block size fields, both
    // zero: 1764008.
    const std::vector<Case> cases = {
        {"out.wav", 1764044, false, {{4, 1764036}, {40, 1764000}, {24, 44100}, {28, 176400}}},
        {"out.aif", 1764054, true, {{4, 1764046}, {42, 1764008}, {46, 0}, {50, 0}}},
    };
    const auto source = audiotest::Sine(dir.Path() / "src.wav", 10, 44100, 2);
    const std::string pcm = audiotest::SoxPcm(source);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConversionRun run;
        Convert(run, {{source.string(), Out(c.name)}});
        ASSERT_EQ(run.result, Result::kDone);
        EXPECT_TRUE(run.ReachedDone());
        const std::string file = testsupport::ReadFile(Out(c.name));
        ASSERT_EQ(file.size(), c.size);
        for (const auto& [at, value] : c.fields)
            EXPECT_EQ(Field32(file, at, c.bigEndian), value) << "offset " << at;
        const size_t header = c.size - 1764000;
        const std::string samples = file.substr(header);
        // AIFF stores the high byte first, so its samples are swapped before the comparison.
        // EXPECT_TRUE on == keeps a mismatch from printing megabytes of samples.
        EXPECT_TRUE((c.bigEndian ? audiotest::Swapped(samples) : samples) == pcm);
        EXPECT_EQ(Tool({"soxi", "-s", Out(c.name)}), "441000\n");
        EXPECT_EQ(Tool({"soxi", "-r", Out(c.name)}), "44100\n");
        EXPECT_EQ(Tool({"soxi", "-c", Out(c.name)}), "2\n");
        EXPECT_EQ(Tool({"ffprobe", "-v", "error", "-show_entries",
                        "stream=sample_rate,channels,duration_ts", "-of", "csv=p=0", Out(c.name)}),
                  "44100,2,441000\n");
    }
    const std::string aiff = testsupport::ReadFile(Out("out.aif"));
    // The COMM body starts at 20: channels in two bytes, the frame count at 22, the sample size at
    // 26 and the rate at 28 as a ten-byte extended number. The explicit length of 10 keeps the
    // zero bytes in the expected string.
    EXPECT_EQ(byteorder::LoadBE16(reinterpret_cast<const uint8_t*>(aiff.data()) + 20), 2);
    EXPECT_EQ(Field32(aiff, 22, true), 441000u);
    EXPECT_EQ(aiff.substr(28, 10), std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10));
}

TEST_F(Conversion, DestinationExtensionChoosesTheFormat) {
    const auto source = audiotest::Sine(dir.Path() / "src.wav", 1, 44100, 2);
    // The extension is matched without regard to case. Whatever is not .wav, even .mp3 or no
    // extension at all, becomes AIFF.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"a.wav", "RIFF"},  {"b.WAV", "RIFF"}, {"c.aif", "FORM"},
        {"d.AIFF", "FORM"}, {"e.mp3", "FORM"}, {"f", "FORM"},
    };
    for (const auto& [name, magic] : cases) {
        SCOPED_TRACE(name);
        ConversionRun run;
        Convert(run, {{source.string(), Out(name)}});
        ASSERT_EQ(run.result, Result::kDone);
        EXPECT_EQ(testsupport::ReadFile(Out(name)).substr(0, 4), magic);
    }
}

TEST_F(Conversion, MonoHalfRateBecomesStereoFullRate) {
    const auto source = audiotest::Sine(dir.Path() / "mono.wav", 1, 22050, 1);
    ConversionRun run;
    Convert(run, {{source.string(), Out("out.wav")}});
    ASSERT_EQ(run.result, Result::kDone);
    // One second stays one second: 22050 mono frames become 44100 stereo frames.
    EXPECT_EQ(Tool({"soxi", "-s", Out("out.wav")}), "44100\n");
    EXPECT_EQ(Tool({"soxi", "-c", Out("out.wav")}), "2\n");
    EXPECT_EQ(Tool({"soxi", "-r", Out("out.wav")}), "44100\n");
}

TEST_F(Conversion, EmptySourceGivesHeaderOnly) {
    // A length of zero gives a valid WAV with no samples, which must convert as a success and not
    // count as unreadable.
    const auto source = audiotest::Ffmpeg(
        {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "0", "-c:a", "pcm_s16le"},
        dir.Path() / "empty.wav");
    ConversionRun run;
    Convert(run, {{source.string(), Out("out.wav")}});
    ASSERT_EQ(run.result, Result::kDone);
    const std::string file = testsupport::ReadFile(Out("out.wav"));
    ASSERT_EQ(file.size(), 44u);
    EXPECT_EQ(Field32(file, 40, false), 0u);
}

TEST_F(Conversion, CancelInSecondOfThreeKeepsTheFirst) {
    // The map sorts by source path, and the test relies on the files being converted in that
    // order: 1, 2, 3.
    std::map<std::string, std::string> files;
    for (const char* name : {"1", "2", "3"})
        files[audiotest::Sine(dir.Path() / (std::string(name) + ".wav"), 2, 44100, 2).string()] =
            Out((std::string("out") + name + ".wav").c_str());
    ConversionRun run;
    Convert(run, files, [&](double, const std::string& file) {
        // Cancels at the second report in a row that names 2.wav, when that file is already under
        // way. The size check comes first because size() - 2 would wrap around with a single
        // report.
        if (file == "2.wav" && run.reports.size() > 1 &&
            run.reports[run.reports.size() - 2].file == "2.wav")
            run.cancel = true;
    });
    EXPECT_EQ(run.result, Result::kCancelled);
    EXPECT_FALSE(run.ReachedDone());
    // Two seconds at 176400 bytes each after the 44-byte header: the file finished before the
    // cancel is kept whole.
    EXPECT_EQ(fs::file_size(Out("out1.wav")), 44u + 2 * 176400);
    EXPECT_FALSE(fs::exists(Out("out2.wav")));
    EXPECT_FALSE(fs::exists(Out("out3.wav")));
}

TEST_F(Conversion, ProgressNamesEachSourceAndEndsAtHundred) {
    const auto a = audiotest::Sine(dir.Path() / "a.wav", 1, 44100, 2);
    const auto b = audiotest::Sine(dir.Path() / "b.wav", 3, 44100, 2);
    ConversionRun run;
    Convert(run, {{a.string(), Out("a.aif")}, {b.string(), Out("b.aif")}});
    ASSERT_EQ(run.result, Result::kDone);
    double last = 0;
    std::vector<std::string> names;
    // The last report is left out, since the ones before it must stay below 100. Writing i + 1 <
    // size() also holds for an empty list, where size() - 1 would wrap around.
    for (size_t i = 0; i + 1 < run.reports.size(); ++i) {
        EXPECT_GE(run.reports[i].value, last);
        EXPECT_LT(run.reports[i].value, 100);
        last = run.reports[i].value;
        // Runs of reports with the same name collapse into one entry, so a name that came back
        // after another file would show up as an extra entry. Reports without a name are skipped.
        if (!run.reports[i].file.empty() && (names.empty() || names.back() != run.reports[i].file))
            names.push_back(run.reports[i].file);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.wav", "b.wav"}));
    EXPECT_GT(last, 99.0);
    EXPECT_TRUE(run.ReachedDone());
}

// Failures stop the run and leave no partial destination; the bar never reaches 100.
TEST_F(Conversion, SourcesAndDestinationsThatFail) {
    const auto good = audiotest::Sine(dir.Path() / "good.wav", 1, 44100, 2);
    // In turn: no source, a source that is not audio, a destination in a folder that does not
    // exist, and a destination that is itself a folder.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {(dir.Path() / "missing.wav").string(), Out("out.wav")},
        {dir.WriteFile("text.mp3", "no audio here").string(), Out("out.wav")},
        {good.string(), Out("no-such-folder/out.wav")},
        {good.string(), dir.Path().string()},
    };
    for (const auto& [source, destination] : cases) {
        SCOPED_TRACE(source + " -> " + destination);
        ConversionRun run;
        Convert(run, {{source, destination}});
        EXPECT_EQ(run.result, Result::kFailed);
        EXPECT_FALSE(run.ReachedDone());
        EXPECT_FALSE(fs::exists(Out("out.wav")));
    }
}

// The destination runs out of room (a file-size limit in a child, whose signal is ignored
// so that the write fails): the run fails and removes the partial file.
TEST_F(Conversion, FullDestinationFailsAndRemovesThePartialFile) {
    const auto source = audiotest::Sine(dir.Path() / "src.wav", 5, 44100, 2);
    const std::string destination = Out("out.wav");
    // A size limit cannot be raised again by an ordinary process once its hard value is lowered,
    // so it is set in a child and the test process keeps its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills the process at the limit; ignored, it lets the write return an
        // error that the conversion can report. Five seconds need 882044 bytes, well past the
        // 300000 allowed.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{300000, 300000};
        setrlimit(RLIMIT_FSIZE, &limit);
        ConversionRun run;
        Convert(run, {{source.string(), destination}});
        // Each outcome has its own bit, so 1 alone means failed, never at 100 and nothing left
        // behind. _exit ends the child here, without going back into the test runner or running
        // exit handlers.
        _exit((run.result == Result::kFailed ? 1 : 0) | (run.ReachedDone() ? 2 : 0) |
              (fs::exists(destination) ? 4 : 0));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status means something only if the child ended by itself, not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "1 failed, 2 reached 100, 4 partial file left";
}

// The source stops being readable after the first step (in a child, whose reads of it fail
// from then on): the run fails at once, with no partial file and no bar at 100.
TEST_F(Conversion, ReadErrorMidwayFailsAndRemovesThePartialFile) {
    const auto source = audiotest::Sine(dir.Path() / "src.wav", 5, 44100, 2);
    const std::string destination = Out("out.wav");
    const int code = testsupport::ExitCodeInChild([&] {
        bool failing = false;
        ConversionRun run;
        Convert(run, {{source.string(), destination}}, [&](double value, const std::string&) {
            // A value above zero shows that the source is open and partly converted, so there is a
            // descriptor to break. Once that has worked, `failing` keeps it from being done again.
            if (value > 0 && !failing)
                failing = testsupport::FailReadsOf(testsupport::DescriptorOf(source));
        });
        // Bit 8 tells a read failure that was never set up from a conversion that wrongly
        // succeeded.
        return (run.result == Result::kFailed ? 1 : 0) | (run.ReachedDone() ? 2 : 0) |
               (fs::exists(destination) ? 4 : 0) | (failing ? 0 : 8);
    });
    EXPECT_EQ(code, 1) << "1 failed, 2 reached 100, 4 partial file left, 8 set-up failed";
}

// A source shorter than its header says ends the file where its samples end.
TEST_F(Conversion, SourceEndingEarlyGivesTheSamplesThereAre) {
    const auto wav = audiotest::Sine(dir.Path() / "src.wav", 6, 44100, 2);
    const auto flac =
        audiotest::Ffmpeg({"-i", wav.string(), "-c:a", "flac"}, dir.Path() / "c.flac");
    // Cutting the file in half leaves its header as it was, still announcing six seconds.
    fs::resize_file(flac, fs::file_size(flac) / 2);
    ConversionRun run;
    Convert(run, {{flac.string(), Out("out.wav")}});
    ASSERT_EQ(run.result, Result::kDone);
    const std::string file = testsupport::ReadFile(Out("out.wav"));
    EXPECT_GT(file.size(), 44u + 176400);
    EXPECT_LT(file.size(), 44u + 6 * 176400);
    // The header's sizes must follow the samples really written, not the length the source
    // announced: the whole file less 8, and less 44 for the data.
    EXPECT_EQ(Field32(file, 4, false), file.size() - 8);
    EXPECT_EQ(Field32(file, 40, false), file.size() - 44);
    // The cut decides how many samples survive, so they are compared with the start of the full
    // source, as long as the output is.
    EXPECT_TRUE(file.substr(44) == audiotest::SoxPcm(wav).substr(0, file.size() - 44));
}

// The destination takes only a whole file: converting a file onto itself reads it whole
// first, and a cancelled file leaves what stood at its destination.
TEST_F(Conversion, ADestinationIsReplacedOnlyByAWholeFile) {
    const fs::path wav = audiotest::Sine(dir.Path() / "self.wav", 1, 44100, 2);
    // The decoded samples are kept before the run, because the conversion replaces the very file
    // they come from.
    const std::string before = audiotest::FfmpegPcm(wav);
    ConversionRun self;
    Convert(self, {{wav.string(), wav.string()}});
    EXPECT_EQ(self.result, Result::kDone);
    EXPECT_EQ(fs::file_size(wav), 44u + 176400);
    EXPECT_TRUE(audiotest::FfmpegPcm(wav) == before);

    const fs::path old = dir.Path() / "old.aif";
    { std::ofstream(old) << "an older file"; }
    ConversionRun cancelled;
    // The cancel comes once some of the source is converted, so the older file is at stake while
    // new output is already being made.
    Convert(cancelled, {{wav.string(), old.string()}},
            [&](double value, const std::string&) { cancelled.cancel = value > 0; });
    EXPECT_EQ(cancelled.result, Result::kCancelled);
    std::ifstream in(old);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "an older file");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order. The full list also shows any working file left
    // behind by either conversion.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"old.aif", "self.wav"}));
}

TEST_F(Conversion, WaveHeaderForAnyLength) {
    WaveHeader h;
    // The length passed in is that of the whole file, header included: 2396 - 8 = 2388 (0x0954)
    // for RIFF and 2396 - 44 = 2352 (0x0930) for the data. The lengths given to the expected
    // strings keep their zero bytes.
    AudioBMP_Mgr::createWaveHeader(&h, 44 + 2352);
    const std::string bytes(reinterpret_cast<const char*>(h.bytes), sizeof h.bytes);
    EXPECT_EQ(bytes.substr(0, 16), std::string("RIFF\x54\x09\0\0WAVEfmt ", 16));
    EXPECT_EQ(bytes.substr(16, 20),
              std::string("\x10\0\0\0\x01\0\x02\0\x44\xAC\0\0\x10\xB1\x02\0\x04\0\x10\0", 20));
    EXPECT_EQ(bytes.substr(36), std::string("data\x30\x09\0\0", 8));
}

}  // namespace
