#pragma once
// The record of every item node of the data, picture and MP3 outlines: the item's 16 x 16
// icon. The node owns it and frees it with itself; nodes start without one and get it when
// first drawn.

#include <QIcon>
#include <QSize>
#include <QString>

#include <cstdint>

#include "Engine/FileTree/FileTreeHandles.h"

namespace gui {

struct DataItemInfo {
    static constexpr uint32_t kTag = 0x44494946;  // tells the record from other nodes' records
    uint32_t tag = kTag;
    QIcon icon;
};

// The node's record; null when it has none (or another kind of record).
DataItemInfo* dataItemInfoOf(FS_Node* node);

// Makes and attaches the node's record with its 16 x 16 icon from the node's source path.
void setupDataItemInfo(FS_Tree* tree, FS_Node* node);

// The item's icon at `size`: the volume, an imported item, or the file or folder at `path`
// ("-" for none); the picture "Folder" when nothing else is found, null only without it.
QIcon dataItemIcon(FS_Tree* tree, QSize size, const QString& path, FS_Node* node);

}  // namespace gui
