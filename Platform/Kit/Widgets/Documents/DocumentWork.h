#pragma once
// A document's file work on a worker (reading a file into a new document, writing one) while
// the main thread goes on. When the work takes long, a panel names it with a busy bar and a
// Cancel: a sheet on the document's window, or a window of its own for a document that has
// none yet.

#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

class QDialog;

namespace platform::kit {

class Timer;
class Window;

class DocumentWork {
  public:
    // Runs on the worker; `cancelled` tells that the user pressed Cancel. True on success.
    using Work = std::function<bool(const std::atomic<bool>& cancelled)>;
    // Runs on the main thread once the worker ended, with its answer and whether the user
    // cancelled; the work's owner may delete it from here.
    using Finish = std::function<void(bool done, bool cancelled)>;

    // `text` names the work in the panel; `window` carries it as a sheet when it is shown.
    DocumentWork(const QString& text, Window* window, Work work, Finish finish);
    // Waits for work still running; `finish` is not called.
    ~DocumentWork();
    DocumentWork(const DocumentWork&) = delete;
    DocumentWork& operator=(const DocumentWork&) = delete;

    // Whether any document work is under way.
    static bool anyRunning();

  private:
    void Poll();
    void ShowPanel();
    void HidePanel();
    void Cancel();

    QString text_;
    QPointer<Window> window_;
    Finish finish_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> ended_{false};
    bool done_ = false;
    int polls_ = 0;
    QPointer<QDialog> panel_;
    QPointer<Timer> poll_;
    std::jthread worker_;
};

}  // namespace platform::kit
