/*
 * Plugs emulated drives, opens the multiple copy window over them and works its controls for the
 * tests. Drives come first, then the launch and the reading of their discs, and last the window
 * with its source chosen, since the window is opened over sourceDrive. ownedMultiple holds the
 * window, while `multiple` and the base's `window` only point to it. Image checks and copies
 * outlast the calls that start them, so the helpers wait for them before going on.
 */
#include "tests/GUI/MultipleCopyWindow/MultipleCopyFixture.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace multiplecopytest {

using namespace platform::emulator;

// Waits until the window is idle and no worker lives, because a worker could still use the window.
// The base's pointer is cleared before the window is destroyed, so it never dangles.
MultipleCopyFixture::~MultipleCopyFixture() {
    if (multiple != nullptr)
        Until([&] { return !multiple->isBusy() && platform::kit::liveWorkers() == 0; },
              "window idle");
    window = nullptr;
    ownedMultiple.reset();
    multiple = nullptr;
}

gui::MultipleCDCopyWinCtlr& MultipleCopyFixture::NewMultipleWindow(bool show) {
    // A second call opens the new window before the assignment destroys the old one, so references
    // to the old window end here.
    ownedMultiple = OpenWindow<gui::MultipleCDCopyWinCtlr>(show);
    multiple = ownedMultiple.get();
    window = multiple;
    return *multiple;
}

std::vector<deviceRef> MultipleCopyFixture::NewWindowOver(std::shared_ptr<Medium> source,
                                                          int recorders, bool show,
                                                          int writeContinueRecorders) {
    // Kept out of the returned refs: with three recorders and one taking WRITE CONTINUE, four refs
    // come back, that one last.
    sourceDrive = Plug(CdRecorderModel(), std::move(source));
    std::vector<deviceRef> refs;
    for (int i = 0; i < recorders; ++i)
        refs.push_back(Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR)));
    for (int i = 0; i < writeContinueRecorders; ++i)
        refs.push_back(PlugAsIs(WriteContinueModel(i), MakeBlankMedium(BlankKind::CdR)));
    Launch();
    WaitForDiscs();
    OpenOverSource(show);
    return refs;
}

std::vector<projectwindowtest::MediumDrive> MultipleCopyFixture::NewWindowOverMedia(
    std::shared_ptr<Medium> source, const RecorderModel& model) {
    // Plugged before PlugMediaDrives, as no Launch follows here.
    sourceDrive = Plug(model, std::move(source));
    std::vector<projectwindowtest::MediumDrive> drives = PlugMediaDrives();
    OpenOverSource(true);
    return drives;
}

void MultipleCopyFixture::OpenOverSource(bool show) {
    NewMultipleWindow(show);
    ChooseSource(sourceDrive);
    multiple->toggleSource(nullptr);
}

void MultipleCopyFixture::ChooseImage(const std::filesystem::path& image) {
    ChooseSource(kImageFileDeviceRef);
    multiple->toggleSource(nullptr);
    // Hands the panel's answer straight to its handler. The check runs on after the call, hence
    // the wait; a refused image fails the assertion after it.
    multiple->openImagePanelDidEndReturnCode(1, copywindowtest::QPath(image));
    Until([&] { return !multiple->diskImageCheckRunning(); }, "image checked");
    ASSERT_EQ(multiple->cdImageReaderPath, copywindowtest::QPath(image));
}

// Rows follow driveListArray, whose entries are the keys to the refs in driveListDict. A drive not
// listed gives -1, which Tick would pass on as its row.
int MultipleCopyFixture::RowOf(deviceRef drive) const {
    for (int row = 0; row < multiple->driveListArray.size(); ++row)
        if (multiple->driveListDict.at(multiple->driveListArray[row]) == drive)
            return row;
    return -1;
}

void MultipleCopyFixture::Tick(deviceRef drive, bool on) {
    auto* table = multiple->outlet<platform::kit::TableView>(QStringLiteral("dstDriveListView"));
    multiple->tableViewSetObjectValueForTableColumnRow(*table, on, QStringLiteral("DeviceUse"),
                                                       RowOf(drive));
}

EmulatedRecorder& MultipleCopyFixture::RecorderOf(deviceRef drive) {
    return *registry->Recorder(IdOf(drive));
}

void MultipleCopyFixture::NewBlanksIn(const std::vector<deviceRef>& recorders) {
    for (deviceRef r : recorders) {
        registry->Eject(IdOf(r));
        ASSERT_TRUE(registry->Insert(IdOf(r), platform::emulator::MakeBlankMedium(
                                                  platform::emulator::BlankKind::CdR)));
    }
    // The drive list must have read the new discs before their rows are ticked.
    WaitForDiscs();
    for (deviceRef r : recorders)
        Tick(r);
}

void MultipleCopyFixture::PressOk() {
    Button("ASOkButton")->click();
    Until([&] { return !multiple->isBusy(); }, "window idle");
}

std::string MultipleCopyFixture::ExportedBytes(deviceRef drive, size_t bytes) {
    // Counts across all tests of the process, so each export gets a name of its own: copy1, copy2
    // and so on.
    static int exported = 0;
    return copywindowtest::Bytes(Export(drive, "copy" + std::to_string(++exported)) / "disc.iso",
                                 bytes);
}

}  // namespace multiplecopytest
