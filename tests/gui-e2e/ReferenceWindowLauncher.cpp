// quillmar with the window tests' reference project windows as document types, for the
// end-to-end cases: a project file ".qmref" opens a reference data window, ".qmaudio" a
// reference audio window. Files named on the command line open at launch.

#include <QApplication>
#include <QPushButton>
#include <QStringList>

#include <cstdio>
#include <memory>

#include "App/DriveEnvironment.h"
#include "App/WindowSystemStart.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "GUI/Shell/AppController.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Application/Application.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/GUI/ProjectWindow/support/ReferenceWindows.h"

namespace {

// The reference data window whose Burn goes on to the burn options sheet for a recorder, as
// the checks that follow it in a real window (link check, size pass) end.
class LaunchedDataWinCtlr final : public projectwindowtest::ReferenceDataWinCtlr {
  public:
    bool BSburnDisc(QObject* sender) override {
        if (!ReferenceDataWinCtlr::BSburnDisc(sender))
            return false;
        gui::DeviceListManager* drives = gui::updatedDeviceList();
        if (!isRecorderDestination(dstDriveRef) || discInfo == nullptr || drives == nullptr)
            return true;
        const int index = drives->getIndexOfDeviceByRef(dstDriveRef);
        deviceSpeed = speedMaskForDisc(*discInfo, index);
        setupSpeedSlider(index);
        // As the project windows do for a CD: Burn Disc answers Return.
        auto* disc = outlet<QPushButton>(QStringLiteral("BSburnDiscButton"));
        auto* session = outlet<QPushButton>(QStringLiteral("BSburnSessionButton"));
        session->setDefault(false);
        platform::kit::setKeyEquivalent(session, QStringLiteral("s"));
        disc->setShortcut(QKeySequence());
        platform::kit::setKeyEquivalent(disc, QStringLiteral("\r"));
        presentBurnOptionSheet();
        return true;
    }
};

// The reference audio window that follows its table's selection, as the audio windows do:
// Delete and Convert are enabled while rows are selected.
class LaunchedAudioWinCtlr final : public projectwindowtest::ReferenceAudioWinCtlr {
  public:
    ~LaunchedAudioWinCtlr() override {
        platform::kit::NotificationCenter::defaultCenter().removeObserver(&observer_);
    }
    void awakeFromNib() override {
        ReferenceAudioWinCtlr::awakeFromNib();
        if (observing_)
            return;
        observing_ = true;
        platform::kit::NotificationCenter::defaultCenter().addObserver(
            &observer_, platform::kit::kTableViewSelectionDidChangeNotification,
            outlet<platform::kit::TableView>(QStringLiteral("audioLayoutView")),
            [this](const platform::kit::Notification& n) { ALtableViewSelectionDidChange(n); });
    }

  private:
    bool observing_ = false;
    char observer_ = 0;
};

template <class Window>
void RegisterType(const char* type, const char* extension) {
    platform::kit::DocumentController::shared().registerType(
        QString::fromLatin1(type), {QString::fromLatin1(extension)}, [] {
            return std::make_unique<gui::ProjectDocument>(
                [] { return std::unique_ptr<gui::BaseLayoutWinCtlr>(new Window); });
        });
}

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<platform::kit::Application> application;
    {
        const app::WindowSystemStart start;
        application = std::make_unique<platform::kit::Application>(argc, argv);
    }
    application->setApplicationName(QStringLiteral("quillmar"));
    gui::AppController::initialize();
    app::DriveEnvironment drives;
    if (!drives.error().empty())
        std::fprintf(stderr, "quillmar: emulated drives: %s\n", drives.error().c_str());
    projectwindowtest::registerReferenceLayouts();
    RegisterType<LaunchedDataWinCtlr>("Data CD", "qmref");
    RegisterType<LaunchedAudioWinCtlr>("Audio CD", "qmaudio");

    gui::AppController controller;
    QStringList files = QApplication::arguments();
    files.removeFirst();
    platform::kit::Application::launch(controller, files);
    return platform::kit::Application::exec();
}
