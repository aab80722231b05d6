#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"

#include <QCheckBox>

#include "GUI/Defaults/ApplicationDefaults.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/ProjectDocument.h"
#include "GUI/ProjectWindow/StoredDestination.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"

namespace projectwindowtest {

using platform::kit::DocumentController;

ProjectWindowFixture::ProjectWindowFixture() {
    // Every text shows its key, so tests read the keys the windows chose.
    texts.set(QStringLiteral("GUIMsgs"), QByteArray());
    texts.set(QStringLiteral("EngineErrorMsgs"), QByteArray());
    gui::registerApplicationDefaults(platform::kit::UserDefaults::standard());
    registerReferenceDocumentTypes();
}

ProjectWindowFixture::~ProjectWindowFixture() {
    DocumentController::shared().closeAllDocuments();
    testsupport::pumpUntil([] { return false; }, 20);
}

gui::ProjectDocument* ProjectWindowFixture::NewDocument(const QString& type) {
    return dynamic_cast<gui::ProjectDocument*>(
        DocumentController::shared().openUntitledDocumentOfType(type, true));
}

gui::ProjectDocument* ProjectWindowFixture::OpenDocument(const QString& path) {
    return dynamic_cast<gui::ProjectDocument*>(
        DocumentController::shared().openDocumentWithContentsOfFile(path, true));
}

ReferenceWinCtlr* ProjectWindowFixture::WindowOf(gui::ProjectDocument* document) {
    return document != nullptr ? dynamic_cast<ReferenceWinCtlr*>(document->projectWindow())
                               : nullptr;
}

void ProjectWindowFixture::Until(const std::function<bool()>& done, const char* what) {
    EXPECT_TRUE(testsupport::pumpUntil(done, 30000)) << what;
}

void ProjectWindowFixture::TakeUnderrunProtection(gui::BaseLayoutWinCtlr& window) {
    auto* underrun = window.outlet<QCheckBox>(QStringLiteral("BSbufferUnderrunSwitch"));
    ASSERT_NE(underrun, nullptr);
    if (underrun->isEnabled() && !underrun->isChecked())
        underrun->click();
}

void ProjectWindowFixture::ChooseDestination(gui::BaseLayoutWinCtlr& window, deviceRef writer) {
    auto* popUp = window.outlet<platform::kit::PopUpButton>(QStringLiteral("layoutDstDriveButton"));
    ASSERT_NE(popUp, nullptr);
    const gui::DeviceListManager& drives = *gui::updatedDeviceList();
    const int index = writer == kImageFileDeviceRef ? drives.indexOfCDImageWriter()
                                                    : drives.getIndexOfDeviceByRef(writer);
    popUp->selectItemAtIndex(gui::popUpItemOfDrive(drives, index));
    window.LayoutUpdateDrive(popUp);
}

}  // namespace projectwindowtest
