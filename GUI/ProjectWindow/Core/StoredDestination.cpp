/*
 * Saves a window's burn destination into a layout file and selects it again on loading. An image
 * writer is saved as a path, a recorder as its names and its place. Loading turns these back into
 * a drive list index and then into a pop-up item, two numberings that differ as soon as the pop-up
 * leaves a drive out. findStoredDrives does the matching for a whole set of stored recorders,
 * giving each present drive to at most one of them.
 */
#include "GUI/ProjectWindow/Core/StoredDestination.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Documents/Document.h"

namespace gui {

namespace {

// Used both to count pop-up items and to accept a stored drive, so the two cannot disagree about
// what the pop-up shows.
bool IsListed(const DeviceListManager& drives, int index, IsoWriterEntry iso) {
    return drives.isSupportedDrive(index) &&
           (iso == IsoWriterEntry::kListed || !drives.isISOImageWriter(index));
}

// A stored image path; a relative one lies within the project file's folder.
QString StoredImagePath(const BaseLayoutWinCtlr& window, const std::optional<QString>& stored) {
    const QString path = stored.value_or(QString());
    const platform::kit::Document* document = window.document();
    // An absent path comes back empty. A relative one stays as it is while the document has no
    // file name, as there is no folder to resolve it against.
    if (path.isEmpty() || QDir::isAbsolutePath(path) || document == nullptr ||
        document->fileName().isEmpty())
        return path;
    // For a project in /jobs/a, the stored path ../img/x.iso becomes /jobs/img/x.iso.
    return QDir::cleanPath(QFileInfo(document->fileName()).dir().absoluteFilePath(path));
}

// All three names must match exactly; the place is left to the caller, since a drive may have
// moved.
bool HasNames(const DeviceListManager& drives, int index, const StoredDrive& drive) {
    return drives.vendorOfDriveByIndex(index) == drive.vendor &&
           drives.modelOfDriveByIndex(index) == drive.model &&
           drives.versionOfDriveByIndex(index) == drive.version;
}

}  // namespace

// Counts the listed drives before `index`. If drives 0 and 2 are listed and 1 is not, index 2
// gives item 1. The drive at `index` is not checked itself, so callers have to know that it is
// listed.
int popUpItemOfDrive(const DeviceListManager& drives, int index, IsoWriterEntry iso) {
    int item = 0;
    for (int i = 0; i < index; ++i)
        item += IsListed(drives, i, iso) ? 1 : 0;
    return item;
}

void storeDestination(const BaseLayoutWinCtlr& window, LayoutFileIO& layoutFile,
                      IsoWriterEntry iso) {
    const DeviceListManager* drives = updatedDeviceList();
    const deviceRef destination = window.dstDriveRef;
    // The image writers are handled first because they need no drive list, which may be null. A
    // destination that fits no case writes nothing to the file.
    if (destination == kImageFileDeviceRef) {
        layoutFile.SetDstDeviceModelVersionImagePath({}, {}, {}, window.cdImageWriterPath);
    } else if (destination == kIsoWriterDeviceRef && iso == IsoWriterEntry::kListed) {
        // Under both keys: older readers take the path, the ISO key tells the writer apart.
        layoutFile.SetDstDeviceModelVersionImagePath({}, {}, {}, window.ISOImageWriterPath);
        layoutFile.SetDstISOImagePath(window.ISOImageWriterPath);
    } else if (const int index = drives != nullptr ? drives->getIndexOfDeviceByRef(destination)
                                                   : 0;
               drives != nullptr && BaseLayoutWinCtlr::isRecorderDestination(destination) &&
               drives->getDeviceRefByIndex(index) == destination) {
        // The index is 0 also for a recorder no longer listed: that one stores no drive
        // rather than the first entry's names.
        layoutFile.SetDstDeviceModelVersionImagePath(drives->vendorOfDriveByIndex(index),
                                                     drives->modelOfDriveByIndex(index),
                                                     drives->versionOfDriveByIndex(index),
                                                     QString());
        // The names alone cannot tell two recorders of the same model apart; findStoredDrives uses
        // the place to do so.
        layoutFile.SetDstPlace(drives->placeOfDriveByIndex(index));
    }
}

void selectStoredDestination(BaseLayoutWinCtlr& window, LayoutFileIO& layoutFile,
                             IsoWriterEntry iso) {
    const bool isoListed = iso == IsoWriterEntry::kListed;
    // The paths are set before the checks below, so they are restored even without a drive list or
    // pop-up. A file without the key clears the window's path.
    window.cdImageWriterPath = StoredImagePath(window, layoutFile.DstCDImagePath());
    if (isoListed)
        window.ISOImageWriterPath = StoredImagePath(window, layoutFile.DstISOImagePath());
    const DeviceListManager* drives = updatedDeviceList();
    auto* popUp = window.outlet<platform::kit::PopUpButton>(QStringLiteral("layoutDstDriveButton"));
    if (drives == nullptr || popUp == nullptr)
        return;
    const std::optional<QString> vendor = layoutFile.DstVendor();
    const std::optional<QString> model = layoutFile.DstModel();
    const std::optional<QString> version = layoutFile.DstVersion();
    std::optional<int> index;
    // Only when all three names are absent does this mean an image writer. If one is present, a
    // recorder is looked up, with the missing names taken as empty.
    if (!vendor && !model && !version) {
        // No drive: the ISO writer when its key is there, else the image writer.
        index = isoListed && layoutFile.DstISOImagePath() ? drives->indexOfISOImageWriter()
                                                          : drives->indexOfCDImageWriter();
    } else {
        index = drives->findDriveByPlaceModelVersion(
            layoutFile.DstPlace().value_or(QString()), vendor.value_or(QString()),
            model.value_or(QString()), version.value_or(QString()));
    }
    // A drive that is not listed, or lists no writer, keeps the pop-up's choice.
    if (!index || *index < 0 || !IsListed(*drives, *index, iso))
        return;
    const int item = popUpItemOfDrive(*drives, *index, iso);
    // The pop-up's content may not match the drive list, so an item past its end is not selected.
    if (item < popUp->count())
        popUp->selectItemAtIndex(item);
}

StoredDrive storedDriveAt(const DeviceListManager& drives, int index) {
    return {drives.vendorOfDriveByIndex(index), drives.modelOfDriveByIndex(index),
            drives.versionOfDriveByIndex(index), drives.placeOfDriveByIndex(index)};
}

std::vector<int> findStoredDrives(const DeviceListManager& drives,
                                  const std::vector<StoredDrive>& stored) {
    // One slot for each stored drive, holding the list index it was matched to, or -1 for none
    // yet.
    std::vector<int> found(stored.size(), -1);
    const auto taken = [&found](int index) {
        // An index already in a slot is not given out again, so two stored recorders with the same
        // names need two present drives.
        return std::find(found.begin(), found.end(), index) != found.end();
    };
    const auto take = [&](bool samePlace) {
        for (size_t s = 0; s < stored.size(); ++s) {
            // Skips entries that are already matched. In the first pass it also skips those
            // without a stored place, which would otherwise match a drive whose place is empty
            // too.
            if (found[s] >= 0 || (samePlace && stored[s].place.isEmpty()))
                continue;
            for (int i = 0; i < drives.numberOfAllDrives() && found[s] < 0; ++i)
                if (!taken(i) && HasNames(drives, i, stored[s]) &&
                    (!samePlace || drives.placeOfDriveByIndex(i) == stored[s].place))
                    found[s] = i;
        }
    };
    // Exact places go first so that a name match cannot claim a drive that another entry fits
    // better. With identical recorders 0 at P1 and 1 at P2, an entry stored for P2 gets 1; by
    // names alone it would get 0.
    take(true);
    take(false);
    // Unmatched entries are dropped, so the result may be shorter than `stored` and its positions
    // no longer correspond to it.
    std::erase(found, -1);
    return found;
}

}  // namespace gui
