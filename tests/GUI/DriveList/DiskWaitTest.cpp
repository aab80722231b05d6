// Disk requests made for a window off its main thread: the answer on the main thread, the
// waiting sheet of a slow answer, the alert when the system does not answer, one request at a
// time for each drive; and which requests are quick enough to answer at once.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Services/DiskWait.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Application/Application.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "tests/GUI/DriveList/DriveListFixture.h"
#include "tests/support/Sanitizers.h"

namespace {

using namespace platform::emulator;
using drivelisttest::DriveListFixture;
using gui::DiskAnswer;
using gui::DiskRequest;
using gui::DiskWait;
using platform::drive::MountAnswer;

// A stand-in for the system: each request waits until the test answers it, so a test holds a
// request open for as long as it likes without any clock.
class HeldRequests {
  public:
    // Puts Take in the place of the function that carries out disk requests and keeps the former
    // one for the destructor. The runner captures this object, so the object has to outlive any
    // worker that may still call it.
    HeldRequests() {
        previous_ = DiskWait::setRunner([this](uint32_t ref, DiskRequest request) {
            return Take(ref, request);
        });
    }
    ~HeldRequests() { DiskWait::setRunner(previous_); }

    // Answers the request the drive's worker is waiting in, once one is.
    void Answer(uint32_t ref, DiskAnswer answer) {
        // Blocks the calling thread without a time limit until a request for the drive is held and
        // the previous answer has been picked up. The second condition lets two calls in a row
        // serve two requests: without it the second answer could overwrite the first before a
        // worker read it. Calling it for a drive that never gets a request hangs the test.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_.count(ref) > 0 && !answers_.count(ref); });
        answers_[ref] = answer;
        changed_.notify_all();
    }
    bool Waiting(uint32_t ref) {
        const std::lock_guard lock(mutex_);
        return waiting_.count(ref) > 0;
    }
    // Returns a copy made under the lock, so a test can compare it while workers go on adding
    // requests.
    std::vector<std::pair<uint32_t, DiskRequest>> Taken() {
        const std::lock_guard lock(mutex_);
        return taken_;
    }
    int MostAtOnceForOneDrive() const { return mostAtOnce_.load(); }

  private:
    // Runs on the worker's thread and holds it there until Answer supplies a value for this drive.
    // Requests are noted on arrival, so taken_ shows the order in which they began, not the order
    // in which they were answered.
    DiskAnswer Take(uint32_t ref, DiskRequest request) {
        std::unique_lock lock(mutex_);
        taken_.emplace_back(ref, request);
        // A missing entry starts at 0, so a lone request gives 1. Two overlapping requests for one
        // drive would give 2, and the maximum below would keep that for the rest of the test.
        const int atOnce = ++waiting_[ref];
        // The load and the store are two separate steps; mutex_, held here, keeps another worker
        // from coming between them. The atomic only serves the reader, which takes no lock.
        mostAtOnce_ = std::max(mostAtOnce_.load(), atOnce);
        // Wakes an Answer that came before its request.
        changed_.notify_all();
        changed_.wait(lock, [&] { return answers_.count(ref) > 0; });
        const DiskAnswer answer = answers_[ref];
        // Each answer serves one request. Left in place, it would let the drive's next request
        // through at once.
        answers_.erase(ref);
        // The entry has to go at zero, because Waiting and Answer look at whether the key exists
        // and not at its count.
        if (--waiting_[ref] == 0)
            waiting_.erase(ref);
        changed_.notify_all();
        return answer;
    }

