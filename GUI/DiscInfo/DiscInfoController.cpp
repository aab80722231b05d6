/*
 * Shows the state of a recorder and the facts, tracks and CD-Text of its disc, and offers to
 * erase, eject or save a track. deviceRef_ names the recorder shown, and nearly everything else
 * follows from it. A changed drive list or another choice in the pop-up sets it and then runs
 * setupDiscInfoFields, which shows the drive's status, fetches the disc's facts into discInfo_ and
 * refills the labels. Both tables draw their rows from this object, so they are reloaded after
 * discInfo_ or the CD-Text array has been replaced.
 */
#include "GUI/DiscInfo/DiscInfoController.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>

#include "Engine/Queries/DiscActions.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/DiscInfo/DiscInfoLayout.h"
#include "GUI/DiscInfo/DiscInfoTexts.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DriveStateShown.h"
#include "GUI/Erase/EraseController.h"
#include "GUI/Services/DiskWait.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"

namespace gui {

using namespace platform::kit;

namespace {

// Goes into blockSize_ and is passed on with the disc's block counts when sizes are shown; 512
// such blocks make 1,048,576 bytes.
constexpr uint32_t kDefaultBlockSize = 2048;
constexpr int kEraseWindowDrop = 30;

// The labels that depend on a disc. The drive's status label is not among them, because
// deviceStatusDidChange sets it with or without a disc.
constexpr const char* kFactFields[] = {"discType",  "discStatus",  "rewritable", "usedSpace",
                                       "freeSpace", "numSessions", "numTracks"};

}  // namespace

std::unique_ptr<DiscInfoController> g_discInfoController;

// One controller serves every call and is kept once made. An existing one refills its fields
// first, as the disc may have changed while the window was hidden. The recorder is chosen before
// the window comes to the front; a reference that showRecorder turns down leaves the earlier
// choice in place.
void showDiscInfoPanel(uint32_t recorder) {
    if (g_discInfoController == nullptr)
        g_discInfoController = std::make_unique<DiscInfoController>();
    else
        g_discInfoController->setupDiscInfoFields();
    g_discInfoController->showRecorder(recorder);
    g_discInfoController->showWindow();
    g_discInfoController->window()->makeKeyAndOrderFront();
}

// self_ is a shared cell holding this object's address. Work on another thread can keep a copy of
// the cell and test it later, because the destructor sets the address to null while the cell
// itself lives on. The layout and the actions are in place before the window is first asked for.
DiscInfoController::DiscInfoController()
    : WindowController(kDiscInfoLayout), self_(std::make_shared<DiscInfoController*>(this)) {
    registerDiscInfoLayout();
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"changedSrcDrive", [this] { changedSrcDrive(); }},
        {"refreshDriveList", [this] { refreshDriveList(); }},
        {"toggleDetailMode", [this] { toggleDetailMode(); }},
        {"eraseDisc", [this] { eraseDisc(); }},
        {"ejectDisc", [this] { ejectDisc(); }},
        {"closeDiscInfo", [this] { closeDiscInfo(); }},
        {"displayCDText", [this] { displayCDText(); }},
        {"closeCDTextDisplay", [this] { closeCDTextDisplay(); }},
        {"extractTrack", [this] { extractTrack(); }},
        {"extractCancel", [this] { extractCancel(); }},
    };
    // Each function is copied into its handler, because the array is local and gone once the
    // constructor returns.
    for (const auto& entry : actions)
        addAction(QString::fromLatin1(entry.first), [run = entry.second](QObject*) { run(); });
    window();
}

DiscInfoController::~DiscInfoController() {
    // Work the extraction worker still hands back finds the window gone.
    *self_ = nullptr;
    // The observers registered in awakeFromNib capture this object, so none may stay behind after
    // it.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The tables outlive this part of the object: they must not ask it for rows.
    if (isWindowLoaded()) {
        outlet<TableView>(QStringLiteral("discInfoLayout"))->setDataSource(nullptr);
        outlet<TableView>(QStringLiteral("cdTextDisplayView"))->setDataSource(nullptr);
    }
    std::free(cdTextArray_);
    stopExtractTimer();
}

