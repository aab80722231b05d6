/*
 * Runs MP3 encoding on a detached worker while the main thread shows its progress. Both public
 * starts turn their input into plain path jobs and pass them to Start, which creates the shared
 * Run, attaches the sheet, launches the worker and starts the timer. While the worker encodes, the
 * timer copies the Run's counters and file name into the sheet, and cancelling only raises a flag
 * in the Run. When the worker is done it hands over to Finish on the main thread, which closes the
 * sheet and posts the result.
 */
#include "GUI/ProjectWindow/Audio/Mp3EncoderWindowController.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <mutex>
#include <utility>

#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace gui {

using platform::kit::Sheet;

namespace {

constexpr double kEncodeTimerSeconds = 0.2;

// Passed to the run as a hook, so the stored defaults are read when RunMp3Encoding calls it, not
// when the jobs are collected.
Mp3EncoderSettings ReadSettings() {
    const platform::kit::UserDefaults& defaults = platform::kit::UserDefaults::standard();
    return mp3EncoderSettingsOf(defaults.integerForKey(PYQMP3QualityKey),
                                defaults.integerForKey(PYQMP3BitRateKey),
                                defaults.integerForKey(PYQMP3ChannelKey));
}

// Turns byte counts into a bar step: 3,000,000 of 4,000,000 gives 0.75, so step 750. A total of 0,
// as before any size is known, gives an empty bar instead of a division by zero, and the clamp
// keeps a count beyond the total at 1000.
int BarValue(double read, double total) {
    if (total <= 0)
        return 0;
    return static_cast<int>(std::clamp(read / total, 0.0, 1.0) * mp3EncoderBarSteps());
}

}  // namespace

// The bit rate is clamped while still 64 bits wide, since narrowing first could turn a huge stored
// value into a plausible one: 4294967424 would become 128, but here gives 1000. An unknown channel
// tag fails both comparisons and so ends as two channels, kSeparate.
Mp3EncoderSettings mp3EncoderSettingsOf(qlonglong quality, qlonglong bitRate,
                                        qlonglong channelTag) {
    Mp3EncoderSettings settings;
    settings.quality = quality == 1 || quality == 2 ? static_cast<int>(quality) : 0;
    settings.bitRate = static_cast<int>(std::clamp<qlonglong>(bitRate, 0, 1000));
    settings.channels = channelTag == kMp3ChannelMono ? 1 : 2;
    settings.stereo =
        channelTag == kMp3ChannelJointStereo ? Mp3EncStereo::kJoint : Mp3EncStereo::kSeparate;
    return settings;
}

// Owned jointly by the controller and the worker's closure, so it outlives whichever lets go
// first. Jobs, notification and calls are set before the thread starts; during the run the two
// sides meet only in the counters, the cancel flag and the locked name.
struct Mp3EncoderWindowController::Run {
    std::vector<Mp3EncodeJob> jobs;
    QString notification;
    Mp3EncoderCalls calls;
    Mp3EncodeCounters counters;
    std::atomic<bool> cancelEncoding{false};
    Mp3EncodeRunResult result;  // the worker's, read after its hand-over

    void setFileName(const std::string& name) {
        const std::lock_guard<std::mutex> lock(nameLock);
        fileNameString = platform::kit::pathText(name);
    }
    QString fileName() {
        const std::lock_guard<std::mutex> lock(nameLock);
        return fileNameString;
    }

  private:
    std::mutex nameLock;
    QString fileNameString;  // the file being encoded, replaced between files
};

Mp3EncoderWindowController::Mp3EncoderWindowController(BaseLayoutWinCtlr& owner) : owner_(owner) {}

// The worker is not waited for. Clearing the flag makes a later hand-over skip Finish, the cancel
// flag lets the worker end early on its own share of the Run, and the timer has to stop because
// its callback holds `this`.
Mp3EncoderWindowController::~Mp3EncoderWindowController() {
    *alive_ = false;
    if (run_ != nullptr)
        run_->cancelEncoding = true;
    stopEncodeTimer();
}

void Mp3EncoderWindowController::startEncodingFileForAudioConversionWindow(
    const std::map<QString, QString>& filesToEncode, platform::kit::Window* window) {
    std::vector<Mp3EncodeJob> jobs;
    // The sheet shows the output's file name: a job writing "/Out/Song.mp3" appears as "Song.mp3".
    for (const auto& [source, output] : filesToEncode)
        jobs.push_back({platform::kit::nativePathString(source),
                        platform::kit::nativePathString(output),
                        platform::kit::nativePathString(QFileInfo(output).fileName()), true});
    Start(std::move(jobs), PYQ_Mp3FinishedEncodingForAudioConversionNotification, window);
}

void Mp3EncoderWindowController::startEncodingFileArrayWindow(
    const std::map<FS_Node*, QString>& filesToEncode, const std::vector<FS_Node*>& arrayOfKeys,
    platform::kit::Window* window) {
    // The tree is read here, on the main thread; the worker gets plain paths.
    std::vector<Mp3EncodeJob> jobs;
    for (FS_Node* node : arrayOfKeys) {
        const auto source = filesToEncode.find(node);
        const char* output = GetFullPathNameNode(node);
        // A node without a source entry or a full path is left out of the run without being
        // reported as failed; one without a title stays in, with an empty name.
        if (source == filesToEncode.end() || output == nullptr)
            continue;
        const char* title = GetTitleNode(node);
        jobs.push_back({platform::kit::nativePathString(source->second), output,
                        title != nullptr ? title : "", false});
    }
    Start(std::move(jobs), PYQ_Mp3FinishedEncodingNotification, window);
}