    DiskWait::Runner previous_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<uint32_t, int> waiting_;
    // One place for each drive: an answer stays here only until the held request takes it.
    std::map<uint32_t, DiskAnswer> answers_;
    std::vector<std::pair<uint32_t, DiskRequest>> taken_;
    std::atomic<int> mostAtOnce_{0};
};

// Ties together a window, a responder for its alerts, the held requests and the answers heard so
// far. Every test has to answer the requests it starts, since an unanswered one keeps its worker
// in HeldRequests::Take and the destructor waits for the workers to finish.
class DiskWaitTest : public DriveListFixture {
  protected:
    DiskWaitTest() {
        window->resize(400, 300);
        // Qt paints with threads of its own that ThreadSanitizer cannot see into: under it the
        // waiting sheet is held back, and the cases about the sheet run in the other builds.
        if (testsupport::kThreadSanitizer)
            noSheet_.emplace(1000.0);
    }
    // Tests that wait for the sheet ask this first and skip themselves; the others run in every
    // build.
    static bool SheetsArePainted() { return !testsupport::kThreadSanitizer; }
    // The order counts: closing the window first ends its interest in answers, and then the main
    // loop is turned until no worker is left. Only after this body do the members go, among them
    // the mutex and the runner that a live worker would still be using.
    ~DiskWaitTest() override {
        window.reset();
        testsupport::pumpUntil([] { return platform::kit::liveWorkers() == 0; });
    }
    // Starts a request whose answers are noted, in order.
    void Start(uint32_t ref, DiskRequest request) {
        DiskWait::start(window.get(), ref, request, [this](DiskAnswer answer) {
            // The list of answers has no lock, so it relies on the callback running on the thread
            // that also reads it.
            EXPECT_TRUE(platform::kit::isMainThread());
            answers.push_back(answer);
        });
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the lines after a
    // call still run when the wait has failed.
    void Until(const std::function<bool()>& done, const char* what) {
        ASSERT_TRUE(testsupport::pumpUntil(done)) << what;
    }
    // Gives an empty text both when no sheet is attached and when the attached one has no such
    // label, so a wait for a given text covers the sheet's arrival too.
    QString SheetText() const {
        QDialog* sheet = window->attachedSheet();
        auto* text = sheet != nullptr ? sheet->findChild<QLabel*>("diskWaitText") : nullptr;
        return text != nullptr ? text->text() : QString();
    }

    // Held by pointer so that a test can close the window early, while a request is still open.
    std::unique_ptr<platform::kit::Window> window = std::make_unique<platform::kit::Window>();
    platform::kit::AlertResponder alerts;
    HeldRequests system;
    std::vector<DiskAnswer> answers;

  private:
    std::optional<testsupport::ScopedTimeScale> noSheet_;
};

TEST_F(DiskWaitTest, ASlowAnswerShowsTheWaitingSheetAndTheWindowKeepsAnswering) {
    if (!SheetsArePainted())
        GTEST_SKIP() << "the sheet is painted by threads ThreadSanitizer cannot see into";
    // No drive is plugged in: the request goes to HeldRequests, where the ref is just a key.
    Start(7, DiskRequest::Unmount);
    // True as soon as start returns, before the main loop has turned and before the sheet is up.
    EXPECT_TRUE(DiskWait::isWaiting(window.get()));
    Until([&] { return SheetText() == gui::GuiString("Unmounting Disc"); }, "the waiting sheet");
    // The main loop turns while the system takes its time: a click is handled.
    bool clicked = false;
    // A child of the window but owned by this scope: it is destroyed at the end of the test,
    // before the fixture closes the window, and so is not deleted twice.
    QPushButton button(window.get());
    QObject::connect(&button, &QPushButton::clicked, [&] { clicked = true; });
    // Queued on purpose: a direct click would run without the main loop and prove nothing about
    // the window staying responsive.
    QMetaObject::invokeMethod(&button, &QPushButton::click, Qt::QueuedConnection);
    Until([&] { return clicked; }, "a click handled while waiting");
    // The request is still held, so the click was handled during the wait and not after it.
    EXPECT_TRUE(answers.empty());
    system.Answer(7, DiskAnswer::Yes);
    Until([&] { return !answers.empty(); }, "the answer");
    EXPECT_EQ(answers, std::vector<DiskAnswer>{DiskAnswer::Yes});
    EXPECT_FALSE(DiskWait::isWaiting(window.get()));
    EXPECT_EQ(window->attachedSheet(), nullptr);
    EXPECT_TRUE(alerts.shown().empty());
}

// A wait for work the window did not start holds nothing up: Cancel, Eject (whose work
// runs once the sheet is gone) and a quit each end it at once, and the work ending later
// goes on with nothing.
TEST_F(DiskWaitTest, AWaitForOutsideWorkIsLeftByCancelEjectOrAQuit) {
    if (!SheetsArePainted())
        GTEST_SKIP() << "the sheet is painted by threads ThreadSanitizer cannot see into";
    const QString eject = QStringLiteral("diskWaitEject");
    // Each pass leaves the wait in another way; the entry without a button name is the quit.
    for (const QString& leave : {QStringLiteral("diskWaitCancel"), eject, QString()}) {
        SCOPED_TRACE(leave.isEmpty() ? "a quit" : leave.toStdString());
        // Keeps the function that reports the work as finished, so the test can call it after the
        // wait has been left.
        std::function<void()> done;
        int thens = 0;
        int ejects = 0;
        // Three functions go in: the first receives the means to report the end of the work, the
        // second would run after a normal end, the third only for Eject. They capture locals of
        // this pass by reference, so the wait must be over before the pass ends.
        DiskWait::startWaitingFor(
            window.get(), gui::GuiKey("Reading Disc"),
            [&](std::function<void()> workDone) { done = std::move(workDone); }, [&] { ++thens; },
            [&] {
                EXPECT_EQ(window->attachedSheet(), nullptr);
                ++ejects;
            });
        Until([&] { return SheetText() == gui::GuiString("Reading Disc"); }, "the sheet");
        if (leave.isEmpty()) {
            platform::kit::NotificationCenter::defaultCenter().post(
                platform::kit::kApplicationWillReviewNotification, nullptr);
        } else {
            auto* button = window->attachedSheet()->findChild<QPushButton*>(leave);
            ASSERT_NE(button, nullptr);
            button->click();
        }
        // Checked with no turn of the main loop in between: the click or the notification must
        // have taken the sheet down by the time it returns.
        EXPECT_EQ(window->attachedSheet(), nullptr);
        EXPECT_FALSE(DiskWait::isWaiting(window.get()));
        // The work ends late, when nobody waits any more; the follow-up counted in thens must not
        // run.
        done();
        EXPECT_EQ(thens, 0);
        EXPECT_EQ(ejects, leave == eject ? 1 : 0);
    }
}

TEST_F(DiskWaitTest, EachRequestHasItsWaitingTextAndItsAlertWhenTheSystemDoesNotAnswer) {
    if (!SheetsArePainted())
        GTEST_SKIP() << "the sheet is painted by threads ThreadSanitizer cannot see into";
    struct Case {
        DiskRequest request;
        const char* waiting;
        const char* message;
    };
    // The two unmounting requests show different texts while waiting but share one alert message.
    const Case cases[] = {
        {DiskRequest::Unmount, "Unmounting Disc", "Unmount Not Answered"},
        {DiskRequest::UnmountAndEject, "Ejecting Disc", "Unmount Not Answered"},
        {DiskRequest::Mount, "Mounting Disc", "Mount Not Answered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waiting);
        answers.clear();
        // Alerts and beeps add up over the passes and can't be cleared like the answers, so each
        // pass compares with the numbers it started from: with one alert shown before, it expects
        // two.
        const size_t shown = alerts.shown().size();
        const int beeps = platform::kit::beepCount();
        Start(3, c.request);
        Until([&] { return SheetText() == gui::GuiString(c.waiting); }, "the sheet");
        system.Answer(3, DiskAnswer::NoAnswer);
        Until([&] { return !answers.empty(); }, "the answer");
        EXPECT_EQ(answers, std::vector<DiskAnswer>{DiskAnswer::NoAnswer});
        // An ASSERT, because the next lines read the last element, which an empty list does not
        // have.
        ASSERT_EQ(alerts.shown().size(), shown + 1);
        EXPECT_EQ(alerts.shown().back().title, gui::GuiString("System Not Answering"));
        EXPECT_EQ(alerts.shown().back().message, gui::GuiString(c.message));
        EXPECT_EQ(platform::kit::beepCount(), beeps + 1);
        // The next pass uses the same window and should start with no sheet attached.
        Until([&] { return window->attachedSheet() == nullptr; }, "the alert answered");
    }
}

TEST_F(DiskWaitTest, ARefusalIsAnsweredWithoutAnAlert) {
    Start(3, DiskRequest::Mount);
    // Needs no wait before it: Answer itself blocks until the worker has taken the request.
    system.Answer(3, DiskAnswer::No);
    Until([&] { return !answers.empty(); }, "the answer");
    EXPECT_EQ(answers, std::vector<DiskAnswer>{DiskAnswer::No});
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(DiskWaitTest, ARequestInTheBackgroundLeavesTheWindowFreeAndAlertsOnlyOnSilence) {
    for (const DiskAnswer answer : {DiskAnswer::Yes, DiskAnswer::NoAnswer}) {
        answers.clear();
        DiskWait::startInBackground(window.get(), 5, DiskRequest::Mount,
                                    [this](DiskAnswer a) { answers.push_back(a); });
        EXPECT_FALSE(DiskWait::isWaiting(window.get()));
        // A missing sheet only means something once the request is known to be open, so the check
        // for it comes after this.
        Until([&] { return system.Waiting(5); }, "the request taken");
        Settle();
        EXPECT_EQ(window->attachedSheet(), nullptr);
        system.Answer(5, answer);
        Until([&] { return !answers.empty(); }, "the answer");
        EXPECT_EQ(answers, std::vector<DiskAnswer>{answer});
    }
    // One alert for both passes together: the answer Yes raised none, the silence raised one.
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown().back().message, gui::GuiString("Mount Not Answered"));
}

TEST_F(DiskWaitTest, ADrivesRequestsRunOneAfterTheOtherAndNeverHoldUpAnotherDrive) {
    Start(1, DiskRequest::Unmount);
    Start(1, DiskRequest::Mount);
    // Makes sure the first drive's request is noted before the second drive's one starts;
    // otherwise the order compared below would be left to chance.
    Until([&] { return system.Waiting(1); }, "the first request taken");
    Start(2, DiskRequest::UnmountAndEject);
    // The second drive is answered while the first drive's request still waits.
    system.Answer(2, DiskAnswer::Yes);
    Until([&] { return answers.size() == 1; }, "the second drive's answer");
    // The first call frees the drive's worker for the queued mount, and the second blocks until
    // that mount is taken. The main loop does not turn in between, so the next request must not
    // depend on the first answer having been delivered.
    system.Answer(1, DiskAnswer::No);
    system.Answer(1, DiskAnswer::Yes);
    Until([&] { return answers.size() == 3; }, "every answer");
    // Delivery order: the second drive's Yes, then No for the first drive's unmount and Yes for
    // its mount.
    EXPECT_EQ(answers, (std::vector<DiskAnswer>{DiskAnswer::Yes, DiskAnswer::No, DiskAnswer::Yes}));
    // The mount was started before the second drive's request but comes last, since it could begin
    // only after the unmount was answered.
    EXPECT_EQ(system.Taken(),
              (std::vector<std::pair<uint32_t, DiskRequest>>{{1, DiskRequest::Unmount},
                                                             {2, DiskRequest::UnmountAndEject},
                                                             {1, DiskRequest::Mount}}));
    EXPECT_EQ(system.MostAtOnceForOneDrive(), 1);
}

TEST_F(DiskWaitTest, AWindowClosedWhileWaitingHearsNothing) {
    if (!SheetsArePainted())
        GTEST_SKIP() << "the sheet is painted by threads ThreadSanitizer cannot see into";
    Start(4, DiskRequest::Unmount);
    Until([&] { return system.Waiting(4); }, "the request taken");
    Until([&] { return window->attachedSheet() != nullptr; }, "the waiting sheet");
    window.reset();  // with its sheet up
    // Silence is the answer that would normally raise an alert, so it shows the most if the closed
    // window were still served.
    system.Answer(4, DiskAnswer::NoAnswer);
    // The worker has to be gone before the checks, and the settling after it lets anything it left
    // for the main thread run; checked earlier, the empty lists would prove nothing.
    Until([] { return platform::kit::liveWorkers() == 0; }, "the worker gone");
    Settle();
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(alerts.shown().empty());
}

// Which requests answer at once, asked of the device layer without running anything.
TEST_F(DiskWaitTest, OnlyRequestsWithNothingToDoAnswerAtOnce) {
    const uint32_t withDisc = Plug(CdRecorderModel(), AudioCd(1));
    const uint32_t empty = Plug(CdRecorderModel(), nullptr);
    struct Case {
        const char* name;
        uint32_t ref;
        bool mounted;
        DiskRequest request;
        std::optional<DiskAnswer> answer;
    };
    using enum DiskRequest;
    // An empty answer means the request has real work and must be sent off. A disc already in the
    // wanted state answers Yes, a pseudo drive or a missing disc answers No, and ejecting an empty
    // drive still has the tray to move.
    const Case cases[] = {
        {"image writer", kImageFileDeviceRef, false, Unmount, DiskAnswer::No},
        {"image writer eject", kImageFileDeviceRef, false, UnmountAndEject, DiskAnswer::No},
        {"ISO writer mount", kIsoWriterDeviceRef, true, Mount, DiskAnswer::No},
        {"no disc, unmount", empty, false, Unmount, DiskAnswer::No},
        {"no disc, mount", empty, false, Mount, DiskAnswer::No},
        {"no disc, eject moves the tray", empty, false, UnmountAndEject, std::nullopt},
        {"disc not mounted, unmount", withDisc, false, Unmount, DiskAnswer::Yes},
        {"disc not mounted, mount", withDisc, false, Mount, std::nullopt},
        {"disc mounted, unmount", withDisc, true, Unmount, std::nullopt},
        {"disc mounted, mount", withDisc, true, Mount, DiskAnswer::Yes},
        {"disc mounted, eject", withDisc, true, UnmountAndEject, std::nullopt},
    };
    for (const Case& c : cases) {
        // Sets the state the service reports, which decides between Yes and no quick answer for
        // the drive with the disc.
        mounts->SetMounted(c.mounted);
        const size_t calls = mounts->Calls().size();
        EXPECT_EQ(DiskWait::answerIfQuick(c.ref, c.request), c.answer) << c.name;
        if (!c.answer)
            EXPECT_EQ(mounts->Calls().size(), calls) << c.name << ": nothing runs";
    }
    // An eject was among the questions for this drive; the closed tray shows that it was only
    // asked about.
    EXPECT_EQ(GDT_TrayStatus(empty), 0);
    EXPECT_TRUE(system.Taken().empty());
}

// The device layer's answers as the windows get them.
TEST_F(DiskWaitTest, TheSystemsSilenceIsToldApartFromItsRefusal) {
    const uint32_t ref = Plug(CdRecorderModel(), AudioCd(1));
    struct Case {
        MountAnswer service;
        DiskAnswer answer;
    };
    const Case cases[] = {{MountAnswer::Done, DiskAnswer::Yes},
                          {MountAnswer::Failed, DiskAnswer::No},
                          {MountAnswer::NoAnswer, DiskAnswer::NoAnswer}};
    for (const Case& c : cases) {
        mounts->SetAnswer(c.service);
        // Called directly on a plugged drive, not through DiskWait, so nothing is held and the
        // service's answer comes straight back. The eject goes last because it can move the tray.
        EXPECT_EQ(gui::RunDiskRequest(ref, DiskRequest::Unmount), c.answer);
        EXPECT_EQ(gui::RunDiskRequest(ref, DiskRequest::Mount), c.answer);
        EXPECT_EQ(gui::RunDiskRequest(ref, DiskRequest::UnmountAndEject), c.answer);
        // Brings the tray back in after an eject, so that the next case starts with the disc
        // loaded.
        GDT_Load(ref, nullptr);
    }
}

}  // namespace