// Data sources and observers are set first; the closing call to deviceListDidChange then fills the
// pop-up, the labels and the tables for the first time.
void DiscInfoController::awakeFromNib() {
    window()->setClosesOnEscape(true);
    auto* tracks = outlet<TableView>(QStringLiteral("discInfoLayout"));
    tracks->setDataSource(this);
    outlet<TableView>(QStringLiteral("cdTextDisplayView"))->setDataSource(this);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, PYQ_DeviceListUpdated, nullptr,
                       [this](const Notification&) { deviceListDidChange(); });
    center.addObserver(this, PYQ_DeviceStatusChangedNotification, nullptr,
                       [this](const Notification&) { deviceStatusDidChange(); });
    // Drive information from any object other than the current drive list is ignored.
    center.addObserver(this, PYQ_DriveInfoUpdated, nullptr, [this](const Notification& n) {
        if (n.object == updatedDeviceList())
            discInDeviceDidChange();
    });
    center.addObserver(this, kTableViewSelectionDidChangeNotification, tracks,
                       [this](const Notification&) { tableViewSelectionDidChange(); });
    deviceListDidChange();
}

// Rebuilds the pop-up and keeps the recorder that was shown, if it is still listed. deviceRef_ is
// then read back from the item really selected, so that the pop-up and the facts below it speak of
// the same drive.
void DiscInfoController::deviceListDidChange() {
    const uint32_t remembered = deviceRef_;
    auto* popUp = outlet<PopUpButton>(QStringLiteral("srcDrive"));
    const DeviceListManager* drives = updatedDeviceList();
    {
        // Clearing and refilling would otherwise send selection signals for each step, while the
        // list is half built.
        const QSignalBlocker quiet(popUp);
        popUp->removeAllItems();
        // The two image writers are skipped because they hold no disc to describe. Items therefore
        // count recorders only and are converted with the list's writer functions, not with its
        // plain drive indexes.
        for (int i = 0; drives != nullptr && i < drives->numberOfAllDrives(); ++i) {
            if (drives->isSupportedDrive(i) && !drives->isCDImageWriter(i) &&
                !drives->isISOImageWriter(i))
                popUp->addItemWithTitle(drives->titleOfDriveByIndexInterface(i, true));
        }
        if (drives != nullptr && remembered != 0)
            popUp->selectItemAtIndex(drives->getIndexOfWriterByRef(remembered));
    }
    // With two entries or fewer deviceRef_ keeps its value. With more, the pop-up can still be
    // empty when no entry is a supported recorder, and the selected item is then negative.
    if (drives != nullptr && drives->numberOfAllDrives() > 2) {
        const int selected = popUp->indexOfSelectedItem();
        // With no recorder at all the image pseudo drive is what remains.
        deviceRef_ = selected < 0 ? kImageFileDeviceRef : drives->getWriterRefByIndex(selected);
    }
    setupDiscInfoFields();
}

// Accepts a listed recorder other than the one already shown. The reference is turned into an
// index and back, because the lookup gives index 0 for an unknown reference as well; only a match
// proves that the drive is listed. Once deviceRef_ is set, deviceListDidChange selects the drive
// as the remembered one.
void DiscInfoController::showRecorder(uint32_t ref) {
    const DeviceListManager* drives = updatedDeviceList();
    if (drives == nullptr || ref == 0 || ref == kImageFileDeviceRef || ref == kIsoWriterDeviceRef ||
        drives->getDeviceRefByIndex(drives->getIndexOfDeviceByRef(ref)) != ref || ref == deviceRef_)
        return;
    deviceRef_ = ref;
    deviceListDidChange();
}

// The drive is not asked again while its disc is being read, nor when the image pseudo drive is
// selected; the pop-up and the fields are rebuilt in either case.
void DiscInfoController::refreshDriveList() {
    if (DeviceListManager* drives = updatedDeviceList(); drives != nullptr &&
                                                         deviceRef_ != kImageFileDeviceRef &&
                                                         !drives->isReadingDisc(deviceRef_))
        drives->checkDiskStatusProgressRefresh(deviceRef_, true);
    deviceListDidChange();
}

