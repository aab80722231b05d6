/*
 * Runs a batch of MP3 encodes on a worker thread while the window's sheet follows it. Worker and
 * main thread meet in one Progress object per run: the worker writes the name and fraction that a
 * timer's Tick reads, and the cancel flag travels the other way. When the runner returns, its
 * outcome is passed to the main thread, where Finish clears up and posts the end. The object's own
 * fields have no lock, so start, cancel and destruction belong on the main thread.
 */
#include "GUI/Mp3Window/Mp3QueueEncoding.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <mutex>

#include "Engine/Audio/Mp3EncodeRun.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/LayoutNotifications.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"

namespace gui {

// Held by shared_ptr from both sides, so the worker can still use it after the window's object is
// gone. The flag and the fraction are atomics; the name is a QString and needs the mutex. Each run
// gets a new one, so an old cancel cannot stop the next run.
struct Mp3QueueEncoding::Progress {
    std::atomic<bool> cancel{false};
    std::atomic<double> done{0};
    std::mutex mutex;
    QString name;
};

namespace {

// Empty until setRunner fills it; start() takes an empty runner to mean defaultRunner().
Mp3QueueRunner& Runner() {
    static Mp3QueueRunner runner;
    return runner;
}

Mp3EncoderSettings UserSettings() {
    const platform::kit::UserDefaults& defaults = platform::kit::UserDefaults::standard();
    Mp3EncoderSettings settings;
    settings.quality = static_cast<int>(defaults.integerForKey(PYQMP3QualityKey));
    settings.bitRate = static_cast<int>(defaults.integerForKey(PYQMP3BitRateKey));
    settings.channels = static_cast<int>(defaults.integerForKey(PYQMP3ChannelKey));
    return settings;
}

}  // namespace

Mp3QueueRunner Mp3QueueEncoding::defaultRunner() {
    return [](const std::vector<Mp3QueueJob>& jobs, const std::atomic<bool>& cancel,
              const std::function<void(const QString&)>& fileStarted,
              const std::function<void(double)>& progress) {
        // Read on the main thread's defaults once: the same settings for every file.
        std::vector<Mp3EncodeJob> engineJobs;
        for (const Mp3QueueJob& job : jobs)
            engineJobs.push_back({QFile::encodeName(job.source).toStdString(),
                                  QFile::encodeName(job.output).toStdString(),
                                  QFileInfo(job.source).fileName().toStdString(), false});
        Mp3EncodeCounters counters;
        Mp3EncodeRunHooks hooks;
        const Mp3EncoderSettings settings = UserSettings();
        hooks.settings = [settings] { return settings; };
        hooks.fileStarted = [&](const std::string& name) {
            // Progress is worked out as a file begins, so the bar moves from file to file: 30 MB
            // read of 120 MB gives 0.25. A total of zero gives 0 and avoids the division.
            const double total = counters.overallTotalBytes.load();
            progress(total > 0 ? counters.overallBytesRead.load() / total : 0);
            fileStarted(QString::fromStdString(name));
        };
        const Mp3EncodeRunResult result = RunMp3Encoding(engineJobs, counters, cancel, hooks);
        // Also reached after a cancelled or failed run; the outcome, not the bar, tells how it
        // ended.
        progress(1);
        return Mp3QueueOutcome{result.numEncoded, result.cancelled, result.failed};
    };
}

void Mp3QueueEncoding::setRunner(Mp3QueueRunner runner) {
    // start() copies the runner, so a run under way keeps the one it began with.
    Runner() = std::move(runner);
}

Mp3QueueEncoding::Mp3QueueEncoding(BaseLayoutWinCtlr& window) : window_(window) {}

Mp3QueueEncoding::~Mp3QueueEncoding() {
    // The worker cannot be stopped from here, just asked: it sees the flag through its own share
    // of Progress. life_ dies with this object, so a Finish still waiting for the main thread
    // finds it expired and does nothing.
    if (progress_ != nullptr)
        progress_->cancel = true;
    // Tick is called through a captured this, so the timer must stop before the object goes.
    if (timer_ != nullptr)
        timer_->invalidate();
}

void Mp3QueueEncoding::start(std::vector<Mp3QueueJob> jobs) {
    // A second start during a run is ignored and its jobs are dropped.
    if (running_)
        return;
    running_ = true;
    progress_ = std::make_shared<Progress>();
    window_.setWorking(BaseLayoutWinCtlr::Work::Encoding, true);
    ShowSheet();
    timer_ = platform::kit::Timer::scheduled(
        0.2, true, [this](platform::kit::Timer&) { Tick(); }, window_.window());
    Mp3QueueRunner runner = Runner() ? Runner() : defaultRunner();
    // The worker may outlast this object. A weak pointer lets it notice that without keeping life_
    // alive.
    std::weak_ptr<int> life = life_;
    platform::kit::detachThread([this, life, runner, jobs = std::move(jobs), progress = progress_] {
        const Mp3QueueOutcome outcome = runner(
            jobs, progress->cancel,
            [progress](const QString& name) {
                // Tick copies the name on the main thread under the same mutex.
                std::lock_guard<std::mutex> lock(progress->mutex);
                progress->name = name;
            },
            [progress](double done) { progress->done = done; });
        platform::kit::performOnMainThread(
            [this, life, outcome] {
                // Tested on the main thread just before use; testing on the worker would leave
                // time for the object to be destroyed in between.
                if (!life.expired())
                    Finish(outcome);
            },
            false);
    });
}

void Mp3QueueEncoding::cancel() {
    // The sheet stays up and running_ stays true until the runner notices the flag and returns.
    if (running_ && progress_ != nullptr)
        progress_->cancel = true;
}

void Mp3QueueEncoding::Finish(const Mp3QueueOutcome& outcome) {
    if (timer_ != nullptr)
        timer_->invalidate();
    timer_ = nullptr;
    CloseSheet();
    // Cleared before the post, so an observer that starts another run is not turned away by
    // start().
    running_ = false;
    window_.setWorking(BaseLayoutWinCtlr::Work::Encoding, false);
    // The failure alert comes after the sheet is gone.
    platform::kit::NotificationCenter::defaultCenter().post(PYQ_Mp3FinishedEncodingNotification,
                                                            window_.window(),
                                                            {{kNumEncodedKey, outcome.numEncoded},
                                                             {kCancelKey, outcome.cancelled},
                                                             {kEncodeFailKey, outcome.failed}});
}

void Mp3QueueEncoding::ShowSheet() {
    auto* sheet = window_.outlet<QDialog>(QStringLiteral("PSWindow"));
    // Without the sheet the encoding still runs and posts its end; it merely shows nothing.
    if (sheet == nullptr)
        return;
    if (auto* title = window_.outlet<QLabel>(QStringLiteral("PSTitleField")))
        title->setText(GuiString(GuiKey("Encoding MP3 Files")));
    if (auto* text = window_.outlet<QLabel>(QStringLiteral("PStextField")))
        text->clear();
    if (auto* bar = window_.outlet<QProgressBar>(QStringLiteral("PSprogressBar"))) {
        // The sheet's controls are used again from run to run, so the bar, the text and the button
        // are put back to their starting state.
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    if (auto* cancel = window_.outlet<QPushButton>(QStringLiteral("PSImageCancelButton"))) {
        cancel->setEnabled(true);
        cancel->show();
    }
    platform::kit::Sheet::begin(sheet, window_.window(), {});
}

void Mp3QueueEncoding::CloseSheet() {
    auto* sheet = window_.outlet<QDialog>(QStringLiteral("PSWindow"));
    // Covers a run whose sheet was never shown or has already been ended.
    if (sheet == nullptr || !platform::kit::Sheet::isAttached(sheet))
        return;
    sheet->hide();
    platform::kit::Sheet::end(sheet, 1);
}

void Mp3QueueEncoding::Tick() {
    if (progress_ == nullptr)
        return;
    if (auto* bar = window_.outlet<QProgressBar>(QStringLiteral("PSprogressBar")))
        bar->setValue(static_cast<int>(progress_->done.load() * 100));
    if (auto* text = window_.outlet<QLabel>(QStringLiteral("PStextField"))) {
        std::lock_guard<std::mutex> lock(progress_->mutex);
        text->setText(progress_->name);
    }
}

}  // namespace gui
