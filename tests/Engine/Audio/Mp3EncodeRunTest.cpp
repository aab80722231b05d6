// Runs of the MP3 encoder over several files: what is counted, what stops a run, and that a
// stopped or failed file leaves nothing behind.

#include "Engine/Audio/Mp3EncodeRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/Platform/Media/Mp3Checks.h"
#include "tests/support/TempDir.h"

namespace mp3encoderuntest {

namespace fs = std::filesystem;

// Reads the file byte for byte; a file that cannot be opened gives the same empty string as an
// empty one.
std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Lists the entries of one folder without descending into subfolders. Directory iteration has no
// set order, so the names are sorted, which lets a test compare the whole folder with an exact
// list and notice a leftover file of any name.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Holds what one run needs and what it leaves behind. Nothing is reset between calls of Go: a
// raised cancel stays raised and started keeps growing, so each test makes its own.
struct RunFixture {
    Mp3EncodeCounters counters;
    std::atomic<bool> cancel{false};
    std::vector<std::string> started;
    // The second hook captures this, so the object must stay where it was built; the atomic member
    // already rules out copying and moving it.
    Mp3EncodeRunHooks hooks{[] { return Mp3EncoderSettings{}; },
                            [this](const std::string& name) { started.push_back(name); }};

    Mp3EncodeRunResult Go(const std::vector<Mp3EncodeJob>& jobs,
                          const Mp3EncoderCalls& calls = DefaultMp3EncoderCalls()) {
        return RunMp3Encoding(jobs, counters, cancel, hooks, calls);
    }
};

// Input and output folders for one test inside a temporary directory. Members are initialised in
// the order they are declared, so dir has to stand before the two paths derived from it.
struct Tones {
    testsupport::TempDir dir;
    fs::path in = dir.Path() / "in";
    fs::path out = dir.Path() / "out";
    Tones() {
        fs::create_directories(in);
        fs::create_directories(out);
    }
    // Makes count stereo tones and one job for each: Jobs(2) gives t1.wav and t2.wav in the input
    // folder, to become t1.mp3 and t2.mp3 in the output folder. A second call on the same object
    // writes the same names again.
    std::vector<Mp3EncodeJob> Jobs(int count, double seconds = 0.3) {
        std::vector<Mp3EncodeJob> jobs;
        for (int i = 1; i <= count; ++i) {
            const std::string name = "t" + std::to_string(i);
            audiotest::SoxSine(in / (name + ".wav"), seconds, 44100, 2);
            jobs.push_back({(in / (name + ".wav")).string(), (out / (name + ".mp3")).string(),
                            name + ".mp3", true});
        }
        return jobs;
    }
};

// The sources are runs of one letter and hold no MP3 frame, so they pass only if the name marks
// them as MP3, in capitals too.
TEST(Mp3EncodeRun, CopiesMp3SourcesWithoutCountingThem) {
    Tones t;
    std::vector<Mp3EncodeJob> jobs;
    for (const char* name : {"a.mp3", "b.MP3"}) {
        // The inner block ends the stream's life, so all bytes are on disk before the run opens
        // the file. Each file is filled with its own first letter, which would show up if the two
        // copies were swapped.
        const fs::path source = t.in / name;
        { std::ofstream(source, std::ios::binary) << std::string(12345, name[0]); }
        jobs.push_back({source.string(), (t.out / name).string(), name, true});
    }
    RunFixture run;
    const Mp3EncodeRunResult result = run.Go(jobs);
    EXPECT_EQ(result.numEncoded, 0);
    EXPECT_FALSE(result.failed);
    EXPECT_FALSE(result.cancelled);
    for (const char* name : {"a.mp3", "b.MP3"})
        EXPECT_TRUE(Contents(t.in / name) == Contents(t.out / name)) << name;
    // Copied bytes still move the overall progress, although the files do not count as encoded: 2
    // * 12345 = 24690 both read and in total.
    EXPECT_DOUBLE_EQ(run.counters.overallBytesRead.load(), 2 * 12345.0);
    EXPECT_DOUBLE_EQ(run.counters.overallTotalBytes.load(), 2 * 12345.0);
    EXPECT_EQ(run.started, (std::vector<std::string>{"a.mp3", "b.MP3"}));
}

// Converting a file onto itself reads it whole before it is replaced.
TEST(Mp3EncodeRun, AFileCopiedOntoItselfStaysWhole) {
    Tones t;
    const fs::path source = t.in / "same.mp3";
    { std::ofstream(source, std::ios::binary) << std::string(50000, 'm'); }
    RunFixture run;
    EXPECT_FALSE(run.Go({{source.string(), source.string(), "same.mp3", true}}).failed);
    EXPECT_EQ(Contents(source), std::string(50000, 'm'));
    // The single name also shows that no temporary file stays beside the source.
    EXPECT_EQ(Names(t.in), (std::vector<std::string>{"same.mp3"}));
}

TEST(Mp3EncodeRun, CancelDuringTheSecondOfThreeFiles) {
    Tones t;
    const auto jobs = t.Jobs(3);
    RunFixture run;
    // This replaces the fixture's own hook, so it must record the name itself. Raising the flag
    // here, on the run's own thread, makes the cancel fall in the second file every time, whatever
    // the speed of the machine.
    run.hooks.fileStarted = [&run](const std::string& name) {
        run.started.push_back(name);
        if (name == "t2.mp3")
            run.cancel = true;
    };
    const Mp3EncodeRunResult result = run.Go(jobs);
    // The file that was cut short is counted as well as the finished one, so the count can exceed
    // the number of outputs.
    EXPECT_EQ(result.numEncoded, 2);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.failed);
    // The first file stays; the second is not left cut; the third was never begun.
    EXPECT_EQ(Names(t.out), (std::vector<std::string>{"t1.mp3"}));
    EXPECT_EQ(run.started, (std::vector<std::string>{"t1.mp3", "t2.mp3"}));
}