void DiscInfoController::changedSrcDrive() {
    const DeviceListManager* drives = updatedDeviceList();
    if (drives != nullptr && drives->numberOfAllDrives() > 2)
        deviceRef_ = drives->getWriterRefByIndex(
            outlet<PopUpButton>(QStringLiteral("srcDrive"))->indexOfSelectedItem());
    setupDiscInfoFields();
}

// The parameter hides the method of the same name, hence the explicit this.
void DiscInfoController::SetField(const char* outlet, const QString& text) {
    this->outlet<QLabel>(QString::fromLatin1(outlet))->setText(text);
}

void DiscInfoController::SetCommandsEnabled(bool extract, bool erase, bool eject) {
    outlet<QPushButton>(QStringLiteral("extractButton"))->setEnabled(extract);
    outlet<QPushButton>(QStringLiteral("eraseButton"))->setEnabled(erase);
    outlet<QPushButton>(QStringLiteral("ejectButton"))->setEnabled(eject);
}

// Shows what the drive is doing and sets the buttons to suit. Without a drive list the status
// counts as ready. The status also serves as index into the key table, so 1 picks "Drive Erasing";
// a value above kDriveBusy is kept away from the table and leaves the label as it was.
void DiscInfoController::deviceStatusDidChange() {
    const DeviceListManager* drives = updatedDeviceList();
    const uint16_t status = drives != nullptr ? drives->statusOfDevice(deviceRef_) : kDriveReady;
    static constexpr const char* kStatusKeys[] = {GuiKey("Drive Ready"), GuiKey("Drive Erasing"),
                                                  GuiKey("Drive Burning"), GuiKey("Drive Busy")};
    // A recorder's state as every window tells it; the image pseudo drive is simply ready.
    if (drives != nullptr && status <= kDriveBusy && deviceRef_ != kImageFileDeviceRef)
        SetField("driveStatus", GuiString(driveStateShown(*drives, deviceRef_).statusKey));
    else if (status <= kDriveBusy)
        SetField("driveStatus", GuiString(kStatusKeys[status]));
    // This looks at the drive alone. setupDiscInfoFields calls it first and afterwards narrows the
    // erase button by what the disc allows, so that order matters.
    if (status == kDriveReady) {
        outlet<QPushButton>(QStringLiteral("eraseButton"))->setEnabled(true);
        outlet<QPushButton>(QStringLiteral("ejectButton"))->setEnabled(true);
        UpdateExtractButton();
    } else {
        SetCommandsEnabled(false, false, false);
    }
}

void DiscInfoController::UpdateExtractButton() {
    // "Save Track..." saves the selected track: without one it has nothing to do.
    const DeviceListManager* drives = updatedDeviceList();
    const bool ready = drives != nullptr && drives->statusOfDevice(deviceRef_) == kDriveReady;
    const int row = outlet<TableView>(QStringLiteral("discInfoLayout"))->selectedRow();
    // The row is checked against the present disc, since the table's selection can date from a
    // disc with more tracks.
    outlet<QPushButton>(QStringLiteral("extractButton"))
        ->setEnabled(ready && discInfo_ != nullptr && row >= 0 && row < discInfo_->trackCount);
}

// The eject button is left alone, so a disc whose facts can't be had can still be taken out.
void DiscInfoController::ShowNotAvailable() {
    outlet<QPushButton>(QStringLiteral("eraseButton"))->setEnabled(false);
    outlet<QPushButton>(QStringLiteral("cdTextButton"))->setEnabled(false);
    for (const char* field : kFactFields)
        SetField(field, GuiString(GuiKey("Not Available")));
}