// Built on the first run and reused by later ones; the QPointer turns null if the sheet is
// deleted, so the next run builds a new one. False means there is no window to build it on.
bool Mp3EncoderWindowController::LoadProgressSheet() {
    if (encoderProgressWindow_ == nullptr && owner_.window() != nullptr)
        encoderProgressWindow_ = buildMp3EncoderSheet(*this, owner_.window());
    return encoderProgressWindow_ != nullptr;
}

void Mp3EncoderWindowController::Start(std::vector<Mp3EncodeJob> jobs, const QString& notification,
                                       platform::kit::Window* window) {
    // One run at a time; the window's owner never asks for a second.
    if (run_ != nullptr || window == nullptr || !LoadProgressSheet())
        return;
    auto run = std::make_shared<Run>();
    run->jobs = std::move(jobs);
    run->notification = notification;
    run->calls = calls_;
    run_ = run;
    currentWindow = window;

    QDialog* sheet = encoderProgressWindow_;
    // The sheet may still show the previous run's values.
    for (const char* bar : {"currentProgBar", "overallProgBar"})
        sheet->findChild<QProgressBar*>(QString::fromLatin1(bar))->setValue(0);
    sheet->findChild<QLabel*>(QStringLiteral("currentFileTextField"))->clear();
    auto* cancel = sheet->findChild<QPushButton*>(QStringLiteral("cancelEncodeButton"));
    // Cancel stays disabled while the sheet is being attached. run_ is already set, so a click
    // after that has a flag to raise.
    cancel->setEnabled(false);
    if (!Sheet::isAttached(sheet))
        Sheet::begin(sheet, window, [](int) {});
    cancel->setEnabled(true);

    // The worker keeps its own reference to the flag, because reading alive_ through `this` would
    // fail once the controller is gone.
    std::shared_ptr<bool> alive = alive_;
    platform::kit::detachThread([this, run, alive] {
        Mp3EncodeRunHooks hooks{ReadSettings,
                                [&run](const std::string& name) { run->setFileName(name); }};
        run->result =
            RunMp3Encoding(run->jobs, run->counters, run->cancelEncoding, hooks, run->calls);
        platform::kit::performOnMainThread(
            [this, run, alive] {
                if (*alive)
                    Finish(run);
            },
            true);
    });
    startEncodeTimer();
}

void Mp3EncoderWindowController::Finish(const std::shared_ptr<Run>& run) {
    QDialog* sheet = encoderProgressWindow_;
    // A run quicker than the timer still ends showing its last file, both bars full.
    if (!run->cancelEncoding.load() && sheet != nullptr) {
        for (const char* bar : {"currentProgBar", "overallProgBar"})
            sheet->findChild<QProgressBar*>(QString::fromLatin1(bar))
                ->setValue(mp3EncoderBarSteps());
        if (const QString name = run->fileName(); !name.isEmpty())
            sheet->findChild<QLabel*>(QStringLiteral("currentFileTextField"))->setText(name);
    }
    // The timer stops before the sheet ends and run_ is dropped, so no tick follows the final
    // values set above.
    stopEncodeTimer();
    platform::kit::Window* window = currentWindow;
    if (window != nullptr && window->isMiniaturized())
        window->deminiaturize();
    if (sheet != nullptr)
        Sheet::end(sheet, 1);
    // Dropped before the post, so isEncoding() is already false for the notification's receivers
    // and one of them can start the next run. The `run` argument keeps the results alive until the
    // end.
    run_.reset();
    QStringList failedFiles;
    for (const std::string& source : run->result.failedSources)
        failedFiles << platform::kit::pathText(source.c_str());
    const QVariantMap userInfo{
        {QStringLiteral("NumEncodedKey"), run->result.numEncoded},
        {QStringLiteral("CancelKey"), run->result.cancelled},
        {QStringLiteral("EncodeFailKey"), run->result.failed},
        {QStringLiteral("FailedFilesKey"), failedFiles},
    };
    platform::kit::NotificationCenter::defaultCenter().post(run->notification, window, userInfo);
}

// Only asks the worker to stop: the sheet, the timer and run_ stay until Finish, so isEncoding()
// remains true for a while after the click.
void Mp3EncoderWindowController::cancelEncode(QObject* /*sender*/) {
    if (run_ != nullptr)
        run_->cancelEncoding = true;
}

void Mp3EncoderWindowController::startEncodeTimer() {
    // A second timer would replace the pointer to the first, which could then no longer be stopped
    // here.
    if (encodeTimer != nullptr)
        return;
    encodeTimer = platform::kit::Timer::scheduled(
        kEncodeTimerSeconds, true,
        [this](platform::kit::Timer& timer) { encodeTimerFunction(timer); });
}

// Can be called repeatedly: Finish and the destructor both do, with or without a timer running.
void Mp3EncoderWindowController::stopEncodeTimer() {
    if (encodeTimer != nullptr)
        encodeTimer->invalidate();
    encodeTimer = nullptr;
}

void Mp3EncoderWindowController::encodeTimerFunction(platform::kit::Timer& /*timer*/) {
    QDialog* sheet = encoderProgressWindow_;
    if (run_ == nullptr || sheet == nullptr)
        return;
    const Mp3EncodeCounters& c = run_->counters;
    sheet->findChild<QProgressBar*>(QStringLiteral("currentProgBar"))
        ->setValue(BarValue(c.currentBytesRead.load(), c.currentTotalBytes.load()));
    sheet->findChild<QProgressBar*>(QStringLiteral("overallProgBar"))
        ->setValue(BarValue(c.overallBytesRead.load(), c.overallTotalBytes.load()));
    // Empty until the worker has reported its first file; the label is then left as it is.
    const QString name = run_->fileName();
    if (!name.isEmpty())
        sheet->findChild<QLabel*>(QStringLiteral("currentFileTextField"))->setText(name);
}

}  // namespace gui
