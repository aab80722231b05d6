#pragma once
// Encodes the queued files of an MP3 CD to their temporary outputs on a worker, with the
// window's process sheet showing the file and the overall progress and its Cancel button.
// The end is posted on the main thread as PYQ_Mp3FinishedEncodingNotification with the window
// as object and "NumEncodedKey", "CancelKey" and "EncodeFailKey", after the sheet closed.

#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "GUI/ProjectWindow/LayoutNotifications.h"

namespace platform::kit {
class Timer;
}

namespace gui {

class BaseLayoutWinCtlr;

struct Mp3QueueJob {
    QString source;  // the file the user chose
    QString output;  // its temporary MP3 output
};

struct Mp3QueueOutcome {
    int numEncoded = 0;
    bool cancelled = false;
    bool failed = false;  // a source unreadable or an output unwritable
};

// The work of one run, on the worker: reports each file's name as it begins and the overall
// progress (0 to 1) while it runs.
using Mp3QueueRunner = std::function<Mp3QueueOutcome(
    const std::vector<Mp3QueueJob>& jobs, const std::atomic<bool>& cancel,
    const std::function<void(const QString& name)>& fileStarted,
    const std::function<void(double done)>& progress)>;

class Mp3QueueEncoding {
  public:
    explicit Mp3QueueEncoding(BaseLayoutWinCtlr& window);
    // A run still going is told to stop; its end is no longer posted.
    ~Mp3QueueEncoding();
    Mp3QueueEncoding(const Mp3QueueEncoding&) = delete;
    Mp3QueueEncoding& operator=(const Mp3QueueEncoding&) = delete;

    void start(std::vector<Mp3QueueJob> jobs);
    void cancel();
    bool isRunning() const { return running_; }

    // The encoder through the user's MP3 settings.
    static Mp3QueueRunner defaultRunner();
    // Tests put their own work in its place; an empty runner restores the encoder.
    static void setRunner(Mp3QueueRunner runner);

    struct Progress;

  private:
    void Finish(const Mp3QueueOutcome& outcome);
    void ShowSheet();
    void CloseSheet();
    void Tick();

    BaseLayoutWinCtlr& window_;
    std::shared_ptr<Progress> progress_;
    QPointer<platform::kit::Timer> timer_;
    bool running_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace gui