// The one place where discInfo_ is fetched. The status comes first because it sets the buttons
// that the later steps correct. A drive that isn't ready is not asked for its disc, and a null
// discInfo_ then stands for "nothing to show" throughout the class.
void DiscInfoController::setupDiscInfoFields() {
    blockSize_ = kDefaultBlockSize;
    selectedTrack_ = -1;
    deviceStatusDidChange();
    const DeviceListManager* drives = updatedDeviceList();
    const bool ready = drives != nullptr && drives->statusOfDevice(deviceRef_) == kDriveReady;
    discInfo_ =
        deviceRef_ != kImageFileDeviceRef && ready ? drives->DDI_getDiscInfo(deviceRef_) : nullptr;
    auto* tracks = outlet<TableView>(QStringLiteral("discInfoLayout"));
    if (discInfo_ == nullptr) {
        ShowNotAvailable();
        // Not one more "Not available": what the drive is doing, or that its tray is open.
        const char* state = ready && deviceRef_ != kImageFileDeviceRef
                                ? driveStateShown(*drives, deviceRef_).discKey
                                : nullptr;
        // Has to follow ShowNotAvailable, which has just written "Not Available" into this same
        // label.
        if (state != nullptr)
            SetField("discType", GuiString(state));
        // With discInfo_ null the table reports no rows, so this clears the previous disc's
        // tracks.
        tracks->reloadData();
        UpdateExtractButton();
        return;
    }
    FillDiscFacts(*discInfo_);
    // The selection may outlast a refill, so the track is looked up again in the new facts.
    // selectedTrack_ holds the track's own index from the disc's facts, not the table row.
    const int row = tracks->selectedRow();
    if (row >= 0 && row < discInfo_->trackCount)
        selectedTrack_ = discInfo_->tracks[row].trackIdx;
    tracks->reloadData();
    UpdateExtractButton();
}

// The CD-Text button is off until discKindKey has reported through its second argument whether the
// disc has such text.
void DiscInfoController::FillDiscFacts(const GDT_DiscInfo& info) {
    bool cdText = false;
    outlet<QPushButton>(QStringLiteral("cdTextButton"))->setEnabled(false);
    if (const char* kind = discKindKey(info, &cdText))
        SetField("discType", GuiString(kind));
    outlet<QPushButton>(QStringLiteral("cdTextButton"))->setEnabled(cdText);
    const bool dvd = info.mediaType == kGdtMediaDvd;
    if (const char* status = discStatusKey(info.discStatus))
        SetField("discStatus", GuiString(status));
    // For a blank disc that isn't a DVD this replaces the kind written above, so it must come
    // after it.
    if (info.discStatus == 0 && !dvd)
        SetField("discType", GuiString(blankCdKindKey(info)));
    SetField("rewritable",
             GuiString(info.bRewritable != 0 ? GuiKey("Yes String") : GuiKey("No String")));
    outlet<QPushButton>(QStringLiteral("eraseButton"))->setEnabled(info.bRewritable != 0);
    SetField("usedSpace", discSizeText(info.usedBlocks, blockSize_, dvd));
    SetField("freeSpace", discSizeText(info.freeBlocks, blockSize_, dvd));
    SetField("numSessions", QString::number(info.sessionCount));
    SetField("numTracks", QString::number(info.trackCount));
}

// The mode is read anew for each cell by the table's value method, so a reload is enough to apply
// it.
void DiscInfoController::toggleDetailMode() {
    detailedModeOn_ = outlet<QCheckBox>(QStringLiteral("detailSwitch"))->isChecked();
    outlet<TableView>(QStringLiteral("discInfoLayout"))->reloadData();
}

// The erase dialog gets the recorder before it is shown. Its size is adjusted before it is
// measured, because the width is needed to centre it: a 400 wide dialog over a 600 wide window at
// x 100 starts at x 200.
void DiscInfoController::eraseDisc() {
    EraseController& erase = sharedEraseController();
    erase.setDeviceRef(deviceRef_);
    Window* own = window();
    Window* dialog = erase.window();
    dialog->adjustSize();
    const QRect here = own->frame();
    const QRect there = dialog->frame();
    dialog->setFrameTopLeftPoint(QPoint(here.x() + (here.width() - there.width()) / 2,
                                        here.y() + here.height() - kEraseWindowDrop));
    erase.showWindow();
    dialog->makeKeyAndOrderFront();
    setupDiscInfoFields();
}

