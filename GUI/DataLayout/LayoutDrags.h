#pragma once
// What the data outline's drags carry. Items travel as the Kit's drag tokens, never as
// addresses: a copy names node handles that are taken only while they still belong to the
// tree of an open outline; a session drag is the one the previous-session table writes,
// owned by its window's data outline: [deviceRef, session row, ...].

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

#include "Engine/Device/DeviceTypes.h"
#include "Engine/FileTree/FileTreeHandles.h"

namespace platform::kit {
class DraggingInfo;
}

namespace gui::datalayout {

inline const QString kDataLayoutOutlineViewPboardType =
    QStringLiteral("PYQ_DataLayoutOutlineViewPboardType");
// The session table's type (written by the window's session table).
inline const QString kSessionImportTableViewPboardType =
    QStringLiteral("PYQ_SessionImportTableViewPboardType");
// The picture outline's own type: its items move inside it and copy between picture outlines.
inline const QString kPictureLayoutOutlineViewPboardType =
    QStringLiteral("PYQ_PictureLayoutOutlineViewPboardType");

// The node handles of a layout drag of `type`, as the drag token lists them; nothing for a
// drag that is not ours or names no node.
std::optional<std::vector<FS_Node*>> draggedNodeHandles(
    const platform::kit::DraggingInfo& info,
    const QString& type = kDataLayoutOutlineViewPboardType);
// The items of a drag of `nodes`.
QVariantList layoutDragItems(const std::vector<FS_Node*>& nodes);

// The sessions a drop may import.
struct SessionDragRows {
    deviceRef drive = 0;
    QList<int> rows;  // -1: none
};
// Only a live session drag owned by `outline` (the table of that outline's window wrote it).
std::optional<SessionDragRows> sessionDragOwnedBy(const platform::kit::DraggingInfo& info,
                                                  const QObject* outline);

// The name a dropped item takes: its last path component; the root's is its volume's name.
QString droppedItemName(const QString& path);

// Every node of `tree`, root included, for telling live handles from stale ones without
// touching them.
std::vector<FS_Node*> nodesOfTree(FS_Tree* tree);
// The nodes of `handles` that still belong to `tree`, in their order; stale ones are skipped
// without being touched.
std::vector<FS_Node*> liveNodesOf(const std::vector<FS_Node*>& handles, FS_Tree* tree);

}  // namespace gui::datalayout
