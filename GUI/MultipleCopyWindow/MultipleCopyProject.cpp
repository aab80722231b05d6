// The multiple copy window's project file: the copy window's source and destination, and
// the recorders ticked in the destination table by the names and places of their drives.
// Stored recorders that are not present are passed over without a word, as the copy window's
// destination is; a list longer than a record keeps is named, since its tail was never read,
// and so is a list that holds anything but recorders (BaseLayoutWinCtlr::loadProjectFile),
// and a stored recorder present now as a drive that cannot write.

#include <algorithm>
#include <optional>
#include <vector>

#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/MultipleCopyWindow/MultipleCDCopyWinCtlr.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/StoredDestination.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Resources/Format.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {
namespace {

// The drives that cannot write named by title; nothing for none.
void TellDrivesThatCannotWrite(platform::kit::Window* window, const QStringList& titles) {
    if (titles.isEmpty())
        return;
    const QString message = platform::kit::format(GuiString(GuiKey("Stored Recorders Now Readers")),
                                                  titles.join(QStringLiteral(", ")));
    if (platform::kit::Alert::beginSheet(window, platform::kit::AlertStyle::Warning,
                                         GuiString(GuiKey("Recorders Left Out Title")), message, {},
                                         [](int) {}))
        platform::kit::beep();
}

}  // namespace

void MultipleCDCopyWinCtlr::saveLayout(LayoutFileIO& layoutFile) {
    CDCopyWinCtlr::saveLayout(layoutFile);
    const DeviceListManager* drives = updatedDeviceList();
    if (drives == nullptr)
        return;
    std::vector<StoredDrive> ticked;
    for (int i = 0; i < drives->numberOfAllDrives(); ++i) {
        const deviceRef ref = drives->getDeviceRefByIndex(i);
        if (IsDestinationRow(*drives, i) && ref != srcDriveRef && drives->isDriveSelected(ref))
            ticked.push_back(storedDriveAt(*drives, i));
    }
    layoutFile.SetDstRecorders(ticked);
}

unsigned MultipleCDCopyWinCtlr::projectKeys() const {
    return CDCopyWinCtlr::projectKeys() | LayoutFileIO::kRecordersKey;
}

void MultipleCDCopyWinCtlr::loadLayout(LayoutFileIO& layoutFile) {
    CDCopyWinCtlr::loadLayout(layoutFile);
    // The tail was never read: a save must not write the short list over it.
    if (layoutFile.DstRecordersLeftOut() > 0)
        NoteProjectOpenedShort(
            GuiKey("Recorders Left Out Title"),
            platform::kit::format(GuiString(GuiKey("Recorders Left Out")),
                                  LayoutFileIO::kMaxStoredRecorders,
                                  layoutFile.DstRecordersLeftOut()));
    const std::optional<std::vector<StoredDrive>> stored = layoutFile.DstRecorders();
    DeviceListManager* drives = updatedDeviceList();
    if (!stored || drives == nullptr)
        return;
    const std::vector<int> found = findStoredDrives(*drives, *stored);
    QStringList cannotWrite;
    for (const int i : found)
        if (!IsDestinationRow(*drives, i))
            cannotWrite << drives->titleOfDriveByIndexInterface(i, true);
    TellDrivesThatCannotWrite(window(), cannotWrite);
    for (int i = 0; i < drives->numberOfAllDrives(); ++i) {
        if (!IsDestinationRow(*drives, i))
            continue;
        const deviceRef ref = drives->getDeviceRefByIndex(i);
        // The source's row stays off.
        drives->updateSelectedDriveSelect(
            ref, ref != srcDriveRef && std::find(found.begin(), found.end(), i) != found.end());
    }
    if (auto* table = outlet<platform::kit::TableView>(QStringLiteral("dstDriveListView")))
        table->reloadData();
    updateNumberDrivesSelected();
}

}  // namespace gui
