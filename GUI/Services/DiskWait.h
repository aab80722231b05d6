#pragma once
// A disk request made for a window without holding up its main thread. The request runs on a
// worker, after any earlier request for the same drive; when its answer takes more than a
// moment the window shows a sheet saying what it waits for, and when the system's tools do
// not answer within their limits an alert sheet says so.

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

#include "GUI/Services/DiskRequests.h"

class QDialog;

namespace platform::kit {
class Timer;
class Window;
}  // namespace platform::kit

namespace gui {

class DiskWait final : public QObject {
  public:
    using Then = std::function<void(DiskAnswer)>;
    // Carries out a request on a worker; RunDiskRequest unless a test installs another.
    using Runner = std::function<DiskAnswer(uint32_t ref, DiskRequest request)>;

    // A quick answer shows no sheet; this long (times the Kit's time scale) it may take.
    static constexpr double kSheetDelaySeconds = 0.3;

    // Starts `request` for drive `ref` on behalf of `window`; main thread. `then` runs on the
    // main thread with the answer once the waiting sheet is gone (for NoAnswer, once the
    // alert has been answered), unless the window has gone first.
    static void start(platform::kit::Window* window, uint32_t ref, DiskRequest request,
                      Then then);
    // The same for a request the window does not wait for (a mount after the user gave up a
    // burn): no sheet, the window stays free; only the alert when the system does not answer.
    static void startInBackground(platform::kit::Window* window, uint32_t ref,
                                  DiskRequest request, Then then);
    // Waits the same way, sheet and all, for work the window did not start itself (the drive
    // list reading a disc): `begin` gets the function to call, on the main thread, once that
    // work is done; `then` runs after it as above. `waitingKey` is the sheet's text key.
    // Nothing is held up by leaving such a wait: its sheet has Cancel, and Eject when `eject`
    // is given (run once the sheet is gone), and a quit ends it; `then` never runs then.
    static void startWaitingFor(platform::kit::Window* window, const char* waitingKey,
                                const std::function<void(std::function<void()> done)>& begin,
                                std::function<void()> then, std::function<void()> eject = {});
    // The answer of a quick request (DiskRequestIsQuick), got at once on the calling thread;
    // nothing for a request that has to wait for the system.
    static std::optional<DiskAnswer> answerIfQuick(uint32_t ref, DiskRequest request);
    // True while a request started for `window` has not been answered.
    static bool isWaiting(const platform::kit::Window* window);

    // Installs `runner` (an empty one restores RunDiskRequest) and answers the one it
    // replaces. Not while requests run.
    static Runner setRunner(Runner runner);

    ~DiskWait() override;

  private:
    DiskWait(platform::kit::Window* window, const char* waitingKey, const char* noAnswerKey,
             Then then, bool waits);
    static DiskWait* Waiting(platform::kit::Window* window, const char* waitingKey,
                             const char* noAnswerKey, Then then);
    static void Queue(DiskWait* wait, uint32_t ref, DiskRequest request);
    void ShowSheet();
    void Answered(DiskAnswer answer);
    // Ends a wait the user left: the sheet goes, `then` is dropped.
    void Leave();

    platform::kit::Window* window_;
    const char* const waitingKey_;
    const char* const noAnswerKey_;  // the alert's text when the system does not answer
    Then then_;
    bool leavable_ = false;
    std::function<void()> eject_;
    QPointer<platform::kit::Timer> delay_;
    QPointer<QDialog> sheet_;
};

}  // namespace gui
