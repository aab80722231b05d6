#include "GUI/DataLayout/OutlineRows.h"

#include "Base/EngineErrors.h"
#include "GUI/Services/VYRUtils.h"

namespace gui::datalayout {

using platform::kit::kRootItem;
using platform::kit::OutlineItem;

FS_Node* nodeOfItem(FS_Tree* tree, OutlineItem item) {
    return item == kRootItem ? GetRootTreeNode(tree) : reinterpret_cast<FS_Node*>(item);
}

OutlineItem itemOfNode(FS_Node* node) {
    return reinterpret_cast<OutlineItem>(node);
}

int outlineChildCount(FS_Tree* tree, OutlineItem item) {
    if (item == kRootItem)
        return 1;
    return static_cast<int>(NumNodeChildren(tree, nodeOfItem(tree, item)));
}

OutlineItem outlineChild(FS_Tree* tree, int index, OutlineItem item) {
    if (item == kRootItem)
        return index == 0 ? itemOfNode(GetRootTreeNode(tree)) : kRootItem;
    return itemOfNode(TreeNodeAtIndex(tree, nodeOfItem(tree, item), static_cast<uint32_t>(index)));
}

bool outlineExpandable(FS_Tree* tree, OutlineItem item) {
    return item == kRootItem || IsFolderNode(nodeOfItem(tree, item)) != 0;
}

QVariant outlineValue(FS_Tree* tree, const QString& column, OutlineItem item) {
    FS_Node* node = nodeOfItem(tree, item);
    if (column == kNameColumn)
        return QString::fromUtf8(GetTitleNode(node));
    if (column == kSizeColumn)
        return VYRUtils::bytesToString(dataSizeNode(node) + rsrcSizeNode(node));
    return {};
}

Renamed renameItem(FS_Tree* tree, FS_Node* node, const QVariant& value) {
    const QString text = value.toString();
    if (text.trimmed().isEmpty())
        return Renamed::kRefusedEmpty;
    const QByteArray title = text.toUtf8();
    if (title == QByteArray(GetTitleNode(node)))
        return Renamed::kNothing;
    if (SetTitleNode(node, title.constData(), true) == engine_error::kTitleExists)
        return Renamed::kRefusedClash;
    return isRootNode(tree, node) != 0 ? Renamed::kVolume : Renamed::kItem;
}

}  // namespace gui::datalayout
