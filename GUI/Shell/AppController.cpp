/*
 * Leads the program from launch to quit and carries out the menu's commands. Launch starts the
 * device layer and makes the temporary folders, then builds the chooser, shows the splash unless
 * it is skipped, and ends in startProgram, which decides whether the chooser must appear. From
 * then on the chooser returns whenever the last document goes. Quitting runs WindUp, which takes
 * things down in a fixed order; the flags launched_ and terminating_ tell late callbacks which
 * phase they have landed in.
 */
#include "GUI/Shell/AppController.h"

#include <QApplication>
#include <QTimer>

#include <utility>

#include "Engine/Device/DeviceList.h"
#include "Engine/Names/CS_UnicodeNames.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/CDDB/FreeDBWindowController.h"
#include "GUI/Chooser/TTLayoutWinCtlr.h"
#include "GUI/Defaults/ApplicationDefaults.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DiscInfo/DiscInfoController.h"
#include "GUI/Documents/DocumentTypes.h"
#include "GUI/DriveInfo/DBUpdaterWindowController.h"
#include "GUI/DriveInfo/DeviceInfoController.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/Erase/EraseController.h"
#include "GUI/Erase/EraseMainController.h"
#include "GUI/Preferences/PreferenceController.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "GUI/Services/TempFolderMgr.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Shell/AboutPanel.h"
#include "GUI/Shell/BurnLogFile.h"
#include "GUI/Shell/MainMenu.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Resources/Format.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace gui {

using platform::kit::Application;
using platform::kit::DocumentController;
using platform::kit::kDocumentControllerDidRemoveDocumentNotification;
using platform::kit::Notification;
using platform::kit::NotificationCenter;
using platform::kit::UserDefaults;

namespace {

// Quitting releases the chooser, so it never starts inside one of the chooser's own events.
void QuitFromEventLoop() {
    QTimer::singleShot(0, qApp, [] { Application::terminate(); });
}

}  // namespace

void AppController::initialize() {
    registerApplicationDefaults(UserDefaults::standard());
    numberOfDrivesErasing = 0;
    registerProjectDocumentTypes();
}

AppController::AppController() : aboutPanel_(std::make_unique<AboutPanel>()) {
    // Linux has no menu bar without a window: the last project window closing brings the
    // chooser back.
    NotificationCenter::defaultCenter().addObserver(
        this, kDocumentControllerDidRemoveDocumentNotification, nullptr,
        [this](const Notification&) {
            // Tested here and once more when the timer fires, because a document may have opened
            // or the quit begun in between. With context_ as its receiver, the queued call is
            // dropped when the delegate is destroyed.
            if (!terminating_ && DocumentController::shared().documents().empty())
                QTimer::singleShot(0, context_.get(), [this] {
                    if (!terminating_ && DocumentController::shared().documents().empty())
                        newDocument();
                });
        });
}

// The observer and the menu's actions both capture this, so neither may outlive the delegate.
AppController::~AppController() {
    NotificationCenter::defaultCenter().removeObserver(this);
    setMainMenuActions({});
}

void AppController::applicationWillFinishLaunching() {
    m_bOpenedByFileDClick = false;
    if (cddbCtlr == nullptr)
        cddbCtlr = std::make_unique<FreeDBWindowController>();
    const double version = Application::appKitVersion();
    CS_UC_SetAPKitVersion(version);
    DC_Init(version);
    // Set once DC_Init has run, so that WindUp calls DC_Term only for a layer that was started,
    // and only once.
    deviceLayerStarted_ = true;
    installDeviceCallbacks();
    // A file handed over now may be a disk image, whose check decodes into a temporary folder.
    MakeTemporaryFolders();
}