// One button does both directions. A tray status of 0 or -1 leads to an eject, any other value to
// loading the tray.
void DiscInfoController::ejectDisc() {
    const int16_t tray = GDT_TrayStatus(deviceRef_);
    if (tray != 0 && tray != -1) {
        GDT_Load(deviceRef_, nullptr);
    } else {
        // The disc is unmounted before the drive is told to eject, and the eject waits for that
        // answer, whatever it says. The fields are refilled inside the answer too, because the
        // call at the end of the method may run before it.
        DiskWait::start(window(), deviceRef_, DiskRequest::UnmountAndEject,
                        [this](DiskAnswer /*answer*/) {
                            GDT_Eject(deviceRef_, nullptr, false);
                            setupDiscInfoFields();
                        });
    }
    setupDiscInfoFields();
}

// The window is only hidden: the controller and its chosen recorder stay for the next
// showDiscInfoPanel.
void DiscInfoController::closeDiscInfo() {
    window()->orderOut();
}

// The old array is freed and its pointer and count are cleared before the query, so a query that
// delivers nothing can't leave the table reading freed memory. A count without an array is set
// back to 0 for the same reason. The array belongs to this object until the next call or the
// destructor.
void DiscInfoController::displayCDText() {
    std::free(cdTextArray_);
    cdTextArray_ = nullptr;
    numCDTextEntries_ = 0;
    GDT_CDTEXTInfo(deviceRef_, &cdTextArray_, &numCDTextEntries_);
    if (cdTextArray_ == nullptr)
        numCDTextEntries_ = 0;
    // The rows are loaded before the sheet opens, so it never appears with the previous disc's
    // text.
    outlet<TableView>(QStringLiteral("cdTextDisplayView"))->reloadData();
    if (numCDTextEntries_ > 0) {
        auto* ok = outlet<QPushButton>(QStringLiteral("cdTextDisplayOkButton"));
        ok->setEnabled(false);
        Sheet::begin(outlet<QDialog>(QStringLiteral("cdTextDisplayPanel")), window(), {});
        ok->setEnabled(true);
        return;
    }
    // Fixed English, as the window always showed it.
    Alert::beginSheet(window(), AlertStyle::Critical, QStringLiteral("No CD-Text"),
                      QStringLiteral("No CD-Text Available!"), {GuiString(GuiKey("OK"))}, {});
}

// Closing the sheet keeps the CD-Text array, as the table behind it still refers to it.
void DiscInfoController::closeCDTextDisplay() {
    auto* button = outlet<QPushButton>(QStringLiteral("cdTextButton"));
    button->setEnabled(false);
    Sheet::end(outlet<QDialog>(QStringLiteral("cdTextDisplayPanel")), kOKButton);
    button->setEnabled(true);
}

// Both tables share this data source and are told apart by their object names; a view that isn't
// the CD-Text one is treated as the track list.
int DiscInfoController::numberOfRowsInTableView(TableView& view) {
    if (view.objectName() == QLatin1String("cdTextDisplayView"))
        return numCDTextEntries_;
    return discInfo_ != nullptr ? discInfo_->trackCount : 0;
}

QVariant DiscInfoController::tableViewObjectValueForTableColumnRow(TableView& view,
                                                                   const QString& column, int row) {
    if (view.objectName() == QLatin1String("cdTextDisplayView")) {
        // The row is checked here because the array is indexed directly on the next step.
        if (row < 0 || row >= numCDTextEntries_)
            return {};
        return cdTextCellValue(cdTextArray_[row], row, column);
    }
    if (discInfo_ == nullptr)
        return {};
    return trackCellValue(*discInfo_, row, column, detailedModeOn_);
}

// Losing the selection leaves selectedTrack_ at the last track chosen; the extract button goes by
// the table's row instead and is switched off.
void DiscInfoController::tableViewSelectionDidChange() {
    auto* tracks = outlet<TableView>(QStringLiteral("discInfoLayout"));
    const int row = tracks->selectedRow();
    const bool selected = row >= 0 && discInfo_ != nullptr && row < discInfo_->trackCount;
    if (selected)
        selectedTrack_ = discInfo_->tracks[row].trackIdx;
    UpdateExtractButton();
}

}  // namespace gui
