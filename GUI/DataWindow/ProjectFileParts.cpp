/*
 * Turns file trees and file lists into byte arrays for a project file and back, and moves a
 * window's burn destination between the window and that file. The saving side tells three
 * destinations apart by the window's drive reference: image writer, ISO writer and recorder. The
 * loading side goes the other way, from the stored names or path to a drive index, and from there
 * to an item of the destination pop-up. Index and item differ, because the pop-up lists supported
 * drives only, so popUpItemOfDrive converts between them.
 */
#include "GUI/DataWindow/ProjectFileParts.h"

#include <cstdlib>
#include <optional>

#include "Engine/FileTree/LayoutRecords.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"

namespace gui {
namespace {

// The bytes are copied into the array before the block is freed, so the result doesn't depend on
// the engine's memory. The block is freed whatever the result code, and freeing a null one does
// nothing. A nonzero result gives an empty array.
QByteArray Block(int16_t result, void* block, uint32_t length) {
    QByteArray map;
    if (result == 0)
        map = QByteArray(static_cast<const char*>(block), static_cast<qsizetype>(length));
    std::free(block);
    return map;
}

}  // namespace

QByteArray treeMapOf(FS_Tree* tree) {
    void* block = nullptr;
    uint32_t length = 0;
    return tree != nullptr ? Block(TNC_FSTreeToTreeMap(tree, &block, &length), block, length)
                           : QByteArray();
}

QByteArray listMapOf(FS_List* list) {
    void* block = nullptr;
    uint32_t length = 0;
    return list != nullptr ? Block(TNC_FSListToListMap(list, &block, &length), block, length)
                           : QByteArray();
}

// An empty map is answered with null without calling the engine, and a nonzero result from the
// engine gives null as well, so callers have one case to test.
FS_Tree* treeOfMap(const QByteArray& map) {
    FS_Tree* tree = nullptr;
    if (map.isEmpty() ||
        TNC_TreeMapToFSTree(map.constData(), static_cast<uint32_t>(map.size()), &tree) != 0)
        return nullptr;
    return tree;
}

FS_List* listOfMap(const QByteArray& map) {
    FS_List* list = nullptr;
    if (map.isEmpty() ||
        TNC_ListMapToFSList(map.constData(), static_cast<uint32_t>(map.size()), &list) != 0)
        return nullptr;
    return list;
}

// The two image writers are recognised by fixed references and need no drive list. Only the
// recorder branch looks the reference up, and it stores nothing when there is no list.
void saveDestination(BaseLayoutWinCtlr& window, LayoutFileIO& layoutFile) {
    const DeviceListManager* drives = updatedDeviceList();
    const deviceRef destination = window.dstDriveRef;
    if (destination == kImageFileDeviceRef) {
        layoutFile.SetDstDeviceModelVersionImagePath({}, {}, {}, window.cdImageWriterPath);
    } else if (destination == kIsoWriterDeviceRef) {
        // Under both keys: older readers take the path, the ISO key tells the writer apart.
        layoutFile.SetDstDeviceModelVersionImagePath({}, {}, {}, window.ISOImageWriterPath);
        layoutFile.SetDstISOImagePath(window.ISOImageWriterPath);
    } else if (const int index = drives != nullptr ? drives->getIndexOfDeviceByRef(destination) : 0;
               drives != nullptr && drives->getDeviceRefByIndex(index) == destination) {
        // The index is 0 also for a recorder no longer listed: that one stores no drive
        // rather than the first entry's names.
        layoutFile.SetDstDeviceModelVersionImagePath(
            drives->vendorOfDriveByIndex(index), drives->modelOfDriveByIndex(index),
            drives->versionOfDriveByIndex(index), QString());
    }
}

namespace {

void SelectStoredDestination(BaseLayoutWinCtlr& window, LayoutFileIO& layoutFile) {
    const DeviceListManager* drives = updatedDeviceList();
    auto* popUp = window.outlet<platform::kit::PopUpButton>(QStringLiteral("layoutDstDriveButton"));
    if (drives == nullptr || popUp == nullptr)
        return;
    // One stored name is enough to search for a recorder; the names that are missing go into the
    // search as empty strings.
    const std::optional<QString> vendor = layoutFile.DstVendor();
    const std::optional<QString> model = layoutFile.DstModel();
    const std::optional<QString> version = layoutFile.DstVersion();
    std::optional<int> index;
    if (!vendor && !model && !version) {
        // No drive: the ISO writer when its key is there, else the image writer.
        index = layoutFile.DstISOImagePath() ? drives->indexOfISOImageWriter()
                                             : drives->indexOfCDImageWriter();
    } else {
        index = drives->findDriveByMatchModelVersion(
            vendor.value_or(QString()), model.value_or(QString()), version.value_or(QString()));
    }
    // A drive that is not listed, or lists no writer, keeps the pop-up's choice.
    if (!index || *index < 0 || !drives->isSupportedDrive(*index))
        return;
    // The item is checked against the pop-up's own count, since the pop-up may hold fewer entries
    // than the drive list would give.
    const int item = popUpItemOfDrive(*drives, *index);
    if (item < popUp->count())
        popUp->selectItemAtIndex(item);
}

}  // namespace

// Both paths are replaced even when the project stores none, so a path from before the load
// doesn't survive it.
void loadDestination(BaseLayoutWinCtlr& window, LayoutFileIO& layoutFile) {
    SelectStoredDestination(window, layoutFile);
    window.cdImageWriterPath = layoutFile.DstCDImagePath().value_or(QString());
    window.ISOImageWriterPath = layoutFile.DstISOImagePath().value_or(QString());
}

// Counts the supported drives before the index. With drives 0 and 2 supported and drive 1 not,
// index 2 gives item 1. The drive at the index itself isn't tested, so the caller has to know that
// it is supported.
int popUpItemOfDrive(const DeviceListManager& drives, int index) {
    int item = 0;
    for (int i = 0; i < index; ++i)
        item += drives.isSupportedDrive(i) ? 1 : 0;
    return item;
}

}  // namespace gui
