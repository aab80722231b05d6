// Volume balancing: gains from the tracks' measured levels (checked against python's own
// reading of the samples), the peak guard, silent tracks, a cancel between tracks, and the
// gain reset when balancing is off.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QProgressBar>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "Engine/Burn/AudioTrackInfo.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/ProjectWindow/support/AudioWindowTesting.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace projectwindowtest {
namespace volumebalancingtest {

namespace fs = std::filesystem;

// The balancing as the design gives it, over the WAV files' own samples.
constexpr const char* kPythonGains = R"(
import struct, sys, wave
levels, peaks = [], []
for path in sys.argv[1:]:
    w = wave.open(path, 'rb')
    data = w.readframes(w.getnframes())
    block_sum = blocks = peak = 0
    for start in range(0, len(data), 37632):
        chunk = data[start:start + 37632]
        samples = struct.unpack('<%dh' % (len(chunk) // 2), chunk)
        magnitudes = [abs(s) for s in samples]
        peak = max([peak] + magnitudes)
        block_sum += sum(magnitudes) // (4 * len(chunk))
        blocks += 1
    levels.append(block_sum // blocks if blocks else 0)
    peaks.append(peak)
overall = int(sum(levels) / len(levels))
for level, peak in zip(levels, peaks):
    gain = struct.unpack('f', struct.pack('f', overall / level))[0] if level else 1.0
    if int(struct.unpack('f', struct.pack('f', peak * gain))[0]) > 32766:
        gain = 32767.0 / peak
    print('%.9g' % struct.unpack('f', struct.pack('f', gain))[0])
)";

fs::path Tone(const fs::path& out, double seconds, double volume) {
    return SoxSine(out, seconds, volume);
}

// Runs the script with the files as its arguments and reads back one gain per line, in file order.
// The script prints nine significant digits, enough for a float to come back unchanged. Parsing
// stops at the first thing that is not a number, so a caller has to check the count before it
// indexes the result.
std::vector<float> PythonGains(const std::vector<fs::path>& files) {
    // With -c, python puts "-c" itself in sys.argv[0], so the files start at sys.argv[1], where
    // the script's loops begin.
    std::vector<std::string> argv{"python3", "-c", kPythonGains};
    for (const fs::path& file : files)
        argv.push_back(file.string());
    const isotest::ToolResult run = isotest::RunTool(argv);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    std::vector<float> gains;
    std::istringstream lines(run.output);
    for (float gain = 0; lines >> gain;)
        gains.push_back(gain);
    return gains;
}

// The balancing tests' helpers over either fixture.
template <class Fixture>
class Balancing : public Fixture {
  protected:
    // Opens an audio window and adds the files as tracks in the given order, so that row n is
    // files[n].
    std::unique_ptr<ReferenceAudioWinCtlr> Window(const std::vector<fs::path>& files) {
        // The base class depends on the template parameter, so the compiler needs this-> to look
        // the name up there and the template keyword to read the angle bracket as an argument
        // list.
        auto w = this->template OpenWindow<ReferenceAudioWinCtlr>();
        AddTracks(*w, files);
        return w;
    }
    // Hands out a reference, so a test can plant a value in the record before the pass as well as
    // read it afterwards.
    static AudioTrackInfo& Record(gui::BaseLayoutWinCtlr& w, int row) {
        return TrackRecordAt(w, row);
    }
    // Runs the audio pass's balancing hook on a worker, as the size pass does, until it ends.
    void BalanceOnWorker(gui::BaseLayoutWinCtlr& w, const std::function<void()>& whileRunning = {}) {
        // The worker holds its own share of the flag, so its last store has a live target however
        // this function is left. The window is captured by reference and has to outlive the
        // worker.
        auto done = std::make_shared<std::atomic<bool>>(false);
        platform::kit::detachThread([&w, done] {
            w.balanceAudioVolume();
            *done = true;
        });
        Fixture::Until(
            [&] {
                // Called on the waiting thread at each check, before the flag is read. A test uses
                // it to watch the progress bar and to cancel in the middle of the work.
                if (whileRunning)
                    whileRunning();
                return done->load();
            },
            "the balancing ends");
        // The flag is set from inside the thread's body, so the thread can still be alive when it
        // reads true.
        Fixture::Until([] { return platform::kit::liveWorkers() == 0; }, "the worker ends");
        // What the worker handed over last.
        testsupport::pumpUntil([] { return false; }, 30);
    }
    // setChecked does not emit clicked, so the switch's action is called by hand after the box has
    // its new state.
    static void BalancingOn(gui::BaseLayoutWinCtlr& w, bool on) {
        w.outlet<QCheckBox>(QStringLiteral("Audio_Option_VolumeBalanceSwitch"))->setChecked(on);
        w.ALtoggleVolumeBalance(nullptr);
    }

    testsupport::TempDir dir;
};

using VolumeBalancingTest = Balancing<ProjectWindowFixture>;

TEST(BalancedGain, PeakGuardAndSilentTracks) {
    // One row of the gain rule: gain is overall / level, unless peak * gain goes past 32766, when
    // it becomes 32767 / peak.
    struct Case {
        const char* name;
        uint32_t level;
        int64_t overall;
        uint32_t peak;
        float gain;
    };
    // A peak of 16384 with gain 3 would reach 49152, so the gain drops to 32767 / 16384, just
    // under 2. A peak of 16383 with gain 2 gives exactly 32766 and stays. An overall level of 0
    // would give 0 / 10 = 0 and mute the track, so 1.0 is expected there, as for a level of 0,
    // which cannot be divided by.
    const Case cases[] = {
        {"quieter half", 1000, 1500, 8000, 1.5F},
        {"louder half", 2000, 1500, 16000, 0.75F},
        {"a peak of 32,767 with a gain above 1", 1000, 1500, 32767, 1.0F},
        {"a peak of 16,384 with a gain of 3", 1000, 3000, 16384,
         static_cast<float>(32767.0 / 16384.0)},
        {"a peak of -32,768", 1000, 1500, 32768, static_cast<float>(32767.0 / 32768.0)},
        {"just below the guard", 1000, 2000, 16383, 2.0F},
        {"a silent track", 0, 1500, 0, 1.0F},
        {"a silent layout", 10, 0, 40, 1.0F},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gui::BalancedGain(c.level, c.overall, c.peak), c.gain) << c.name;
}

// Volumes 0.2 and 0.4 have the mean 0.3, so the gains are about 0.3 / 0.2 = 1.5 and 0.3 / 0.4 =
// 0.75. Neither scaled peak comes near the guard.
TEST_F(VolumeBalancingTest, TwoTonesMeetAtTheirMeanLevelAsPythonComputesIt) {
    const std::vector<fs::path> files = {Tone(dir.Path() / "quiet.wav", 2.0, 0.2),
                                         Tone(dir.Path() / "loud.wav", 2.0, 0.4)};
    auto w = Window(files);
    BalancingOn(*w, true);
    gui::ClearCDSourcePath(&Record(*w, 0));
    BalanceOnWorker(*w);
    EXPECT_NEAR(Record(*w, 0).gain, 1.5F, 0.01F);
    EXPECT_NEAR(Record(*w, 1).gain, 0.75F, 0.01F);
    const std::vector<float> expected = PythonGains(files);
    ASSERT_EQ(expected.size(), 2u);
    // The wide tolerance above checks the arithmetic by hand; this one allows only a few units in
    // the last place, so the block sizes and integer divisions have to agree with the script's.
    EXPECT_FLOAT_EQ(Record(*w, 0).gain, expected[0]);
    EXPECT_FLOAT_EQ(Record(*w, 1).gain, expected[1]);
    // Four seconds of tone over a total of eight gives 50. The bar stops there after a full pass,
    // because the pauses add to the total but hold no samples to read.
    EXPECT_EQ(w->outlet<QProgressBar>(QStringLiteral("PSprogressBar"))->value(),
              static_cast<int>(4.0 * 176400 / (8.0 * 176400) * 100));  // pauses count as time
}

// The silent and the broken track both enter the mean with level 0. With tone level L the mean is
// L / 3; leaving the broken file out would make it L / 2, and the tone's gain would be one half
// instead of one third.
TEST_F(VolumeBalancingTest, ASilentOrUndecodableTrackKeepsGainOneAndLosesItsCdPath) {
    const fs::path silent = Tone(dir.Path() / "silent.wav", 1.0, 0.0);
    const fs::path tone = Tone(dir.Path() / "tone.wav", 1.0, 0.3);
    const fs::path broken = dir.WriteFile("broken.wav", "not a sound");
    auto w = Window({silent, tone, broken});
    FS_Node* fromCD = NodeAtIndex(w->ALgetAudioListRef(), 1);
    gui::AttachCDOriginTrackRecord(fromCD, QStringLiteral("/cd/02.cda"), QIcon());
    Record(*w, 1).bCopyPending = 0;
    BalancingOn(*w, true);
    BalanceOnWorker(*w);
    EXPECT_EQ(Record(*w, 0).gain, 1.0F);
    EXPECT_EQ(Record(*w, 2).gain, 1.0F);
    // The tone is the only sound: its level is three times the mean, peak unguarded.
    EXPECT_NEAR(Record(*w, 1).gain, 1.0F / 3.0F, 0.01F);
    EXPECT_TRUE(gui::CDSourcePath(&Record(*w, 1)).isEmpty());
}

TEST_F(VolumeBalancingTest, ACancelDuringTheThirdTrackReadsItToItsEndAndChangesNoGain) {
    std::vector<fs::path> files;
    // The third track lasts 90 seconds against one for the others, which leaves the waiting thread
    // time to see the bar move and cancel while that track is being read.
    for (int i = 1; i <= 5; ++i)
        files.push_back(Tone(dir.Path() / ("t" + std::to_string(i) + ".wav"), i == 3 ? 90.0 : 1.0,
                             0.1 * i));
    auto w = Window(files);
    // A starting value that balancing would not produce: the volumes 0.1 to 0.5 have the mean 0.3,
    // which gives gains of about 3, 1.5, 1, 0.75 and 0.6. Any gain written in spite of the cancel
    // therefore shows.
    for (int row = 0; row < 5; ++row)
        Record(*w, row).gain = 0.5F;
    BalancingOn(*w, true);
    auto* bar = w->outlet<QProgressBar>(QStringLiteral("PSprogressBar"));
    const double expected = static_cast<double>(w->totalTimeInSeconds) * 176400;
    // The bytes of samples in a track: the file's size less the 44 bytes of a plain WAV header.
    const auto pcm = [&](int track) {
        return static_cast<double>(fs::file_size(files[static_cast<size_t>(track)]) - 44);
    };
    // Past the first two tracks: the third is being read.
    const int third = static_cast<int>((pcm(0) + pcm(1)) / expected * 100) + 2;
    int ticks = 0;
    // A repeating timer on the main thread; its ticks show that events were still served while the
    // worker read.
    QPointer<platform::kit::Timer> timer = platform::kit::Timer::scheduled(
        0.001, true, [&](platform::kit::Timer&) { ++ticks; });
    BalanceOnWorker(*w, [&] {
        if (bar->value() >= third && !w->cancelConvert)
            w->cancelConvert = true;
    });
    // The callback refers to a local counter, so the timer has to stop before the test returns.
    timer->invalidate();
    // If the balancing ended before the threshold was seen, no cancel was set and the checks below
    // would mean nothing.
    ASSERT_TRUE(w->cancelConvert);
    EXPECT_GT(ticks, 0);  // the window went on while the tracks were read
    // On the same 104 seconds the third track ends at 92, or 88 percent, while the fourth would
    // end at 89. The exact match shows that the third was read out and the fourth was not started.
    const int throughThird = static_cast<int>((pcm(0) + pcm(1) + pcm(2)) / expected * 100);
    EXPECT_EQ(bar->value(), throughThird);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(Record(*w, row).gain, 0.5F) << row;
}

// ---- through the audio pass of a burn ----

class AudioPassBalancingTest : public Balancing<AudioRecorderFixture> {
  protected:
    // The audio window's Burn after the common checks, up to the options sheet.
    void PassUpToTheOptions(gui::BaseLayoutWinCtlr& w) {
        w.dstDriveRef = recorder;
        w.discInfo = gui::updatedDeviceList()->DDI_getDiscInfo(recorder);
        w.startBurnChecks();
        auto* options = w.outlet<QDialog>(QStringLiteral("burnOptionSheet"));
        Until([&] { return platform::kit::Sheet::isAttached(options); }, "the options sheet");
        // Seeing the sheet is enough, as it comes after the audio pass. It is ended and the burn
        // abandoned, so nothing is written and the same window can go through the pass again.
        platform::kit::Sheet::end(options, 1);
        w.abandonBurn();
        Until([&] { return !w.isBusy(); }, "the window is idle");
    }
};

// Both passes use the same records. The first has to leave gains other than 1.0, or the reset in
// the second would prove nothing.
TEST_F(AudioPassBalancingTest, TheAudioPassBalancesThroughItsHookAndResetsWhenOff) {
    const std::vector<fs::path> files = {Tone(dir.Path() / "a.wav", 1.0, 0.2),
                                         Tone(dir.Path() / "b.wav", 1.0, 0.4)};
    auto w = Window(files);
    BalancingOn(*w, true);
    PassUpToTheOptions(*w);
    EXPECT_NEAR(Record(*w, 0).gain, 1.5F, 0.01F);
    EXPECT_NEAR(Record(*w, 1).gain, 0.75F, 0.01F);

    // Switched off, the next burn starts from gains of 1.0.
    BalancingOn(*w, false);
    PassUpToTheOptions(*w);
    EXPECT_EQ(Record(*w, 0).gain, 1.0F);
    EXPECT_EQ(Record(*w, 1).gain, 1.0F);
}

// Balanced alone, a track's level would equal the mean and its gain would become 1.0. The planted
// 0.25 surviving shows that the pass neither balanced nor reset it.
TEST_F(AudioPassBalancingTest, ASingleTrackIsNotBalanced) {
    auto w = Window({Tone(dir.Path() / "a.wav", 0.5, 0.2)});
    Record(*w, 0).gain = 0.25F;
    BalancingOn(*w, true);
    PassUpToTheOptions(*w);
    EXPECT_EQ(Record(*w, 0).gain, 0.25F);
}

}  // namespace volumebalancingtest
}  // namespace projectwindowtest
