/*
 * Runs a database update across two threads. updateDatabaseFile shows the sheet, starts a
 * repeating timer and hands a shared Job to a detached worker, which fetches the answer and marks
 * it done. The timer polls for that mark on the main thread, takes the job and lets Finish check
 * the bytes, install them and choose the closing text. job_ is set from the start of a download
 * until the timer collects it, and that alone marks an update as under way.
 */
#include "GUI/DriveInfo/DBUpdaterWindowController.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

#include <atomic>

#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveDatabase/DriveDatabaseFile.h"
#include "GUI/DriveInfo/DeviceInfoController.h"
#include "GUI/DriveInfo/DriveUpdaterLayout.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Network/UrlFetch.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace gui {
namespace {

using platform::kit::Sheet;
using platform::kit::UrlFetch;
using platform::kit::UrlFetchResult;

constexpr double kProgressSeconds = 0.8;

DBUpdaterWindowController* g_dbUpdaterController = nullptr;

}  // namespace

// One download: the worker stores the answer, then sets `done`; the main thread reads the
// answer only after it saw `done`.
struct DBUpdaterWindowController::Job {
    UrlFetchResult result;
    std::atomic<bool> done{false};
    // Set once the answer is collected, so that a "Downloading" text that runs late cannot replace
    // the closing one.
    bool finished = false;  // main thread only
};

DBUpdaterWindowController::DBUpdaterWindowController() : WindowController(kDriveUpdaterLayout) {
    // The base class was given only the layout's name, so the layout has to be in the registry
    // before the window is loaded.
    registerDriveUpdaterLayout();
    addAction(QStringLiteral("updateDatabaseFile"), [this](QObject* s) { updateDatabaseFile(s); });
    addAction(QStringLiteral("okAction"), [this](QObject* s) { okAction(s); });
}

DBUpdaterWindowController::~DBUpdaterWindowController() {
    // The timer's callback holds a bare `this` and must not fire after the object is gone. The
    // worker needs no stopping here: it holds the shared job and a guarded label pointer, not the
    // controller.
    StopProgressTimer();
    if (g_dbUpdaterController == this)
        g_dbUpdaterController = nullptr;
}

void DBUpdaterWindowController::awakeFromNib() {
    outlet<QPushButton>(QStringLiteral("okButton"))->setEnabled(false);
    window()->center();
}

void DBUpdaterWindowController::SetText(const char* key) {
    outlet<QLabel>(QStringLiteral("textField"))->setText(GuiString(key));
}

void DBUpdaterWindowController::ShowSheet() {
    auto* panel = outlet<QDialog>(QStringLiteral("connectPanel"));
    if (!Sheet::isAttached(panel))
        Sheet::begin(panel, window(), [](int) {});
    panel->raise();
}

void DBUpdaterWindowController::updateDatabaseFile(QObject*) {
    auto* ok = outlet<QPushButton>(QStringLiteral("okButton"));
    if (job_ != nullptr) {
        // One download at a time: the user sees the one under way again.
        ShowSheet();
        return;
    }
    StartProgressTimer();
    SetText(GuiKey("Connecting To VYR FTP"));
    ok->setText(GuiString(GuiKey("Cancel")));
    ok->setEnabled(false);
    ShowSheet();
    ok->setEnabled(true);

    // Owned by both the controller and the worker, so the worker can store its answer even when
    // the controller has already let go.
    auto job = std::make_shared<Job>();
    job_ = job;
    const QUrl url(platform::kit::UserDefaults::standard().stringForKey(PYQDriveDatabaseURLKey));
    platform::kit::UrlFetchLimits limits;
    // The product is cut to a whole number, so a very small scale could give 0: 60000 * 0.00001 is
    // 0.6, cut to 0 and raised to 1 ms.
    limits.timeoutMs =
        std::max(1, static_cast<int>(kDownloadTimeLimitMs * platform::kit::timeScale()));
    QPointer<QLabel> text = outlet<QLabel>(QStringLiteral("textField"));
    platform::kit::detachThread([job, url, limits, text] {
        // Widgets may be touched only on the main thread, so the text is sent there. By the time
        // it runs the answer may be collected or the label destroyed, hence both checks.
        platform::kit::performOnMainThread(
            [job, text] {
                if (!job->finished && text != nullptr)
                    text->setText(GuiString(GuiKey("Downloading BDB")));
            },
            false);
        // No address set: no server to ask, as when none answers.
        if (!url.isEmpty())
            job->result = UrlFetch::getOnThisThread(url, limits);
        // Pairs with the acquire load in ProgressTimerFunction: whoever sees true also sees the
        // whole result written before it.
        job->done.store(true, std::memory_order_release);
    });
}

