#include "GUI/DataLayout/LayoutDrags.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <cstdint>

#include "Platform/Kit/Widgets/Tables/DropTarget.h"

namespace gui::datalayout {

std::optional<std::vector<FS_Node*>> draggedNodeHandles(const platform::kit::DraggingInfo& info,
                                                        const QString& type) {
    const std::optional<QVariantList> items = info.draggingPasteboard().items(type);
    if (!items)
        return std::nullopt;
    std::vector<FS_Node*> nodes;
    for (const QVariant& item : *items) {
        bool ok = false;
        const qulonglong handle = item.toULongLong(&ok);
        if (ok && handle != 0)
            nodes.push_back(reinterpret_cast<FS_Node*>(static_cast<uintptr_t>(handle)));
    }
    return nodes;
}

QVariantList layoutDragItems(const std::vector<FS_Node*>& nodes) {
    QVariantList items;
    for (FS_Node* node : nodes)
        items << QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(node)));
    return items;
}

std::optional<SessionDragRows> sessionDragOwnedBy(const platform::kit::DraggingInfo& info,
                                                  const QObject* outline) {
    const std::optional<QVariantList> items =
        info.draggingPasteboard().items(kSessionImportTableViewPboardType);
    if (outline == nullptr || !items || items->isEmpty() ||
        info.draggingSource({kSessionImportTableViewPboardType}) != outline)
        return std::nullopt;
    bool ok = false;
    const qulonglong drive = items->front().toULongLong(&ok);
    if (!ok || drive == 0 || drive > UINT32_MAX)
        return std::nullopt;
    SessionDragRows drag{static_cast<deviceRef>(drive), {}};
    for (qsizetype i = 1; i < items->size(); ++i) {
        const int row = items->at(i).toInt(&ok);
        drag.rows << (ok ? row : -1);
    }
    return drag;
}

QString droppedItemName(const QString& path) {
    if (path == QStringLiteral("/")) {
        const QString volume = QStorageInfo::root().displayName();
        return volume.isEmpty() ? path : volume;
    }
    return QFileInfo(path).fileName();
}

namespace {

void Collect(FS_Node* node, int32_t* /*stop*/, void* context, uint16_t /*depth*/,
             int32_t* /*skipChildren*/) {
    static_cast<std::vector<FS_Node*>*>(context)->push_back(node);
}

}  // namespace

std::vector<FS_Node*> nodesOfTree(FS_Tree* tree) {
    std::vector<FS_Node*> nodes;
    if (tree == nullptr)
        return nodes;
    nodes.push_back(GetRootTreeNode(tree));
    WalkWholeTree(tree, Collect, &nodes, nullptr);
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

std::vector<FS_Node*> liveNodesOf(const std::vector<FS_Node*>& handles, FS_Tree* tree) {
    const std::vector<FS_Node*> live = nodesOfTree(tree);
    std::vector<FS_Node*> nodes;
    for (FS_Node* node : handles) {
        if (std::binary_search(live.begin(), live.end(), node))
            nodes.push_back(node);
    }
    return nodes;
}

}  // namespace gui::datalayout
