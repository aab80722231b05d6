// The multiple copy window's creation, its source choice and its table of recorders.

#include "GUI/MultipleCopyWindow/MultipleCDCopyWinCtlr.h"

#include <QCheckBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>

#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/MultipleCopyWindow/MultipleCopyLayout.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Striped/StripedRows.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {
namespace {

using platform::kit::TableView;

// The window answers the table calls of the source side and of its own table alike. This name test
// is what splits them: a table with another name goes on to the copy window's answers.
bool IsDestinationTable(const TableView& view) {
    return view.objectName() == QStringLiteral("dstDriveListView");
}

// The destination table's cells go through the window before they show.
class DestinationDelegate final : public platform::kit::TableDelegate {
  public:
    // The window owns this delegate through destinationDelegate_, so the reference stays good for
    // as long as the delegate lives.
    explicit DestinationDelegate(MultipleCDCopyWinCtlr& owner) : owner_(owner) {}
    void tableViewWillDisplayCellForTableColumnRow(TableView&, platform::kit::Cell& cell,
                                                   const QString& column, int row) override {
        owner_.dressDestinationCell(cell, column, row);
    }

  private:
    MultipleCDCopyWinCtlr& owner_;
};

// Taken off the progress sheet's height in awakeFromNib to get progressFrameSize.
constexpr int kSheetTitleHeight = 22;

}  // namespace

MultipleCDCopyWinCtlr::MultipleCDCopyWinCtlr() {
    // The layout is registered before its name is set, so the name is known by the time it is
    // looked up.
    registerMultipleCopyWindowLayout();
    setLayoutName(kMultipleCopyWindowLayout);
    m_awoke = false;
    percent = 0;
    appCacheSize = 0;
    appCacheUsage = 0;
    numWriters = 0;
    currentBurnTime = 0;
    currentLayoutType = kLayoutDeviceCopy;
}

// The timer is stopped before the entries are destroyed, since its ticks work on them.
MultipleCDCopyWinCtlr::~MultipleCDCopyWinCtlr() {
    stopMultipleBurnTimer();
    driveProgressListArray.clear();
}

void MultipleCDCopyWinCtlr::awakeFromNib() {
    // A second run would replace the delegate and connect the selection handler twice.
    if (m_awoke)
        return;
    CDCopyWinCtlr::awakeFromNib();
    auto* table = outlet<TableView>(QStringLiteral("dstDriveListView"));
    // The table gets a bare pointer, so the window keeps the delegate alive in a member.
    destinationDelegate_ = std::make_unique<DestinationDelegate>(*this);
    table->setDelegate(destinationDelegate_.get());
    // The table is the connection's context, so the connection ends with the table.
    QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, table,
                     [this] { destinationSelectionDidChange(); });
    if (auto* popUp = outlet<QWidget>(QStringLiteral("layoutDstDriveButton")))
        popUp->hide();
    if (auto* toHD = outlet<QCheckBox>(QStringLiteral("srcToHDFirstButton"))) {
        toHD->setEnabled(true);
        toHD->setChecked(false);
    }
    auto* sheet = outlet<QDialog>(QStringLiteral("customProgressWindow"));
    const QSize size = sheet->sizeHint();
    // For example, a size hint of 500 by 300 gives a frame of 500 by 278.
    progressFrameSize = QRect(0, 0, size.width(), size.height() - kSheetTitleHeight);
    // Comes last, with the delegate and the selection handler in place, because it ends in
    // deviceListDidChange, which fills the table and selects a row.
    toggleSource(nullptr);
}

QString MultipleCDCopyWinCtlr::windowTitleForDocumentDisplayName(const QString& displayName) const {
    return GuiString(GuiKey("Multiple CD Copy Title")) + QStringLiteral(" - ") + displayName;
}

// Counts the ticks held by the device list, not the rows of the table. Without a list the field
// shows 0.
void MultipleCDCopyWinCtlr::updateNumberDrivesSelected() {
    const DeviceListManager* drives = updatedDeviceList();
    if (auto* field = outlet<QLabel>(QStringLiteral("dstNumDrivesField")))
        field->setText(QString::number(drives != nullptr ? drives->numberOfDrivesSelected() : 0));
}

// ---- the source ----

