#pragma once
// The parts of a project file that the windows of tree layouts share: trees and lists as
// "TMND" blocks, and the destination (a recorder by its names, else the image path).

#include <QByteArray>

#include "Engine/FileTree/FileTreeHandles.h"

class LayoutFileIO;

namespace gui {

class BaseLayoutWinCtlr;
class DeviceListManager;

// Empty when there is nothing to store or it cannot be stored.
QByteArray treeMapOf(FS_Tree* tree);
QByteArray listMapOf(FS_List* list);
// Null for an empty or unreadable block.
FS_Tree* treeOfMap(const QByteArray& map);
FS_List* listOfMap(const QByteArray& map);

// Stores the window's destination: a recorder's vendor, model and version, or an image
// writer's path.
void saveDestination(BaseLayoutWinCtlr& window, LayoutFileIO& layoutFile);
// Selects the stored recorder or image writer in the destination pop-up and takes the stored
// image paths.
void loadDestination(BaseLayoutWinCtlr& window, LayoutFileIO& layoutFile);

// The destination pop-up lists the writers of the drive list in its order: the item of the
// drive at `index`.
int popUpItemOfDrive(const DeviceListManager& drives, int index);

}  // namespace gui
