/*
 * Carries a window's disk request to a worker and its answer back to the main thread. Each wait is
 * a child object of its window and deletes itself once it is answered or left. Requests go into
 * one queue per drive, and the worker posts each answer to the main thread, where Answered ends
 * the sheet, removes the wait and then calls the caller's function. A timer delays the sheet so
 * that quick answers show none. The queues are shared by all windows and guarded by one mutex.
 */
#include "GUI/Services/DiskWait.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <deque>
#include <map>
#include <mutex>

#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "Platform/Kit/Widgets/Application/Application.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace gui {
namespace {

// isWaiting searches for this first name alone, so a background wait does not count as the window
// waiting.
constexpr const char* kObjectName = "diskWait";
constexpr const char* kBackgroundObjectName = "diskWaitInBackground";
constexpr int kSheetWidth = 320;

struct Texts {
    const char* waiting;
    const char* noAnswer;
};

Texts TextsOf(DiskRequest request) {
    switch (request) {
        case DiskRequest::Unmount:
            return {GuiKey("Unmounting Disc"), GuiKey("Unmount Not Answered")};
        case DiskRequest::UnmountAndEject:
            return {GuiKey("Ejecting Disc"), GuiKey("Unmount Not Answered")};
        case DiskRequest::Mount:
            return {GuiKey("Mounting Disc"), GuiKey("Mount Not Answered")};
    }
    // Reached only by a value outside the enumeration; it gets the unmount texts.
    return {GuiKey("Unmounting Disc"), GuiKey("Unmount Not Answered")};
}

// One queue of requests a drive: a second request waits for the first, so an unmount never
// races the mount the user asked for a moment before. A drive's worker lives while its queue
// has work.
class DriveQueues {
  public:
    using Deliver = std::function<void(DiskAnswer)>;

    void Push(uint32_t ref, DiskRequest request, Deliver deliver) {
        bool startWorker = false;
        {
            const std::lock_guard lock(mutex_);
            Queue& queue = queues_[ref];
            queue.jobs.push_back({request, std::move(deliver)});
            // Read and set under one lock, so two pushes at the same time cannot both start a
            // worker for the drive and break the order of its jobs.
            startWorker = !queue.running;
            queue.running = true;
        }
        if (startWorker)
            platform::kit::detachThread([this, ref] { Drain(ref); });
    }

    DiskWait::Runner SetRunner(DiskWait::Runner runner) {
        const std::lock_guard lock(mutex_);
        DiskWait::Runner previous = std::move(runner_);
        runner_ = std::move(runner);
        return previous;
    }

  private:
    struct Job {
        DiskRequest request;
        Deliver deliver;
    };
    struct Queue {
        std::deque<Job> jobs;
        bool running = false;
    };

    // Runs on the worker and takes jobs in the order they were pushed until the drive's queue is
    // empty.
    void Drain(uint32_t ref) {
        for (;;) {
            Job job;
            DiskWait::Runner runner;
            {
                const std::lock_guard lock(mutex_);
                Queue& queue = queues_[ref];
                // The empty check and the cleared flag share the lock with Push. A job pushed at
                // this moment is either seen here or finds the flag cleared and starts a new
                // worker, so none is stranded.
                if (queue.jobs.empty()) {
                    queue.running = false;
                    return;
                }
                job = std::move(queue.jobs.front());
                queue.jobs.pop_front();
                // Copied under the lock, so the call below needs no lock and uses one runner
                // throughout.
                runner = runner_;
            }
            // Runs without the lock: a request can block for a long time, and holding the mutex
            // would stall Push on the main thread and the workers of other drives.
            job.deliver(runner ? runner(ref, job.request) : RunDiskRequest(ref, job.request));
        }
    }

