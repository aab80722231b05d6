/*
 * Puts a project window under test: the constructor sets texts, defaults and document types, the
 * Plug helpers load emulated recorders with blank discs, and the window helpers work the controls
 * and collect what came of it. Recorders are plugged first, then launched, then waited for, and
 * their registry pointers are looked up after that. Much of what a window starts finishes later on
 * the event loop or a worker, so the helpers serve the loop before they read a result. Documents
 * belong to the shared document controller and are closed through it at the end.
 */
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"

#include <QCheckBox>
#include <QFile>

#include "Engine/Burn/BurnHandle.h"
#include "GUI/BurnLog/BurnLogPath.h"
#include "GUI/Defaults/ApplicationDefaults.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "GUI/ProjectWindow/Core/StoredDestination.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"

namespace projectwindowtest {

using platform::kit::DocumentController;

ProjectWindowFixture::ProjectWindowFixture() {
    // Every text shows its key, so tests read the keys the windows chose.
    texts.set(QStringLiteral("GUIMsgs"), QByteArray());
    texts.set(QStringLiteral("EngineErrorMsgs"), QByteArray());
    gui::registerApplicationDefaults(platform::kit::UserDefaults::standard());
    // NewDocument and OpenDocument ask the document controller for these types, so they are
    // registered before a test body runs.
    registerReferenceDocumentTypes();
}

ProjectWindowFixture::~ProjectWindowFixture() {
    DocumentController::shared().closeAllDocuments();
    // The condition never holds, so the loop is served up to the limit, giving work queued by the
    // closing documents its turn before the fixture's members go.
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

// Takes null, so the result of NewDocument or OpenDocument can be passed on unchecked; a window of
// another class gives null too.
ReferenceWinCtlr* ProjectWindowFixture::WindowOf(gui::ProjectDocument* document) {
    return document != nullptr ? dynamic_cast<ReferenceWinCtlr*>(document->projectWindow())
                               : nullptr;
}

void ProjectWindowFixture::Until(const std::function<bool()>& done, const char* what) {
    // A timeout is recorded as a failure named by `what`, and the test goes on after it.
    EXPECT_TRUE(testsupport::pumpUntil(done)) << what;
}

QString ProjectWindowFixture::BurnLog() {
    // Appends run on workers, so reading while one is live could miss the last lines. A log that
    // cannot be opened reads as empty.
    Until([] { return platform::kit::liveWorkers() == 0; }, "the burn log appended");
    QFile log(gui::burnLogPath());
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

void ProjectWindowFixture::TakeUnderrunProtection(gui::BaseLayoutWinCtlr& window) {
    auto* underrun = window.outlet<QCheckBox>(QStringLiteral("BSbufferUnderrunSwitch"));
    ASSERT_NE(underrun, nullptr);
    // A click toggles, so a box already on is left alone.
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
    // The window learns of the new drive through this call, made after the selection because it
    // reads the pop-up.
    window.LayoutUpdateDrive(popUp);
}

std::map<std::string, uint32_t> ProjectWindowFixture::PlugRecorders(
    std::initializer_list<BurnCheckDisc> discs, const char* sessionFile) {
    std::map<std::string, uint32_t> refs;
    for (const BurnCheckDisc& disc : discs)
        refs[disc.name] = Plug(disc.model(), platform::emulator::MakeBlankMedium(disc.kind));
    Launch();
    WaitForDiscs();
    // The burn takes the "session" folder of `dir`, so `sessionFile` has to lie below it to reach
    // the disc.
    dir.WriteFile(sessionFile, "an earlier session\n");
    for (const BurnCheckDisc& disc : discs) {
        if (disc.state == BurnCheckDisc::Blank)
            continue;
        FS_Tree* tree = TreeOfFolder(dir.Path() / "session", "OLD");
        DataBurnSettings settings;
        settings.closeDisc = disc.state == BurnCheckDisc::Closed;
        const DataBurn burn = BurnTree(tree, refs[disc.name], settings);
        EXPECT_EQ(burn.error, 0) << disc.name;
        // The burn handle goes before the tree it was given to write.
        BP_Delete(burn.ref);
        termTree(tree);
        // A sequential DVD-RW comes out of the engine closed; the disc under test is open.
        if (disc.state == BurnCheckDisc::Appendable)
            registry->Recorder(IdOf(refs[disc.name]))->CurrentMedium()->status =
                platform::emulator::DiscStatus::Appendable;
        // The list last read this disc when it was blank; the new reading is finished by the wait
        // below.
        gui::updatedDeviceList()->checkDiskStatusProgressRefresh(refs[disc.name], true);
    }
    Until([] { return gui::updatedDeviceList()->pendingRefreshes() == 0; }, "discs read");
    return refs;
}

std::vector<BurnEndDrive> ProjectWindowFixture::PlugBurnEndDrives(
    platform::emulator::RecorderModel (*model)(), platform::emulator::BlankKind kind) {
    UseResultTexts(texts);
    std::vector<BurnEndDrive> drives;
    // The row with a full image disk burns to a file and gets no recorder, so these drives number
    // one fewer than such rows leave in the table.
    for (const BurnEndRow& row : kBurnEndRows)
        if (row.end != BurnEnd::kImageDiskFull)
            drives.push_back({Plug(model(), platform::emulator::MakeBlankMedium(kind)), nullptr});
    Launch();
    WaitForDiscs();
    for (BurnEndDrive& drive : drives)
        drive.drive = registry->Recorder(IdOf(drive.ref)).get();
    return drives;
}

std::vector<MediumDrive> ProjectWindowFixture::PlugMediaDrives() {
    UseResultTexts(texts);
    std::vector<MediumDrive> drives;
    // The order is that of kMediaRows, which ExpectEveryMedium relies on: restricted overwrite is
    // the seventh row, so its disc is in drives[6].
    for (const MediumRow& row : kMediaRows)
        drives.push_back({Plug(row.dvd ? platform::emulator::DvdRecorderModel()
                                       : platform::emulator::CdRecorderModel(),
                               platform::emulator::MakeBlankMedium(row.kind, row.formatted)),
                          nullptr});
    Launch();
    WaitForDiscs();
    for (MediumDrive& drive : drives)
        drive.drive = registry->Recorder(IdOf(drive.ref)).get();
    return drives;
}

QString ProjectWindowFixture::PressBurn(gui::BaseLayoutWinCtlr& window) {
    // Counting first keeps an alert of an earlier step from being taken for this one's. If several
    // come up, the last gives the title.
    const size_t before = alerts.shown().size();
    window.BSburnDisc(nullptr);
    Settle(50);
    return alerts.shown().size() > before ? alerts.shown().back().title : QString();
}

bool ProjectWindowFixture::TrayIsOpen(uint32_t drive) const {
    return registry->Recorder(IdOf(drive))->TrayOpen();
}

void ProjectWindowFixture::ExpectSavedDrive(const LayoutFileIO& file, deviceRef drive) {
    const gui::DeviceListManager* drives = gui::updatedDeviceList();
    const int index = drives->getIndexOfDeviceByRef(drive);
    EXPECT_EQ(file.DstVendor(), drives->vendorOfDriveByIndex(index));
    EXPECT_EQ(file.DstModel(), drives->modelOfDriveByIndex(index));
    EXPECT_EQ(file.DstVersion(), drives->versionOfDriveByIndex(index));
    EXPECT_EQ(file.DstCDImagePath(), QString());
}

}  // namespace projectwindowtest