bool AppController::applicationOpenFile(const QString& path) {
    m_bOpenedByFileDClick = true;
    // Read on a worker; the document controller tells the user why a file did not open. One
    // that fails after the launch leaves the chooser when no other window is left.
    DocumentController::shared().openDocumentWithContentsOfFileInBackground(
        path, true, [this](platform::kit::Document* document) {
            const DocumentController& documents = DocumentController::shared();
            // Before launched_ is set a failure is left to startProgram, which makes its own check
            // for a window. Afterwards the chooser comes back only if no document is open and none
            // is still being read.
            if (document == nullptr && launched_ && !terminating_ &&
                documents.documents().empty() && !documents.isOpeningDocuments())
                newDocument();
        });
    // Answered before the outcome is known: true means that the opening was begun.
    return true;
}

void AppController::applicationDidFinishLaunching() {
    // The chooser comes first because it is the object that shows the splash. The remaining steps
    // run from the splash's callback, or directly when the splash is skipped or a file was handed
    // over.
    CreateChooser();
    if (!UserDefaults::standard().boolForKey(PYQSkipSplashBoolKey) && !m_bOpenedByFileDClick)
        layoutCtlr_->showSplashWindow([this] { FinishLaunching(); });
    else
        FinishLaunching();
}

void AppController::MakeTemporaryFolders() {
    // Making it deletes the temporary folders an earlier run left.
    if (tmpFolderMgr == nullptr)
        tmpFolderMgr = std::make_unique<TempFolderMgr>(TempFolderMgr::kApplicationFolderName);
}

void AppController::FinishLaunching() {
    MakeTemporaryFolders();
    // The controller is given a bare pointer to the folder manager, so the manager is made before
    // it and, in WindUp, released after it.
    if (g_preferenceController == nullptr)
        g_preferenceController = std::make_unique<PreferenceController>(tmpFolderMgr.get());
    startProgram();
}

void AppController::startProgram() {
    // A document that could not be opened must not leave the user without a window.
    const bool documentShown = !DocumentController::shared().documents().empty() ||
                               DocumentController::shared().isOpeningDocuments();
    if (layoutCtlr_ != nullptr)
        enableMenusAfterLaunch(layoutCtlr_->window());
    // A plain launch shows the chooser. A launch with a file shows it only when no document is
    // open or being read, for instance because the file has already failed.
    if (!m_bOpenedByFileDClick || !documentShown)
        newDocument();
    m_bOpenedByFileDClick = false;
    launched_ = true;
    if (onLaunched_)
        std::exchange(onLaunched_, {})();
}

// One handler can wait: a second call before the launch is through replaces the first. After the
// launch the handler runs at once, inside this call.
void AppController::whenLaunched(std::function<void()> handler) {
    if (launched_)
        handler();
    else
        onLaunched_ = std::move(handler);
}

// Does nothing while a chooser exists, so newDocument can call it each time without building a
// second window or attaching the menu again.
void AppController::CreateChooser() {
    if (layoutCtlr_ != nullptr)
        return;
    layoutCtlr_ = std::make_unique<TTLayoutWinCtlr>();
    platform::kit::Window* window = layoutCtlr_->window();
    // The actions are given by position, so their order must follow that of MenuActions. They are
    // set before attachMainMenu, which is handed them through mainMenuActions.
    setMainMenuActions(MenuActions{
        [this] { newDocument(); },
        [] { QuitFromEventLoop(); },
        [this] { showAbout(); },
        [this] { viewLogFile(); },
        [this] { clearLogFile(); },
        [this] { showDeviceInfoPanel(); },
        [this] { showDBUpdaterPanel(); },
        [this] { showPreferencePanel(); },
        [this] { showDiscInfoPanel(); },
        [this] { showErasePanel(); },
    });
    attachMainMenu(window, mainMenuActions());
    // Closing the chooser while no document is open quits, and so may be held back.
    layoutCtlr_->setOnWindowClosed([] {
        if (DocumentController::shared().documents().empty())
            QuitFromEventLoop();
    });
    window->center();
}

void AppController::newDocument() {
    CreateChooser();
    layoutCtlr_->stopTrackingTimer();
    layoutCtlr_->showWindow();
}

