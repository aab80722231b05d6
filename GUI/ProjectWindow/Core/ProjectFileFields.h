#pragma once
// Project-file fields several windows keep alike: the layouts' record blocks and the four
// ISO 9660 volume-descriptor names.

#include <QByteArray>
#include <QString>

#include <optional>

#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/FileTree/LayoutRecords.h"

class LayoutFileIO;

namespace gui {

class BaseLayoutWinCtlr;

// A tree's or a list's record block; empty when there is none or it cannot be made.
QByteArray treeMapOf(FS_Tree* tree);
QByteArray listMapOf(FS_List* list);
// The layout a stored block holds, read no further than `limit` asks; null for none or a block
// that does not read. On the main thread, the one decoded ahead from the same bytes when it is
// offered (DecodedMaps), with what its reading left out. A relative path of a block lies
// within `folder`, the project file's folder, when given.
FS_Tree* treeOfMap(const std::optional<QByteArray>& map, const QString& folder = {},
                   const TNC_ReadLimit& limit = {});
FS_List* listOfMap(const std::optional<QByteArray>& map, const QString& folder = {},
                   const TNC_ReadLimit& limit = {});

// The kept names and their fields from the file (an absent name empties the kept string
// and leaves its field), and the kept names into the file (an empty one is not stored).
void loadISO9660Names(BaseLayoutWinCtlr& window, const LayoutFileIO& layoutFile);
void storeISO9660Names(const BaseLayoutWinCtlr& window, LayoutFileIO& layoutFile);

}  // namespace gui