    std::mutex mutex_;
    std::map<uint32_t, Queue> queues_;
    DiskWait::Runner runner_;
};

// Never destroyed: a worker held up by a tool may still be running when the program ends.
DriveQueues& Queues() {
    static auto* queues = new DriveQueues;
    return *queues;
}

// Cancel, with Eject before it when the wait offers one.
void AddButtons(QDialog* sheet, QVBoxLayout* layout, bool eject, const std::function<void()>& leave,
                const std::function<void()>& ejectThen) {
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    if (eject) {
        auto* button = platform::kit::named(new QPushButton(GuiString(GuiKey("Eject")), sheet),
                                            QStringLiteral("diskWaitEject"));
        // With the sheet as context object, the connection ends when the sheet is destroyed.
        QObject::connect(button, &QPushButton::clicked, sheet, ejectThen);
        // Return must never eject: Cancel is the sheet's default.
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    auto* cancel = platform::kit::named(new QPushButton(GuiString(GuiKey("Cancel")), sheet),
                                        QStringLiteral("diskWaitCancel"));
    cancel->setDefault(true);
    platform::kit::setKeyEquivalent(cancel, QStringLiteral("\x1b"));
    QObject::connect(cancel, &QPushButton::clicked, sheet, leave);
    row->addWidget(cancel);
    layout->addLayout(row);
}

QDialog* BuildSheet(QWidget* window, const QString& text, QVBoxLayout** body) {
    auto* sheet = platform::kit::named(new QDialog(window), QStringLiteral("diskWaitSheet"));
    sheet->setWindowTitle(text);
    auto* layout = new QVBoxLayout(sheet);
    auto* label = platform::kit::named(new QLabel(text, sheet), QStringLiteral("diskWaitText"));
    // No measure of how long the system takes.
    auto* bar =
        platform::kit::named(new QProgressBar(sheet), QStringLiteral("diskWaitProgress"), text);
    platform::kit::setIndeterminate(bar, true);
    bar->setTextVisible(false);
    layout->addWidget(label);
    layout->addWidget(bar);
    sheet->setMinimumWidth(kSheetWidth);
    *body = layout;
    return sheet;
}

}  // namespace

// The window is the parent, so closing down the window deletes the wait too, and callbacks that
// hold a QPointer to it then do nothing.
DiskWait::DiskWait(platform::kit::Window* window, const char* waitingKey, const char* noAnswerKey,
                   Then then, bool waits)
    : QObject(window),
      window_(window),
      waitingKey_(waitingKey),
      noAnswerKey_(noAnswerKey),
      then_(std::move(then)) {
    setObjectName(QString::fromLatin1(waits ? kObjectName : kBackgroundObjectName));
}

// A window going away takes its sheet with it; only a live one has its sheet ended.
DiskWait::~DiskWait() {
    // The observer added by startWaitingFor holds a plain pointer to this object, so it has to go
    // first. The same holds for the timer below.
    platform::kit::NotificationCenter::defaultCenter().removeObserver(this);
    if (delay_ != nullptr)
        delay_->invalidate();
}

DiskWait* DiskWait::Waiting(platform::kit::Window* window, const char* waitingKey,
                            const char* noAnswerKey, Then then) {
    auto* wait = new DiskWait(window, waitingKey, noAnswerKey, std::move(then), true);
    wait->delay_ = platform::kit::Timer::scheduled(
        kSheetDelaySeconds, false, [wait](platform::kit::Timer&) { wait->ShowSheet(); }, wait);
    return wait;
}

void DiskWait::start(platform::kit::Window* window, uint32_t ref, DiskRequest request, Then then) {
    const Texts texts = TextsOf(request);
    Queue(Waiting(window, texts.waiting, texts.noAnswer, std::move(then)), ref, request);
}

void DiskWait::startInBackground(platform::kit::Window* window, uint32_t ref,
                                 DiskRequest request, Then then) {
    const Texts texts = TextsOf(request);
    // Built directly and not through Waiting, so there is no timer and therefore no waiting sheet.
    Queue(new DiskWait(window, texts.waiting, texts.noAnswer, std::move(then), false), ref,
          request);
}

void DiskWait::startWaitingFor(platform::kit::Window* window, const char* waitingKey,
                               const std::function<void(std::function<void()> done)>& begin,
                               std::function<void()> then, std::function<void()> eject) {
    // No alert text is needed, because the only answer such a wait gets is Yes, given below.
    DiskWait* wait =
        Waiting(window, waitingKey, nullptr, [then = std::move(then)](DiskAnswer) { then(); });
    wait->leavable_ = true;
    wait->eject_ = std::move(eject);
    // The questions a quit asks come as sheets: this one must not hold them back.
    platform::kit::NotificationCenter::defaultCenter().addObserver(
        wait, platform::kit::kApplicationWillReviewNotification, nullptr,
        [wait](const platform::kit::Notification&) { wait->Leave(); });
    // This comes last because begin may call the function at once, which deletes the wait. If the
    // user left earlier, the guard is null and the late call does nothing.
    begin([guard = QPointer<DiskWait>(wait)] {
        if (guard != nullptr)
            guard->Answered(DiskAnswer::Yes);
    });
}

void DiskWait::Queue(DiskWait* wait, uint32_t ref, DiskRequest request) {
    // The worker just carries the guard along. It is tested on the main thread, where the wait
    // lives and is deleted, so the wait cannot vanish between the test and the call.
    Queues().Push(ref, request, [guard = QPointer<DiskWait>(wait)](DiskAnswer answer) {
        platform::kit::performOnMainThread(
            [guard, answer] {
                if (guard != nullptr)
                    guard->Answered(answer);
            },
            false);
    });
}

std::optional<DiskAnswer> DiskWait::answerIfQuick(uint32_t ref, DiskRequest request) {
    // Quick requests bypass the drive's queue and any installed runner, and create no wait object.
    if (!DiskRequestIsQuick(ref, request))
        return std::nullopt;
    return RunDiskRequest(ref, request);
}

bool DiskWait::isWaiting(const platform::kit::Window* window) {
    // Direct children only, so a wait that belongs to a window nested inside this one is not
    // counted.
    return window != nullptr &&
           window->findChild<DiskWait*>(QString::fromLatin1(kObjectName),
                                        Qt::FindDirectChildrenOnly) != nullptr;
}

DiskWait::Runner DiskWait::setRunner(Runner runner) {
    return Queues().SetRunner(std::move(runner));
}

void DiskWait::ShowSheet() {
    // Another sheet (an alert the user has not answered) keeps the window waiting as it is.
    if (window_->attachedSheet() != nullptr)
        return;
    QVBoxLayout* body = nullptr;
    QDialog* sheet = BuildSheet(window_, GuiString(waitingKey_), &body);
    if (leavable_) {
        AddButtons(
            sheet, body, eject_ != nullptr, [this] { Leave(); },
            [this] {
                // Copied first, because Leave deletes this object and its eject_ member with it.
                const std::function<void()> eject = eject_;
                Leave();
                eject();
            });
    }
    // If the sheet cannot be attached, sheet_ stays null and the wait goes on without one;
    // Answered and Leave then have no sheet to end.
    if (platform::kit::Sheet::begin(sheet, window_, {}))
        sheet_ = sheet;
    else
        sheet->deleteLater();
}

void DiskWait::Leave() {
    if (sheet_ != nullptr) {
        platform::kit::Sheet::end(sheet_, 0);
        // Deleted later and not at once, because Leave can be running from a click on one of this
        // sheet's own buttons.
        sheet_->deleteLater();
    }
    // The caller's function is destroyed with the object. A request or callback still under way
    // finds its guard null.
    delete this;
}

void DiskWait::Answered(DiskAnswer answer) {
    // Everything needed after the delete below is moved or copied to locals here. The window is
    // held by a QPointer because the alert's callback may run after the window has gone.
    const QPointer<platform::kit::Window> window = window_;
    Then then = std::move(then_);
    const char* noAnswerKey = noAnswerKey_;
    if (sheet_ != nullptr) {
        // The sheet has to end before the attachedSheet test below, and before the caller's
        // function runs, which may want to show a sheet of its own.
        platform::kit::Sheet::end(sheet_, 1);
        sheet_->deleteLater();
    }
    delete this;  // the window waits no longer
    // A window that already has another sheet gets no alert; its caller receives NoAnswer directly
    // at the end.
    if (answer == DiskAnswer::NoAnswer && window->attachedSheet() == nullptr) {
        platform::kit::beep();
        // The caller goes on once the user has read why.
        const bool shown = platform::kit::Alert::beginSheet(
            window, platform::kit::AlertStyle::Warning, GuiString(GuiKey("System Not Answering")),
            GuiString(noAnswerKey), {GuiString(GuiKey("OK"))}, [window, then](int /*button*/) {
                // If the window has gone by the time the alert closes, the caller's function is
                // dropped.
                if (window != nullptr && then)
                    then(DiskAnswer::NoAnswer);
            });
        if (shown)
            return;
    }
    // Reached for Yes and No, and for NoAnswer when no alert could be shown, so the caller is not
    // left without an answer.
    if (then)
        then(answer);
}

}  // namespace gui
