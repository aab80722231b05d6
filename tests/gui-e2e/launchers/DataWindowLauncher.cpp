// The program of the burn end-to-end case: the application as it launches, plus a reference
// data window (Joliet) over the folder named on the command line, whose Burn runs the base's
// checks and whose start burns the layout.

#include <QDir>

#include <cstdio>
#include <memory>

#include "App/DriveEnvironment.h"
#include "GUI/Shell/AppController.h"
#include "Platform/Kit/Widgets/Application/Application.h"
#include "tests/GUI/ProjectWindow/support/ReferenceWindows.h"

namespace {

class BurnableDataWindow final : public projectwindowtest::ReferenceDataWinCtlr {
  public:
    BurnableDataWindow() { formatType = 512; }

    // A data window's Burn: the common checks, then the link check of its layout.
    bool BSburnDisc(QObject* sender) override {
        if (!BaseLayoutWinCtlr::BSburnDisc(sender))
            return false;
        startBurnChecks();
        return true;
    }
    void BSstartDiscBurn(QObject* sender) override { startBurnOfLayout(sender); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: quillmar-data-window FOLDER\n", stderr);
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    platform::kit::Application application(argc, argv);
    application.setApplicationName(QStringLiteral("quillmar"));
    gui::AppController::initialize();
    app::DriveEnvironment drives;
    if (!drives.error().empty())
        std::fprintf(stderr, "emulated drives: %s\n", drives.error().c_str());
    gui::AppController controller;
    std::unique_ptr<BurnableDataWindow> window;
    controller.whenLaunched([&] {
        window = std::make_unique<BurnableDataWindow>();
        window->window();
        window->dataTree()->CCIterateFolderParentNode(FSRef{folder.toStdString()}, nullptr);
        window->showWindow();
    });
    platform::kit::Application::launch(controller, {});
    const int result = platform::kit::Application::exec();
    window.reset();
    return result;
}
