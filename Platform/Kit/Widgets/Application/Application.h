#pragma once
// The application object and its delegate: launch, documents opened from the command line,
// and a quit that reviews edited documents and asks the delegate.

#include <QApplication>
#include <QStringList>

#include <memory>

namespace platform::kit {

class PauseWatch;
class StallProbe;

// Posted (object null) when a quit begins, before edited documents are reviewed: a window
// ends the waits that would hold the review's questions back.
inline const QString kApplicationWillReviewNotification =
    QStringLiteral("ApplicationWillReviewNotification");

class AppDelegate {
  public:
    enum class TerminateReply { Cancel, Now };

    virtual ~AppDelegate();
    virtual void applicationWillFinishLaunching() {}
    virtual bool applicationOpenFile(const QString&) { return false; }
    virtual void applicationDidFinishLaunching() {}
    virtual TerminateReply applicationShouldTerminate() { return TerminateReply::Now; }
    // Also when the program is ended by exit() with the application running (the X
    // connection lost): then no question was asked before.
    virtual void applicationWillTerminate() {}
};

class Application : public QApplication {
  public:
    // The version the windows compare against; any value above 663 means "10.3 or later".
    static constexpr double kAppKitVersion = 824.0;
    static double appKitVersion() { return kAppKitVersion; }

    // Closing the last window does not quit; menus and pop-ups pause default-mode timers.
    // With QM_STALL_PROBE set, a stall probe watches the event loop while it lives.
    Application(int& argc, char** argv);
    ~Application() override;

    // Launches `delegate` and runs the event loop until the application quits.
    int run(AppDelegate& delegate);

    // From the event loop: will-finish, then applicationOpenFile for each of `paths`, then
    // did-finish. Works on any application object (tests use their own).
    static void launch(AppDelegate& delegate, const QStringList& paths);
    static AppDelegate* delegate();
    // The path arguments of a command line (everything after the program not starting
    // with '-').
    static QStringList pathArguments(const QStringList& arguments);

    // Quit as the menu item asks: edited documents are reviewed, then the delegate decides.
    // False when the quit was cancelled.
    static void terminate();
    static bool isTerminating();

  private:
    std::unique_ptr<StallProbe> stallProbe_;
    std::unique_ptr<PauseWatch> pauseWatch_;
};

}  // namespace platform::kit