void MultipleCDCopyWinCtlr::toggleSource(QObject* sender) {
    DeviceListManager* drives = updatedDeviceList();
    // Kept before the base call, which may change srcDriveRef. When the source goes from drive 3
    // to drive 5, 3 is enabled again, and 5 is disabled and loses its tick.
    const deviceRef previous = srcDriveRef;
    CDCopyWinCtlr::toggleSource(sender);
    if (drives != nullptr) {
        // The one disabled drive is the source: a recorder chosen as the source cannot be
        // ticked, and the one it was before is free again, unticked.
        if (previous != 0 && previous != srcDriveRef)
            drives->updateDisabledDriveDisable(previous, false);
        drives->updateDisabledDriveDisable(srcDriveRef, true);
        drives->updateSelectedDriveSelect(srcDriveRef, false);
    }
    // Rebuilds the rows and picks the panel's recorder again, as the old one may now be the
    // source.
    deviceListDidChange();
}

void MultipleCDCopyWinCtlr::applyCopyToHDSwitchRule() {
    auto* toHD = outlet<QCheckBox>(QStringLiteral("srcToHDFirstButton"));
    // The temporary image is the source only for the job that follows its read pass.
    if (toHD == nullptr || startedCopyToHDFirst)
        return;
    // An image source is read as it is; a drive source keeps the person's choice.
    const bool drive = isRecorderDestination(srcDriveRef);
    // Only an image source clears the tick. Going back to a drive enables the switch but does not
    // bring the earlier tick back.
    toHD->setEnabled(drive);
    if (!drive)
        toHD->setChecked(false);
}

// ---- the recorders ----

void MultipleCDCopyWinCtlr::deviceListDidChange() {
    CDCopyWinCtlr::deviceListDidChange();
    DeviceListManager* drives = updatedDeviceList();
    // The source's marks are set again on each change of the list, before the rows are built from
    // it.
    if (drives != nullptr && srcDriveRef != 0) {
        drives->updateDisabledDriveDisable(srcDriveRef, true);
        drives->updateSelectedDriveSelect(srcDriveRef, false);
    }
    // The two are cleared and filled together: a row leads to its title, and the title to its
    // device.
    driveListArray.clear();
    driveListDict.clear();
    const int count = drives != nullptr ? drives->numberOfAllDrives() : 0;
    // Row numbers and drive indexes differ once a drive is left out. With an image writer at index
    // 1 between two recorders, indexes 0 and 2 become rows 0 and 1.
    for (int i = 0; i < count; ++i) {
        if (!IsDestinationRow(*drives, i))
            continue;
        // The `true` has to match the titleOfDriveInterface calls below, whose titles are searched
        // for in this list.
        const QString title = drives->titleOfDriveByIndexInterface(i, true);
        driveListArray.push_back(title);
        driveListDict[title] = drives->getDeviceRefByIndex(i);
    }
    auto* table = outlet<TableView>(QStringLiteral("dstDriveListView"));
    if (table == nullptr)
        return;
    // Saved before the reload: a change of selection runs destinationSelectionDidChange, which
    // rewrites dstDriveRef.
    const deviceRef remembered = dstDriveRef;
    table->reloadData();
    if (isRecorderDestination(remembered) && drives != nullptr) {
        const int row = static_cast<int>(
            driveListArray.indexOf(drives->titleOfDriveInterface(remembered, true)));
        if (row >= 0)
            table->selectRow(row, false);
    }
    // Settles dstDriveRef when the remembered recorder is gone or has become the source. The
    // status is refreshed after that, for the recorder finally chosen.
    HighlightPanelRecorder();
    updateNumberDrivesSelected();
    deviceStatusDidChange();
}

// The index counts all drives of the device list; it is not a table row.
bool MultipleCDCopyWinCtlr::IsDestinationRow(const DeviceListManager& drives, int index) {
    return drives.isSupportedDrive(index) && !drives.isCDImageWriter(index) &&
           !drives.isISOImageWriter(index);
}

// With rows for devices 4, 7 and 9 and device 4 as the source, highlighting row 2 gives 9, while
// row 0 or no highlight gives 7.
deviceRef MultipleCDCopyWinCtlr::PanelRecorder(int highlighted) const {
    const auto refOf = [this](int row) {
        if (row < 0 || row >= driveListArray.size())
            return kNoDeviceRef;
        // Looked up with find, since operator[] would add missing titles and cannot be used in a
        // const method.
        const auto found = driveListDict.find(driveListArray[row]);
        return found != driveListDict.end() ? found->second : kNoDeviceRef;
    };
    if (const deviceRef ref = refOf(highlighted); ref != kNoDeviceRef && ref != srcDriveRef)
        return ref;
    for (int row = 0; row < driveListArray.size(); ++row)
        if (const deviceRef ref = refOf(row); ref != srcDriveRef)
            return ref;
    return kNoDeviceRef;
}

