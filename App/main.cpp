// quillmar: the application. "--quit-after-launch" runs the whole launch and then quits as
// the Quit menu item does.

#include <QTimer>

#include <cstdio>

#include "App/DriveEnvironment.h"
#include "GUI/Shell/AppController.h"
#include "Platform/Kit/Widgets/Application/Application.h"

int main(int argc, char** argv) {
    platform::kit::Application application(argc, argv);
    application.setApplicationName(QStringLiteral("quillmar"));
    gui::AppController::initialize();
    app::DriveEnvironment drives;
    if (!drives.error().empty())
        std::fprintf(stderr, "quillmar: emulated drives: %s\n", drives.error().c_str());

    gui::AppController controller;
    const QStringList arguments = platform::kit::Application::arguments();
    platform::kit::Application::launch(controller,
                                       platform::kit::Application::pathArguments(arguments));
    if (arguments.contains(QStringLiteral("--quit-after-launch")))
        QTimer::singleShot(0, &application, [] { platform::kit::Application::terminate(); });
    return platform::kit::Application::exec();
}
