// The balancing's worker against the main thread, for ThreadSanitizer: the window is made
// but never shown, so no paint thread of Qt's runs beside them.

#include <gtest/gtest.h>

#include <QProgressBar>

#include <atomic>
#include <filesystem>

#include "Engine/Burn/AudioTrackInfo.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/ProjectWindow/support/AudioWindowTesting.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace projectwindowtest {
namespace volumebalancingthreadtest {

namespace fs = std::filesystem;

class VolumeBalancingThreads : public ProjectWindowFixture {
  protected:
    // Track i has the volume 0.1 * (i + 1), so two tracks play at 0.1 and 0.2. Their mean of 0.15
    // gives the gains 1.5 and 0.75 expected below.
    std::unique_ptr<ReferenceAudioWinCtlr> Window(int tracks, double seconds) {
        auto w = OpenWindow<ReferenceAudioWinCtlr>(false);
        std::vector<fs::path> files;
        for (int i = 0; i < tracks; ++i)
            files.push_back(SoxSine(dir.Path() / ("t" + std::to_string(i) + ".wav"), seconds,
                                    0.1 * (i + 1)));
        AddTracks(*w, files);
        return w;
    }
    static float Gain(gui::BaseLayoutWinCtlr& w, int row) { return TrackRecordAt(w, row).gain; }
    // The hook on a worker while the main thread serves its events; `onTick` runs between.
    void Balance(gui::BaseLayoutWinCtlr& w, const std::function<void()>& onTick = {}) {
        // Atomic and shared with the worker, so the wait itself adds no race to those being looked
        // for.
        auto done = std::make_shared<std::atomic<bool>>(false);
        platform::kit::detachThread([&w, done] {
            w.balanceAudioVolume();
            done->store(true);
        });
        Until(
            [&] {
                if (onTick)
                    onTick();
                return done->load();
            },
            "the balancing ends");
        Until([] { return platform::kit::liveWorkers() == 0; }, "the worker ends");
        // The predicate stays false, so this serves events for the whole interval and lets what
        // the worker queued last arrive before a test reads the gains.
        testsupport::pumpUntil([] { return false; }, 20);
    }

    testsupport::TempDir dir;
};

// Calls the hook directly, without a burn or the switch, and then reads on the main thread what
// the worker worked out.
TEST_F(VolumeBalancingThreads, GainsAndProgressCrossToTheMainThread) {
    auto w = Window(2, 1.0);
    Balance(*w);
    EXPECT_NEAR(Gain(*w, 0), 1.5F, 0.01F);
    EXPECT_NEAR(Gain(*w, 1), 0.75F, 0.01F);
    EXPECT_GT(w->outlet<QProgressBar>(QStringLiteral("PSprogressBar"))->value(), 0);
}

// The flag is written here while the worker is running. Volumes 0.1 to 0.4 would balance to about
// 2.5, 1.25, 0.83 and 0.63, so a gain of 1.0 in each row means none was written.
TEST_F(VolumeBalancingThreads, ACancelFromTheMainThreadLeavesEveryGain) {
    auto w = Window(4, 15.0);
    auto* bar = w->outlet<QProgressBar>(QStringLiteral("PSprogressBar"));
    Balance(*w, [&] {
        // The first of four equal tracks ends above 20 percent, so crossing 10 falls within it and
        // leaves three tracks unread.
        if (bar->value() > 10)
            w->cancelConvert = true;
    });
    ASSERT_TRUE(w->cancelConvert);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(Gain(*w, row), 1.0F) << row;
}

}  // namespace volumebalancingthreadtest
}  // namespace projectwindowtest
