#include "GUI/DataLayout/DataItemInfo.h"

#include <QFileInfo>

#include <new>

#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Resources/Bundle.h"
#include "Platform/Kit/Widgets/Drawing/PaintHelpers.h"
#include "Platform/Kit/Widgets/Workspace/Workspace.h"

namespace gui {
namespace {

using platform::kit::Bundle;
using platform::kit::Workspace;

void ReleaseDataItemInfo(void* block) {
    delete static_cast<DataItemInfo*>(block);
}

bool HasSource(const QString& path) {
    return !path.isEmpty() && path != QStringLiteral("-");
}

QIcon ChooseIcon(FS_Tree* tree, const QString& path, FS_Node* node) {
    // The volume stands for a dropped folder once it took one.
    if (tree != nullptr && isRootNode(tree, node) != 0) {
        if (HasSource(path) && QFileInfo::exists(path))
            return Workspace::iconForFile(path);
        return Bundle::main().image(QStringLiteral("CdIcon"));
    }
    if (IsISO9660ImportItem(node) != 0) {
        if (IsFolderNode(node) != 0)
            return Bundle::main().image(QStringLiteral("Folder"));
        return Workspace::iconForFileType(
            QFileInfo(QString::fromUtf8(GetTitleNode(node))).suffix());
    }
    if (!HasSource(path))
        return Bundle::main().image(QStringLiteral("Folder"));
    // A file's icon goes by its name: reading every file of a large folder to tell its kind
    // held the window up when the folder was opened.
    if (node != nullptr && IsFolderNode(node) == 0)
        return Workspace::iconForFileType(QFileInfo(path).suffix());
    QIcon icon = Workspace::iconForFile(path);
    if (icon.isNull())
        icon = Workspace::iconForFileType(QFileInfo(path).suffix());
    return icon;
}

}  // namespace

DataItemInfo* dataItemInfoOf(FS_Node* node) {
    auto* info = static_cast<DataItemInfo*>(UsrData(node));
    // The tag sits first, so it can be read whatever record the node holds.
    if (info == nullptr || *reinterpret_cast<const uint32_t*>(info) != DataItemInfo::kTag)
        return nullptr;
    return info;
}

void setupDataItemInfo(FS_Tree* tree, FS_Node* node) {
    if (node == nullptr)
        return;
    auto* info = new (std::nothrow) DataItemInfo;
    if (info == nullptr)
        return;
    info->icon =
        dataItemIcon(tree, QSize(16, 16), platform::kit::pathText(GetFullPathNameNode(node)), node);
    SetUserData(node, info, ReleaseDataItemInfo);
}

QIcon dataItemIcon(FS_Tree* tree, QSize size, const QString& path, FS_Node* node) {
    QIcon chosen = ChooseIcon(tree, path, node);
    if (chosen.isNull())
        chosen = Bundle::main().image(QStringLiteral("Folder"));
    if (chosen.isNull())
        return {};
    return platform::kit::sharedIconOfSize(chosen, size);
}

}  // namespace gui