// A refusal leaves everything as it was, since WindUp runs only after both tests have passed.
AppController::TerminateReply AppController::applicationShouldTerminate() {
    // A running extraction's worker reports to the disc information window.
    if (numberOfDrivesErasing != 0 ||
        (g_discInfoController != nullptr && g_discInfoController->extractionRunning()))
        return TerminateReply::Cancel;
    WindUp();
    return TerminateReply::Now;
}

void AppController::applicationWillTerminate() {
    WindUp();
}

// The order matters. terminating_ comes first so that documents going away do not bring the
// chooser back, and the drives are given back while the device layer still runs. The waiting logs
// are moved out before the temporary folders' manager goes. Called from both
// applicationShouldTerminate and applicationWillTerminate, it must bear a second run: the flag
// skips DC_Term and resetting an empty pointer does nothing.
void AppController::WindUp() {
    terminating_ = true;
    ReleaseDrives();
    if (deviceLayerStarted_) {
        DC_Term();
        deviceLayerStarted_ = false;
    }
    layoutCtlr_.reset();
    g_discInfoController.reset();
    g_eraseController.reset();
    EraseMainController::releaseAll();
    releaseUpdatedDeviceList();
    g_preferenceController.reset();
    VYRUtils::moveWaitingLogsOutOfTemporaryFolder();
    tmpFolderMgr.reset();
    // A lookup under way ends on its own: its waits end now and it reports nothing more.
    cddbCtlr.reset();
}

void AppController::ReleaseDrives() {
    const DeviceListManager* drives = updatedDeviceList();
    if (drives == nullptr)
        return;
    for (int i = 0; i < drives->numberOfAllDrives(); ++i) {
        const uint32_t ref = drives->getDeviceRefByIndex(i);
        // The image file entry in the list is no real drive, so there is no hold on it to give
        // back.
        if (ref != kImageFileDeviceRef)
            GDT_ReserveDrive(ref, false);
    }
}

void AppController::showAbout() {
    if (aboutPanel_ == nullptr)
        return;
    aboutPanel_->show(platform::kit::format(QStringLiteral("BDB Version: %d"),
                                            deviceInfoController().getCurrentBDBVersion()));
}

void AppController::showDeviceInfoPanel() {
    // Refills the fields of a panel that already exists, so that one opened earlier does not come
    // back with old facts.
    if (DeviceInfoController* panel = existingDeviceInfoController())
        panel->setupDeviceInfoFields();
    deviceInfoController().showWindow();
}

void AppController::showDBUpdaterPanel() {
    dbUpdaterController().showWindow();
}

void AppController::showPreferencePanel() {
    if (g_preferenceController == nullptr)
        g_preferenceController = std::make_unique<PreferenceController>(tmpFolderMgr.get());
    g_preferenceController->showWindow();
    g_preferenceController->showAnimationIfNeeded();
    g_preferenceController->window()->makeKeyAndOrderFront();
}

void AppController::showDiscInfoPanel() {
    // On the recorder of the project in front, which is what the person looks at.
    uint32_t recorder = 0;
    // The recorder stays 0 when no document is in front, when it is not a project, or when the
    // project has no window; dynamic_cast passes a null document through as null.
    if (auto* project =
            dynamic_cast<ProjectDocument*>(DocumentController::shared().currentDocument()))
        if (const BaseLayoutWinCtlr* window = project->projectWindow())
            recorder = window->dstDriveRef;
    gui::showDiscInfoPanel(recorder);
}

void AppController::showErasePanel() {
    EraseController& erase = sharedEraseController();
    erase.sourceDriveStatusChange();
    erase.showWindow();
    erase.window()->makeKeyAndOrderFront();
}

void AppController::viewLogFile() {
    BurnLogFile::view();
}

void AppController::clearLogFile() {
    BurnLogFile::clear();
}

}  // namespace gui
