#pragma once
// The rows of a layout outline, as the data, picture and MP3 outlines show their trees: the
// root is the one top-level item, folders expand, the "Name" column holds the title and the
// "Size" column the data and resource size.

#include <QString>
#include <QVariant>

#include "Engine/FileTree/FileTreeHandles.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"

namespace gui::datalayout {

inline const QString kNameColumn = QStringLiteral("Name");
inline const QString kSizeColumn = QStringLiteral("Size");

// The node an item stands for: the root for the invisible top item.
FS_Node* nodeOfItem(FS_Tree* tree, platform::kit::OutlineItem item);
platform::kit::OutlineItem itemOfNode(FS_Node* node);

int outlineChildCount(FS_Tree* tree, platform::kit::OutlineItem item);
platform::kit::OutlineItem outlineChild(FS_Tree* tree, int index, platform::kit::OutlineItem item);
bool outlineExpandable(FS_Tree* tree, platform::kit::OutlineItem item);
QVariant outlineValue(FS_Tree* tree, const QString& column, platform::kit::OutlineItem item);

// Gives `node` the title `value`; an empty title (or one of blanks only) and a title a sibling
// has in any letter case are refused and the old one stays. What changed, for the
// notifications the outline posts, or why nothing did.
enum class Renamed { kNothing, kItem, kVolume, kRefusedEmpty, kRefusedClash };
Renamed renameItem(FS_Tree* tree, FS_Node* node, const QVariant& value);

}  // namespace gui::datalayout
