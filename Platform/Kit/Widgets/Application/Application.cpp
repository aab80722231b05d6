#include "Platform/Kit/Widgets/Application/Application.h"

#include <QImageReader>
#include <QKeyEvent>
#include <QTimer>

#include "Platform/Kit/Core/Memory/FreeOffMainThread.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Threads/LoaderLockAhead.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Core/Threads/StallProbe.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "Platform/Kit/Widgets/Application/FirstUseWarming.h"
#include "Platform/Kit/Widgets/Application/PauseWatch.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"

namespace platform::kit {
namespace {

AppDelegate* g_delegate = nullptr;
const Application* g_application = nullptr;

// Qt's image readers are loaded and the animation timer made before the loop runs: a worker
// that loads a large library (the audio module) holds the loader's lock for its whole load,
// and the main thread's first icon read from a file, or its first progress bar's paint,
// would wait for it. The probe is made then and watches from the loop's first turn.
std::unique_ptr<StallProbe> StallProbeAfterImageReaders() {
    (void)QImageReader::supportedImageFormats();
    makeAnimationTimerAhead();
    return StallProbe::fromEnvironment();
}

// A library may end the program with exit() while the event loop runs (Qt does when the X
// connection is lost): main does not return, the exit handlers run. The documents and the
// delegate's windows go first, as a quit takes them, before the objects they use: exit()
// ends the calling thread's thread-local objects before it runs any exit handler or static
// destructor, so the main thread's winder is one of those.
class WindUpAtExit {
  public:
    ~WindUpAtExit() {
        if (g_application == nullptr)
            return;  // main returned: the application is gone, and its documents with it
        beginTermination();
        if (g_delegate != nullptr)
            g_delegate->applicationWillTerminate();
        DocumentController::shared().closeAllDocuments();
        waitForFreeing();
    }
};

// Ctrl+Q quits from every window, also from those without a menu.
class QuitKey final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        // Ctrl+Q by name: not every platform theme's key scheme binds Quit to it.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->keyCombination() != QKeyCombination(Qt::ControlModifier, Qt::Key_Q) &&
            !key->matches(QKeySequence::Quit))
            return false;
        QTimer::singleShot(0, qApp, [] { Application::terminate(); });
        return true;
    }
};

}  // namespace

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv),
      stallProbe_(StallProbeAfterImageReaders()),
      pauseWatch_(std::make_unique<PauseWatch>()) {
    setQuitOnLastWindowClosed(false);
    setEventTrackingProbe([] { return QApplication::activePopupWidget() != nullptr; });
    installEventFilter(new QuitKey(this));
    // Documents own widgets, which must go before the application object does.
    connect(this, &QCoreApplication::aboutToQuit, this,
            [] { DocumentController::shared().closeAllDocuments(); });
    static thread_local WindUpAtExit windsUp;
    g_application = this;
}

Application::~Application() {
    g_application = nullptr;
    // The windows are gone: what their documents handed over to be freed goes before the
    // program ends, unwatched.
    stallProbe_.reset();
    waitForFreeing();
}

AppDelegate::~AppDelegate() {
    if (g_delegate == this)
        g_delegate = nullptr;
}

int Application::run(AppDelegate& delegate) {
    launch(delegate, pathArguments(arguments()));
    return exec();
}

QStringList Application::pathArguments(const QStringList& arguments) {
    QStringList paths;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].startsWith(u'-'))
            paths << arguments[i];
    }
    return paths;
}

void Application::launch(AppDelegate& delegate, const QStringList& paths) {
    g_delegate = &delegate;
    // Each step in a turn of its own, in order: a window a file opens draws and answers
    // before the next file is read.
    whenFirstWindowFilesRead([&delegate, paths] {
        QTimer::singleShot(0, qApp, [&delegate, paths] {
            delegate.applicationWillFinishLaunching();
            for (const QString& path : paths)
                QTimer::singleShot(0, qApp,
                                   [&delegate, path] { delegate.applicationOpenFile(path); });
            QTimer::singleShot(0, qApp, [&delegate] { delegate.applicationDidFinishLaunching(); });
        });
    });
}

AppDelegate* Application::delegate() {
    return g_delegate;
}

void Application::terminate() {
    // A quit asked for under a panel or alert (Ctrl+Q from any window, a screen reader's Quit
    // past it) goes on, and what the review asks waits for it: the user is pointed at it.
    if (QWidget* modal = Sheet::modalOverAnyWindow())
        Sheet::pointAt(modal);
    NotificationCenter::defaultCenter().post(kApplicationWillReviewNotification, nullptr);
    DocumentController::shared().reviewUnsavedDocuments([](bool proceed) {
        if (!proceed)
            return;
        if (g_delegate != nullptr &&
            g_delegate->applicationShouldTerminate() == AppDelegate::TerminateReply::Cancel)
            return;
        if (g_delegate != nullptr)
            g_delegate->applicationWillTerminate();
        beginTermination();
        DocumentController::shared().closeAllDocuments();
        QCoreApplication::exit(0);
    });
}

bool Application::isTerminating() {
    return terminationBegan();
}

}  // namespace platform::kit
