// The Video CD windows' fields of a project file: the movie list and the destination. The
// disc title, the menu switch and the burn options are not stored.

#include <cstdlib>

#include "Engine/FileTree/LayoutRecords.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/VideoWindow/VCDWinCtlr.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"

namespace gui {
namespace {

QByteArray ListMapOf(FS_List* list) {
    void* block = nullptr;
    uint32_t length = 0;
    if (list == nullptr || TNC_FSListToListMap(list, &block, &length) != 0) {
        std::free(block);
        return {};
    }
    QByteArray map(static_cast<const char*>(block), static_cast<qsizetype>(length));
    std::free(block);
    return map;
}

// Null for a missing, empty or unreadable map: the window keeps its empty list.
FS_List* ListOfMap(const std::optional<QByteArray>& map) {
    if (!map || map->isEmpty())
        return nullptr;
    FS_List* list = nullptr;
    if (TNC_ListMapToFSList(map->constData(), static_cast<uint32_t>(map->size()), &list) != 0) {
        termList(list);
        return nullptr;
    }
    return list;
}

// The pop-up lists the writers of the drive list in its order, the ISO writer (the last
// entry) left out.
int PopUpItemOfDrive(const DeviceListManager& drives, int index) {
    int item = 0;
    for (int i = 0; i < index; ++i)
        item += drives.isSupportedDrive(i) && !drives.isISOImageWriter(i) ? 1 : 0;
    return item;
}

}  // namespace

void MovieDiscWinCtlr::saveLayout(LayoutFileIO& layoutFile) {
    layoutFile.SetFSListMap(ListMapOf(VLgetVideoListRef()));
    if (dstDriveRef == kImageFileDeviceRef) {
        layoutFile.SetDstDeviceModelVersionImagePath({}, {}, {}, cdImageWriterPath);
        return;
    }
    const DeviceListManager* drives = updatedDeviceList();
    const int index = drives != nullptr ? drives->getIndexOfDeviceByRef(dstDriveRef) : 0;
    // The index is 0 also for a recorder no longer listed: that one stores no drive rather
    // than the first entry's names.
    if (drives != nullptr && isRecorderDestination(dstDriveRef) &&
        drives->getDeviceRefByIndex(index) == dstDriveRef)
        layoutFile.SetDstDeviceModelVersionImagePath(drives->vendorOfDriveByIndex(index),
                                                     drives->modelOfDriveByIndex(index),
                                                     drives->versionOfDriveByIndex(index),
                                                     QString());
}

void MovieDiscWinCtlr::loadLayout(LayoutFileIO& layoutFile) {
    if (FS_List* list = ListOfMap(layoutFile.FSListMap()))
        VLloadNewVideoList(list);
    SelectStoredDestination(layoutFile);
    cdImageWriterPath = layoutFile.DstCDImagePath().value_or(QString());
    LayoutUpdateDrive(nullptr);
    VLupdateVideoTrackInfo(platform::kit::Notification{});
    VLrefreshVideo();
}

void MovieDiscWinCtlr::SelectStoredDestination(LayoutFileIO& layoutFile) {
    const DeviceListManager* drives = updatedDeviceList();
    auto* popUp = outlet<platform::kit::PopUpButton>(QStringLiteral("layoutDstDriveButton"));
    if (drives == nullptr || popUp == nullptr)
        return;
    const std::optional<QString> vendor = layoutFile.DstVendor();
    const std::optional<QString> model = layoutFile.DstModel();
    const std::optional<QString> version = layoutFile.DstVersion();
    const std::optional<int> index =
        !vendor && !model && !version
            ? std::optional<int>(drives->indexOfCDImageWriter())
            : drives->findDriveByMatchModelVersion(vendor.value_or(QString()),
                                                   model.value_or(QString()),
                                                   version.value_or(QString()));
    // A drive that is not listed, or lists no writer, keeps the pop-up's choice.
    if (!index || *index < 0 || !drives->isSupportedDrive(*index) ||
        drives->isISOImageWriter(*index))
        return;
    const int item = PopUpItemOfDrive(*drives, *index);
    if (item < popUp->count())
        popUp->selectItemAtIndex(item);
}

}  // namespace gui
