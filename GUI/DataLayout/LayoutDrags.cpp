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

namespace {

// The handles looked for, sorted, and which of them the walk met.
struct Wanted {
    std::vector<FS_Node*> handles;
    std::vector<bool> met;
    size_t left;
};

void Meet(FS_Node* node, int32_t* stop, void* context, uint16_t /*depth*/,
          int32_t* /*skipChildren*/) {
    auto& wanted = *static_cast<Wanted*>(context);
    const auto at = std::lower_bound(wanted.handles.begin(), wanted.handles.end(), node);
    if (at == wanted.handles.end() || *at != node)
        return;
    const auto index = static_cast<size_t>(at - wanted.handles.begin());
    if (!wanted.met[index]) {
        wanted.met[index] = true;
        if (--wanted.left == 0)
            *stop = 1;
    }
}

}  // namespace

// The tree's nodes are walked until every handle is met, and compared with the handles, never
// the other way round: a handle is only followed once it is known to be live.
std::vector<FS_Node*> liveNodesOf(const std::vector<FS_Node*>& handles, FS_Tree* tree) {
    Wanted wanted{handles, {}, 0};
    std::sort(wanted.handles.begin(), wanted.handles.end());
    wanted.handles.erase(std::unique(wanted.handles.begin(), wanted.handles.end()),
                         wanted.handles.end());
    wanted.met.assign(wanted.handles.size(), false);
    wanted.left = wanted.handles.size();
    if (tree != nullptr && wanted.left > 0) {
        int32_t stop = 0;
        Meet(GetRootTreeNode(tree), &stop, &wanted, 0, nullptr);
        if (stop == 0)
            WalkWholeTree(tree, Meet, &wanted, nullptr);
    }
    std::vector<FS_Node*> nodes;
    for (FS_Node* node : handles) {
        const auto at = std::lower_bound(wanted.handles.begin(), wanted.handles.end(), node);
        if (at != wanted.handles.end() && *at == node &&
            wanted.met[static_cast<size_t>(at - wanted.handles.begin())])
            nodes.push_back(node);
    }
    return nodes;
}

}  // namespace gui::datalayout
