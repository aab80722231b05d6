#pragma once
// The destination a project file names: stored as the recorder's vendor, model and version
// or as an image writer's path, and selected again in the destination pop-up on loading.

#include <vector>

#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/Project/LayoutFileIO.h"

namespace gui {

class BaseLayoutWinCtlr;

// Whether a window's destination pop-up lists the ISO writer (the Video CD windows leave it
// out: their discs are no ISO images).
enum class IsoWriterEntry { kListed, kLeftOut };

// The destination pop-up lists the writers of the drive list in its order: the item of the
// drive at `index`.
int popUpItemOfDrive(const DeviceListManager& drives, int index,
                     IsoWriterEntry iso = IsoWriterEntry::kListed);

// Writes the window's destination (dstDriveRef and the image writers' paths); without the ISO
// writer entry the ISO writer is stored as no destination.
void storeDestination(const BaseLayoutWinCtlr& window, LayoutFileIO& layoutFile,
                      IsoWriterEntry iso = IsoWriterEntry::kListed);
// Takes the stored image writers' paths and selects the stored recorder or image writer in
// the window's destination pop-up; a drive that is not listed keeps the pop-up's choice.
// Without the ISO writer entry the ISO path is not taken and the ISO writer not selected.
void selectStoredDestination(BaseLayoutWinCtlr& window, LayoutFileIO& layoutFile,
                             IsoWriterEntry iso = IsoWriterEntry::kListed);

// The drive at `index` as a project stores it: its names and its place.
StoredDrive storedDriveAt(const DeviceListManager& drives, int index);
// The list indexes of the stored drives still present, each drive taken once: first the
// drives at their stored places with their names, then, for the rest, the first drive of
// those names not yet taken (a drive moved to another place, or a file without places).
std::vector<int> findStoredDrives(const DeviceListManager& drives,
                                  const std::vector<StoredDrive>& stored);

}  // namespace gui