void MultipleCDCopyWinCtlr::HighlightPanelRecorder() {
    auto* table = outlet<TableView>(QStringLiteral("dstDriveListView"));
    const int highlighted = table != nullptr ? table->selectedRow() : -1;
    // Written even when no recorder qualifies, so dstDriveRef does not keep a device that has left
    // the table.
    dstDriveRef = PanelRecorder(highlighted);
    const DeviceListManager* drives = updatedDeviceList();
    if (table == nullptr || drives == nullptr || dstDriveRef == kNoDeviceRef)
        return;
    const int row =
        static_cast<int>(driveListArray.indexOf(drives->titleOfDriveInterface(dstDriveRef, true)));
    // Selecting a row can call back into this method through the selection handler. The test
    // against the highlighted row ends that loop, since the second pass finds the right row
    // already selected.
    if (row >= 0 && row != highlighted)
        table->selectRow(row, false);
}

int MultipleCDCopyWinCtlr::numberOfRowsInTableView(TableView& view) {
    if (!IsDestinationTable(view))
        return CDCopyWinCtlr::numberOfRowsInTableView(view);
    return static_cast<int>(driveListArray.size());
}

QVariant MultipleCDCopyWinCtlr::tableViewObjectValueForTableColumnRow(TableView& view,
                                                                      const QString& column,
                                                                      int row) {
    if (!IsDestinationTable(view))
        return CDCopyWinCtlr::tableViewObjectValueForTableColumnRow(view, column, row);
    if (row < 0 || row >= driveListArray.size())
        return {};
    const QString& title = driveListArray[row];
    if (column == QStringLiteral("DeviceList"))
        return title;
    // Any column but "DeviceList" is answered with the tick, which is read from the device list
    // and stored nowhere in the window.
    const DeviceListManager* drives = updatedDeviceList();
    return drives != nullptr && drives->isDriveSelected(driveListDict[title]);
}

void MultipleCDCopyWinCtlr::tableViewSetObjectValueForTableColumnRow(TableView& view,
                                                                     const QVariant& value,
                                                                     const QString& column,
                                                                     int row) {
    if (!IsDestinationTable(view)) {
        CDCopyWinCtlr::tableViewSetObjectValueForTableColumnRow(view, value, column, row);
        return;
    }
    DeviceListManager* drives = updatedDeviceList();
    // Only the tick column can be edited; a change to a title is dropped.
    if (column != QStringLiteral("DeviceUse") || drives == nullptr || row < 0 ||
        row >= driveListArray.size())
        return;
    const deviceRef ref = driveListDict[driveListArray[row]];
    // The source's row stays off.
    drives->updateSelectedDriveSelect(ref, ref != srcDriveRef && value.toBool());
    // The table reads the ticks back from the device list, so a tick refused for the source's row
    // disappears again.
    view.reloadData();
    updateNumberDrivesSelected();
}

unsigned MultipleCDCopyWinCtlr::tableViewValidateDropProposedRowProposedDropOperation(
    TableView& view, const platform::kit::DraggingInfo& info, int row,
    platform::kit::DropOperation operation) {
    // 0 allows no drop operation: the destinations come from the device list, not from dragged
    // files.
    if (IsDestinationTable(view))
        return 0;
    return CDCopyWinCtlr::tableViewValidateDropProposedRowProposedDropOperation(view, info, row,
                                                                               operation);
}

bool MultipleCDCopyWinCtlr::tableViewAcceptDropRowDropOperation(
    TableView& view, const platform::kit::DraggingInfo& info, int row,
    platform::kit::DropOperation operation) {
    if (IsDestinationTable(view))
        return false;
    return CDCopyWinCtlr::tableViewAcceptDropRowDropOperation(view, info, row, operation);
}

void MultipleCDCopyWinCtlr::dressDestinationCell(platform::kit::Cell& cell, const QString& column,
                                                 int row) {
    if (row < 0 || row >= driveListArray.size())
        return;
    // Safe to index with [] after the range check, because each listed title was entered in the
    // map with its row.
    const bool source = driveListDict[driveListArray[row]] == srcDriveRef;
    // Set both ways, so the result does not depend on what the cell held before.
    cell.enabled = !source;
    if (source && column == QStringLiteral("DeviceUse"))
        cell.state = 0;
}

void MultipleCDCopyWinCtlr::destinationSelectionDidChange() {
    // Kept because HighlightPanelRecorder rewrites dstDriveRef. Clicking the source's row moves
    // the highlight to another recorder and may run this handler again inside the call. That inner
    // run finds dstDriveRef already changed and does nothing, so the status is updated once, by
    // the outer run.
    const deviceRef shown = dstDriveRef;
    HighlightPanelRecorder();
    const DeviceListManager* drives = updatedDeviceList();
    if (dstDriveRef != shown && drives != nullptr)
        updateDriveStatusField(drives->statusOfDevice(dstDriveRef));
}

}  // namespace gui
