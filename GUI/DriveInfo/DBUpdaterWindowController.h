#pragma once
// The drive-database updater: downloads the newest database from the address in the user
// defaults on a worker, and installs it as the user's copy when it is a whole database newer
// than the installed one. One download at a time; closing the window does not stop it.

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

#include "Platform/Kit/Widgets/Windows/WindowController.h"

namespace platform::kit {
class Timer;
}

namespace gui {

inline const QString kDriveUpdaterLayout = QStringLiteral("DriveUpdater");

class DBUpdaterWindowController final : public platform::kit::WindowController {
  public:
    // The whole exchange with the server may take this long, times the timers' scale.
    static constexpr int kDownloadTimeLimitMs = 60000;

    DBUpdaterWindowController();
    ~DBUpdaterWindowController() override;

    void awakeFromNib() override;

    // Starts an update, or shows the sheet of the one under way again.
    void updateDatabaseFile(QObject* sender);
    // Hides the sheet and the window; a download under way goes on and is still installed.
    void okAction(QObject* sender);
    // Whether `download` is a whole database newer than the installed one.
    static bool shouldUpdate(const QByteArray& download);
    bool isDownloading() const { return job_ != nullptr; }

  private:
    struct Job;

    void StartProgressTimer();
    void StopProgressTimer();
    void ProgressTimerFunction();
    // The text that ends the update whose answer is in the job.
    QString Finish(const Job& job) const;
    void SetText(const char* key);
    void ShowSheet();

    std::shared_ptr<Job> job_;
    QPointer<platform::kit::Timer> progressTimer_;
};

// The one updater, made on first use and kept until the process ends.
DBUpdaterWindowController& dbUpdaterController();

}  // namespace gui
