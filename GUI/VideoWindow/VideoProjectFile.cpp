// The Video CD windows' fields of a project file: the movie list and the destination. The
// disc title, the menu switch and the burn options are not stored.

#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/ProjectFileFields.h"
#include "GUI/ProjectWindow/Core/ProjectMapsOnWorker.h"
#include "GUI/ProjectWindow/Core/StoredDestination.h"
#include "GUI/VideoLayout/VideoTrackRecords.h"
#include "GUI/VideoWindow/VCDWinCtlr.h"

namespace gui {

void MovieDiscWinCtlr::saveLayout(LayoutFileIO& layoutFile) {
    storeListMap(layoutFile, VLgetVideoListRef());
    storeDestination(*this, layoutFile, IsoWriterEntry::kLeftOut);
}

unsigned MovieDiscWinCtlr::projectKeys() const {
    return LayoutFileIO::kDestinationKeys | LayoutFileIO::kListKey;
}

void MovieDiscWinCtlr::loadLayout(LayoutFileIO& layoutFile) {
    // Null for a missing, empty or unreadable map: the window keeps its empty list.
    if (FS_List* list = tracksOfProject(layoutFile, kLayoutRecordItems.list, TrackTable::kVideo))
        VLloadNewVideoList(list);
    TellUnusableProjectItems(unusableMovies(VLgetVideoListRef(), kind_.layoutType));
    selectStoredDestination(*this, layoutFile, IsoWriterEntry::kLeftOut);
    LayoutUpdateDrive(nullptr);
    VLupdateVideoTrackInfo(platform::kit::Notification{});
    VLrefreshVideo();
}

}  // namespace gui
