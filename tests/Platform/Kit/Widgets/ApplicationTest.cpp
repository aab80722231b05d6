/*
 * Drives launching and quitting through a delegate that logs its calls, with the event loop turned
 * by hand between steps. Launching only queues work, so the log is compared once it has reached
 * the expected length. Quitting passes several gates in turn: a busy window stops it with a
 * reason, an edited document brings up a review, and only then does the delegate decide.
 * AlertResponder answers the alerts and keeps what was shown. The document controller and the
 * terminating state are shared by the whole process, so tests that change them put them back
 * before they end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>

#include <QDialog>

#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Application/Application.h"
#include "Platform/Kit/Widgets/Application/FirstUseWarming.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "Platform/Kit/Widgets/Windows/WindowController.h"
#include "tests/Platform/Kit/Widgets/TestLayouts.h"
#include "tests/support/Kit/KitTesting.h"

namespace {

using namespace platform::kit;

// Logs the delegate calls in order. Its reply is Cancel unless a test changes it, so a quit that
// gets as far as the delegate is logged as "should" and stops there.
class RecordingDelegate : public AppDelegate {
  public:
    void applicationWillFinishLaunching() override { calls << QStringLiteral("will"); }
    bool applicationOpenFile(const QString& path) override {
        calls << QStringLiteral("open ") + path;
        return true;
    }
    void applicationDidFinishLaunching() override { calls << QStringLiteral("did"); }
    TerminateReply applicationShouldTerminate() override {
        calls << QStringLiteral("should");
        return reply;
    }
    void applicationWillTerminate() override { calls << QStringLiteral("will terminate"); }

    QStringList calls;
    TerminateReply reply = TerminateReply::Cancel;
};

TEST(Application, LaunchRunsFromTheEventLoopInOrder) {
    RecordingDelegate delegate;
    // The program name and the option are left out, which leaves two paths; with "will" and "did"
    // that makes the four calls awaited below.
    Application::launch(
        delegate, Application::pathArguments({QStringLiteral("quillmar"), QStringLiteral("-style"),
                                              QStringLiteral("a.qrz"), QStringLiteral("b.cdcp")}));
    EXPECT_TRUE(delegate.calls.isEmpty());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return delegate.calls.size() == 4; }));
    EXPECT_EQ(delegate.calls, (QStringList{"will", "open a.qrz", "open b.cdcp", "did"}));
    EXPECT_EQ(Application::delegate(), &delegate);
    EXPECT_GT(Application::appKitVersion(), 663);
}

// While the first window's files are read ahead the launch waits, the event loop turning; the
// rest is read after.
TEST(Application, LaunchWaitsForTheFirstWindowsFilesToBeReadAhead) {
    std::promise<void> read;
    // Shared because the waiting callable captures it by value and a plain future cannot be
    // copied.
    auto firstWindowRead = read.get_future().share();
    // Written by the warming work and read here, hence atomic; the shared ownership keeps it alive
    // for as long as the callable needs it.
    auto laterRead = std::make_shared<std::atomic<bool>>(false);
    // The first callable blocks until the promise is set, yet the test goes on turning the event
    // loop: the work has to run off the main thread.
    warmFirstUsesAhead([firstWindowRead] { firstWindowRead.wait(); },
                       [laterRead] { *laterRead = true; });
    RecordingDelegate delegate;
    Application::launch(delegate, {});
    int turns = 0;
    // The condition is really a counter: it turns true on its 51st check, giving a launch that did
    // not wait ample chance to show itself.
    testsupport::pumpUntil([&turns] { return ++turns > 50; });
    EXPECT_TRUE(delegate.calls.isEmpty());
    EXPECT_FALSE(*laterRead);
    // Releases the first reading. Only now may the launch go on, and with no paths given it makes
    // just two calls.
    read.set_value();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return delegate.calls.size() == 2; }));
    EXPECT_EQ(delegate.calls, (QStringList{"will", "did"}));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return laterRead->load(); }));
}

TEST(Application, QuitReviewsDocumentsThenAsksTheDelegate) {
    struct Edited : Document {};
    DocumentController& documents = DocumentController::shared();
    documents.registerType(QStringLiteral("Quit Test"), {QStringLiteral("qqt")},
                           [] { return std::make_unique<Edited>(); });
    Document* document = documents.openUntitledDocumentOfType(QStringLiteral("Quit Test"), false);
    // Marks the document as edited, so that the quit has something to review.
    document->updateChangeCount(Document::Change::Done);

    RecordingDelegate delegate;
    Application::launch(delegate, {});
    ASSERT_TRUE(testsupport::pumpUntil([&] { return delegate.calls.size() == 2; }));
    // Drops the launch calls, so that the log from here on holds only what quitting adds.
    delegate.calls.clear();
    {
        AlertResponder cancel({kAlertSecondButtonReturn});
        Application::terminate();
        EXPECT_TRUE(delegate.calls.isEmpty());  // the review stopped the quit
        EXPECT_EQ(cancel.shown().size(), 1u);
    }
    {
        // Enough answers for a review in each of the two terminate() calls below.
        AlertResponder dontSave({kAlertThirdButtonReturn, kAlertThirdButtonReturn});
        Application::terminate();  // the delegate cancels
        EXPECT_EQ(delegate.calls, QStringList{"should"});
        EXPECT_FALSE(Application::isTerminating());
        // The same quit is now allowed: the delegate is asked a second time and then told that the
        // application will terminate.
        delegate.reply = AppDelegate::TerminateReply::Now;
        Application::terminate();
    }
    EXPECT_EQ(delegate.calls, (QStringList{"should", "should", "will terminate"}));
    EXPECT_TRUE(Application::isTerminating());
    EXPECT_TRUE(documents.documents().empty());
    // Without this the process would still count as terminating in later tests, which expect
    // isTerminating() to be false.
    endTerminationForTesting();
    // The condition never holds, so this simply turns the event loop for a short while and lets
    // queued work run while the delegate still exists.
    testsupport::pumpUntil([] { return false; }, 20);
}

// Launches, then quits while busy, with the window free and with a sheet up (its work's
// progress): each quit stops before the delegate with `reason` shown as the quit returns, not
// once the sheet has gone (`whileBusy` checks the rest). After `setIdle` the delegate decides
// (and cancels).
void ExpectBusyWindowStopsTheQuit(const QString& reason, Window* window,
                                  const std::function<void()>& whileBusy,
                                  const std::function<void()>& setIdle) {
    RecordingDelegate delegate;
    Application::launch(delegate, {});
    ASSERT_TRUE(testsupport::pumpUntil([&] { return delegate.calls.size() == 2; }));
    delegate.calls.clear();
    // The same delegate and window serve both passes; since the log must be empty in each, neither
    // quit may have reached the delegate.
    for (const bool sheetUp : {false, true}) {
        SCOPED_TRACE(sheetUp ? "a sheet up" : "the window free");
        QDialog progress;
        if (sheetUp)
            ASSERT_TRUE(Sheet::begin(&progress, window, {}));
        AlertResponder responder;
        Application::terminate();
        // Checked before the event loop turns again, which proves that the reason came up during
        // terminate(). It is an ASSERT because the next line reads the first entry.
        ASSERT_EQ(responder.shown().size(), 1u);
        EXPECT_EQ(responder.shown()[0].message, reason);
        EXPECT_TRUE(delegate.calls.isEmpty());  // quitting stopped before the delegate
        EXPECT_FALSE(Application::isTerminating());
        whileBusy();
        Sheet::end(&progress, 0);
        // An alert held back until the sheet had gone would appear during these turns and raise
        // the count to two.
        testsupport::pumpUntil([] { return false; }, 20);
        EXPECT_EQ(responder.shown().size(), 1u);  // said once
    }
    setIdle();
    {
        AlertResponder responder;
        Application::terminate();  // as before: the delegate decides (and cancels here)
        // The log was empty until now, so exactly one "should" shows that the quit got past the
        // busy check and asked the delegate once.
        EXPECT_EQ(delegate.calls, QStringList{"should"});
        EXPECT_TRUE(responder.shown().empty());
    }
}

// A window of no document (a utility window) is asked as well.
TEST(Application, ABusyWindowOfNoDocumentStopsTheQuitToo) {
    // Only `busy` decides whether the window can close. The reason is returned even when idle, so
    // the helper's last check also shows that a reason alone brings up no alert.
    struct Busy : WindowController {
        Busy() : WindowController(testsupport::kTestWindowLayout) {}
        bool canClose() override { return !busy; }
        QString busyReason() const override { return QStringLiteral("A disc is being erased."); }
        bool busy = true;
    };
    testsupport::registerTestLayouts();
    Busy eraser;
    eraser.showWindow();
    ExpectBusyWindowStopsTheQuit(
        QStringLiteral("A disc is being erased."), eraser.window(),
        [&] { EXPECT_TRUE(eraser.window()->isVisible()); }, [&] { eraser.busy = false; });
    testsupport::pumpUntil([] { return false; }, 20);
}

TEST(Application, ABusyUneditedWindowStopsTheQuitWithItsReason) {
    // The busy state sits in the document here, not in its window controller, which is a plain
    // one.
    struct Busy : Document {
        // Gives the document the window that the helper puts its sheet on.
        void makeWindowControllers() override {
            addWindowController(std::make_unique<WindowController>(testsupport::kTestWindowLayout));
        }
        bool canClose() override { return !busy; }
        QString busyReason() const override { return QStringLiteral("A disc is being burnt."); }
        bool busy = true;
    };
    testsupport::registerTestLayouts();
    DocumentController& documents = DocumentController::shared();
    documents.registerType(QStringLiteral("Busy Test"), {QStringLiteral("qbt")},
                           [] { return std::make_unique<Busy>(); });
    // The cast is right because the type registered above creates Busy objects; a null result
    // stays null and is caught by the check below.
    auto* document =
        static_cast<Busy*>(documents.openUntitledDocumentOfType(QStringLiteral("Busy Test"), true));
    ASSERT_NE(document, nullptr);
    // Nothing marks this document as edited, so the one alert expected is the busy reason and not
    // a review of changes.
    ExpectBusyWindowStopsTheQuit(
        QStringLiteral("A disc is being burnt."), document->window(),
        [&] {
            EXPECT_TRUE(document->window()->isVisible());
            EXPECT_EQ(documents.documents().size(), 1u);
        },
        [&] { document->busy = false; });
    // The shared controller still lists the document after the cancelled quit. It is idle by now
    // and can close, and the pointer to it is not used again.
    documents.closeAllDocuments();
    testsupport::pumpUntil([] { return false; }, 20);
}

}  // namespace