TEST(Mp3EncodeRun, AMissingOutputFolderEndsTheRun) {
    Tones t;
    auto jobs = t.Jobs(2);
    jobs[0].output = (t.out / "gone" / "t1.mp3").string();
    RunFixture run;
    const Mp3EncodeRunResult result = run.Go(jobs);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.numEncoded, 0);
    EXPECT_EQ(result.failedSources, std::vector<std::string>{jobs[0].source});
    EXPECT_TRUE(Names(t.out).empty());
    // An output that cannot be created ends the run at once, unlike an encoder failure, after
    // which the next file is still tried.
    EXPECT_EQ(run.started.size(), 1u);
}

// Encoder calls that fail on the first file only.
std::atomic<int> g_encodeCalls{0};
// Stands in for the real encode call and passes everything on except the fourth call. fetch_add
// returns the value before the addition, so the calls see 0, 1, 2 and then 3, which fails; the
// counter moves past 3 and later calls go through.
int FailFirstEncode(Mp3Encoder* h, const void* in, uint32_t n, uint32_t* consumed, uint8_t* out,
                    uint32_t size, const uint8_t* anc, uint32_t* ancLeft) {
    if (g_encodeCalls.fetch_add(1) == 3)
        return -1;
    return mp3EncEncode(h, in, n, consumed, out, size, anc, ancLeft);
}
// An open call that gives no encoder for any format.
Mp3Encoder* RefuseEverything(uint16_t, int, int) {
    return nullptr;
}

TEST(Mp3EncodeRun, AnEncoderErrorFailsTheRunAndLeavesNoCutFile) {
    Tones t;
    const auto jobs = t.Jobs(2);
    Mp3EncoderCalls calls = DefaultMp3EncoderCalls();
    calls.encode = FailFirstEncode;
    // The counter is global and outlives a test, so it must start from 0 here or the failure would
    // not come at the fourth call.
    g_encodeCalls = 0;
    RunFixture run;
    const Mp3EncodeRunResult result = run.Go(jobs, calls);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.numEncoded, 2);  // the encoder ran on both
    EXPECT_EQ(result.failedSources, std::vector<std::string>{jobs[0].source});
    EXPECT_EQ(Names(t.out), (std::vector<std::string>{"t2.mp3"}));
    EXPECT_EQ(audiotest::Probe(t.out / "t2.mp3").codec, "mp3");
}

TEST(Mp3EncodeRun, ARefusedFormatIsAFailureWithNoOutput) {
    Tones t;
    const auto jobs = t.Jobs(2);
    Mp3EncoderCalls calls = DefaultMp3EncoderCalls();
    calls.open = RefuseEverything;
    RunFixture run;
    const Mp3EncodeRunResult result = run.Go(jobs, calls);
    EXPECT_TRUE(result.failed);
    // No encoder was ever opened, so nothing counts, whereas a file that fails in the middle of
    // encoding does.
    EXPECT_EQ(result.numEncoded, 0);
    EXPECT_TRUE(Names(t.out).empty());
    EXPECT_EQ(run.started.size(), 2u);  // the run goes on to the next file
}

// Two runs at once, each with its own files, while another thread reads their progress.
TEST(Mp3EncodeRun, TwoRunsAtOnce) {
    Tones t;
    const auto jobs = t.Jobs(4, 0.5);
    // Each run has its own counters and cancel flag; only the folders are shared, and there the
    // file names differ.
    RunFixture first, second;
    std::atomic<bool> done{false};
    Mp3EncodeRunResult a, b;
    std::thread one([&] { a = first.Go({jobs[0], jobs[1]}); });
    std::thread two([&] { b = second.Go({jobs[2], jobs[3]}); });
    // Adding the loaded values up gives the loop a result to check; the point is that the counters
    // can be read while the runs write them.
    std::thread reader([&] {
        double seen = 0;
        while (!done.load())
            seen +=
                first.counters.overallBytesRead.load() + second.counters.currentBytesRead.load();
        EXPECT_GE(seen, 0);
    });
    // The order matters: a and b may be read only after both joins, and done is raised after them
    // so that the reader covers both runs. Joining the reader before done is set would wait
    // forever.
    one.join();
    two.join();
    done = true;
    reader.join();
    EXPECT_EQ(a.numEncoded, 2);
    EXPECT_EQ(b.numEncoded, 2);
    EXPECT_FALSE(a.failed || b.failed);
    EXPECT_EQ(Names(t.out), (std::vector<std::string>{"t1.mp3", "t2.mp3", "t3.mp3", "t4.mp3"}));
}

}  // namespace mp3encoderuntest
