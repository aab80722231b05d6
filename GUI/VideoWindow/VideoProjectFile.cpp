// The Video CD windows' fields of a project file: the movie list and the destination. The
// disc title, the menu switch and the burn options are not stored.

#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/ProjectFileFields.h"
#include "GUI/ProjectWindow/StoredDestination.h"
#include "GUI/VideoWindow/VCDWinCtlr.h"

namespace gui {

void MovieDiscWinCtlr::saveLayout(LayoutFileIO& layoutFile) {
    layoutFile.SetFSListMap(listMapOf(VLgetVideoListRef()));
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
    // Null for a missing, empty or unreadable map: the window keeps its empty list.
    if (FS_List* list = listOfMap(layoutFile.FSListMap()))
        VLloadNewVideoList(list);
    selectStoredDestination(*this, layoutFile, IsoWriterEntry::kLeftOut);
    LayoutUpdateDrive(nullptr);
    VLupdateVideoTrackInfo(platform::kit::Notification{});
    VLrefreshVideo();
}

}  // namespace gui
