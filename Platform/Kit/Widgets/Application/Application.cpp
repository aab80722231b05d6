#include "Platform/Kit/Widgets/Application/Application.h"

#include <QTimer>

#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"

namespace platform::kit {
namespace {

AppDelegate* g_delegate = nullptr;

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setQuitOnLastWindowClosed(false);
    setEventTrackingProbe([] { return QApplication::activePopupWidget() != nullptr; });
    // Documents own widgets, which must go before the application object does.
    connect(this, &QCoreApplication::aboutToQuit, this,
            [] { DocumentController::shared().closeAllDocuments(); });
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
    QTimer::singleShot(0, qApp, [&delegate, paths] {
        delegate.applicationWillFinishLaunching();
        for (const QString& path : paths)
            delegate.applicationOpenFile(path);
        delegate.applicationDidFinishLaunching();
    });
}

AppDelegate* Application::delegate() {
    return g_delegate;
}

void Application::terminate() {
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
