// quillmar: the application. The command line is read first, so that --help and --version
// need no display; a start while the program already runs hands its files over and ends.
// "--quit-after-launch" runs the whole launch and then quits as the Quit menu item does.

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

#include "App/CommandLine.h"
#include "App/DriveEnvironment.h"
#include "App/WindowSystemStart.h"
#include "GUI/Shell/AppController.h"
#include "Platform/Kit/Core/Instance/InstanceChannel.h"
#include "Platform/Kit/Widgets/Application/Application.h"
#include "Platform/Kit/Widgets/Application/FirstUseWarming.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"

namespace {

// How long a second start waits for the running program to take its files.
constexpr int kHandOverTimeoutMs = 5000;

// A start without files, as a click on the program's icon: its front window comes forward.
void BringForward() {
    QWidget* window = QApplication::activeWindow();
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        if (window == nullptr && candidate->isVisible() && candidate->isWindow())
            window = candidate;
    }
    if (window != nullptr) {
        window->raise();
        window->activateWindow();
    }
}

// Quits as File > Quit does once the files the launch opens have been read (on workers) and
// their windows made.
void QuitWhenFilesOpened(QObject* context) {
    if (!platform::kit::DocumentController::shared().isOpeningDocuments()) {
        platform::kit::Application::terminate();
        return;
    }
    QTimer::singleShot(20, context, [context] { QuitWhenFilesOpened(context); });
}

}  // namespace

int main(int argc, char** argv) {
    const app::CommandLine line = app::parseCommandLine(argc, argv, QDir::currentPath());
    if (line.exitNow)
        return app::writeExitText(line);

    std::unique_ptr<platform::kit::Application> application;
    {
        const app::WindowSystemStart start;
        application = std::make_unique<platform::kit::Application>(argc, argv);
    }
    application->setApplicationName(QStringLiteral("quillmar"));

    platform::kit::InstanceChannel channel(platform::kit::InstanceChannel::defaultFolder());
    QString channelError;
    switch (channel.claimOrHandOver(line.files, kHandOverTimeoutMs, &channelError)) {
        case platform::kit::InstanceChannel::Role::kHandedOver:
            return 0;
        case platform::kit::InstanceChannel::Role::kFailed:
            // Better a second program than none: its temporary folders are locked apart.
            std::fprintf(stderr, "quillmar: %s; starting anyway\n", qPrintable(channelError));
            break;
        case platform::kit::InstanceChannel::Role::kRunning:
            break;
    }

    // The libraries' first reads of pictures, cursors and the compose table, ahead on a worker.
    platform::kit::warmFirstUsesAhead();
    gui::AppController::initialize();
    app::DriveEnvironment drives;
    if (!drives.error().empty())
        std::fprintf(stderr, "quillmar: emulated drives: %s\n", drives.error().c_str());

    gui::AppController controller;
    // Files of a later start open as files handed over after the launch do.
    channel.setReceiver([&controller](const QStringList& files) {
        if (files.isEmpty())
            BringForward();
        for (const QString& file : files)
            controller.applicationOpenFile(file);
    });
    platform::kit::Application::launch(controller, line.files);
    if (line.quitAfterLaunch) {
        controller.whenLaunched([&application] {
            QTimer::singleShot(0, application.get(),
                               [&application] { QuitWhenFilesOpened(application.get()); });
        });
    }
    return platform::kit::Application::exec();
}