void DBUpdaterWindowController::StartProgressTimer() {
    if (progressTimer_ != nullptr)
        return;
    platform::kit::setIndeterminate(outlet<QProgressBar>(QStringLiteral("progressBar")), true);
    progressTimer_ = platform::kit::Timer::scheduled(
        kProgressSeconds, true, [this](platform::kit::Timer&) { ProgressTimerFunction(); },
        window());
}

void DBUpdaterWindowController::StopProgressTimer() {
    if (progressTimer_ != nullptr)
        progressTimer_->invalidate();
    progressTimer_ = nullptr;
    // The destructor also comes through here, and without a loaded window there is no progress bar
    // to fetch.
    if (isWindowLoaded())
        platform::kit::setIndeterminate(outlet<QProgressBar>(QStringLiteral("progressBar")), false);
}

void DBUpdaterWindowController::ProgressTimerFunction() {
    if (job_ == nullptr || !job_->done.load(std::memory_order_acquire))
        return;
    // Moving the job out leaves job_ null, so isDownloading() is false from here on and the next
    // updateDatabaseFile starts a new download.
    const std::shared_ptr<Job> job = std::move(job_);
    job->finished = true;
    outlet<QLabel>(QStringLiteral("textField"))->setText(Finish(*job));
    auto* ok = outlet<QPushButton>(QStringLiteral("okButton"));
    ok->setText(GuiString(GuiKey("OK")));
    StopProgressTimer();
    ok->setEnabled(true);
}

QString DBUpdaterWindowController::Finish(const Job& job) const {
    const UrlFetchResult& answer = job.result;
    // An error status or an oversized reply still proves that a server answered, so it is told as
    // a failed update; only silence or an empty body points to the connection.
    const bool answered = answer.ok() || answer.failure == UrlFetchResult::Failure::HttpStatus ||
                          answer.failure == UrlFetchResult::Failure::TooLarge;
    if (!answered || (answer.ok() && answer.body.isEmpty()))
        return GuiString(GuiKey("Check Internet Connection"));
    if (answer.httpStatus != 200 || !isWholeBDBDatabase(answer.body))
        return GuiString(GuiKey("BDB Update Failed"));
    if (!shouldUpdate(answer.body))
        return GuiString(GuiKey("BDB Already Updated"));
    // The user's copy is the only file written; the shipped one stays as installed.
    if (!installUserDriveDatabase(answer.body))
        return GuiString(GuiKey("BDB Update Failed"));
    // Told only now, so the panel never shows a version that is not installed.
    if (DeviceInfoController* panel = existingDeviceInfoController())
        panel->setCurrentBDBVersion(bdbVersionOfHeader(answer.body));
    return GuiString(GuiKey("BDB Updated Successfully"));
}

bool DBUpdaterWindowController::shouldUpdate(const QByteArray& download) {
    // Strictly newer: with version 5 installed, a download of 5 or 4 is refused. An installed
    // database that cannot be read counts as 0, so a whole download of version 1 or more replaces
    // it.
    return isWholeBDBDatabase(download) && bdbVersionOfHeader(download) > getCurrentBDBVersion();
}

void DBUpdaterWindowController::okAction(QObject*) {
    Sheet::end(outlet<QDialog>(QStringLiteral("connectPanel")), 1);
    window()->orderOut();
}

DBUpdaterWindowController& dbUpdaterController() {
    if (g_dbUpdaterController == nullptr) {
        g_dbUpdaterController = new DBUpdaterWindowController();
        // Asking for the window loads it, so the outlets are there before the first
        // updateDatabaseFile.
        g_dbUpdaterController->window();
    }
    return *g_dbUpdaterController;
}

}  // namespace gui
