// The program of the burn end-to-end case: the application as it launches, plus a reference
// data window (Joliet) over the folder named on the command line, whose Burn runs the base's
// checks and whose start burns the layout.

#include <QDir>

#include <cstdio>
#include <memory>

#include "App/DriveEnvironment.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Shell/AppController.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Application/Application.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "tests/GUI/ProjectWindow/support/ReferenceWindows.h"

namespace {

class BurnableDataWindow final : public projectwindowtest::ReferenceDataWinCtlr {
  public:
    BurnableDataWindow() { formatType = 512; }

    // Until the destination panel fills the pop-up, the writers are listed here.
    void deviceListDidChange() override {
        ReferenceDataWinCtlr::deviceListDidChange();
        auto* popUp = outlet<platform::kit::PopUpButton>(QStringLiteral("layoutDstDriveButton"));
        gui::DeviceListManager* list = gui::updatedDeviceList();
        if (popUp == nullptr || list == nullptr || popUp->count() > 0)
            return;
        for (int i = 0; i < list->numberOfAllDrives(); ++i) {
            const uint32_t ref = list->getWriterRefByIndex(i);
            if (ref != 0 && ref < kIsoWriterDeviceRef && list->isSupportedDrive(i))
                popUp->addItemWithTitle(list->titleOfDriveInterface(ref, false),
                                        static_cast<int>(ref));
        }
        QObject::connect(popUp, &QComboBox::activated, popUp,
                         [this](int) { LayoutUpdateDrive(nullptr); });
        LayoutUpdateDrive(nullptr);
    }
    void LayoutUpdateDrive(QObject* sender) override {
        ReferenceDataWinCtlr::LayoutUpdateDrive(sender);
        if (auto* popUp =
                outlet<platform::kit::PopUpButton>(QStringLiteral("layoutDstDriveButton")))
            if (popUp->count() > 0)
                dstDriveRef = static_cast<deviceRef>(popUp->tagOfSelectedItem());
    }
    bool BSburnDisc(QObject* sender) override {
        // A refusal of the common checks leaves its alert attached.
        if (!BaseLayoutWinCtlr::BSburnDisc(sender) && window()->attachedSheet() != nullptr)
            return false;
        if (gui::updatedDeviceList() != nullptr)
            discInfo = gui::updatedDeviceList()->DDI_getDiscInfo(dstDriveRef);
        if (discInfo == nullptr) {
            // The disc is not read yet: the person tries again.
            platform::kit::beep();
            platform::kit::Alert::beginSheet(window(), platform::kit::AlertStyle::Warning,
                                             gui::GuiString(gui::GuiKey("Not Available")),
                                             gui::GuiString(gui::GuiKey("Not Available")), {}, {});
            return false;
        }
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
