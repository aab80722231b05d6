/*
 * Builds drags on a pasteboard and hands them straight to a DataLayoutCtlr's validate and accept
 * calls, so no mouse events are needed. Drop goes through Validate first and waits for the layout
 * fills afterwards, which lets a test look at the tree through Root, Child and Titles as soon as
 * it returns. The constructor registers the document type, and the destructor clears the drags a
 * test leaves behind.
 */
#include "tests/GUI/DataLayout/DataLayoutFixture.h"

#include <QDir>

#include <cstring>
#include <filesystem>

#include "GUI/DataLayout/LayoutDrags.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "tests/GUI/support/LayoutFills.h"

namespace datalayouttest {

using platform::kit::DraggingInfo;
using platform::kit::OutlineItem;

DataLayoutFixture::DataLayoutFixture() {
    registerDataOutlineDocumentType();
}

DataLayoutFixture::~DataLayoutFixture() {
    // Drags are cleared by a static call and belong to no one fixture, so one left here could
    // still be found by the next test.
    platform::kit::Pasteboard::clearDrags();
}

std::unique_ptr<DataOutlineWinCtlr> DataLayoutFixture::NewWindow() {
    return OpenWindow<DataOutlineWinCtlr>();
}

std::unique_ptr<QMimeData> DataLayoutFixture::FilesDrag(const QStringList& paths) {
    platform::kit::Pasteboard pasteboard;
    pasteboard.setFilenames(paths);
    return pasteboard.mimeData();
}

std::unique_ptr<QMimeData> DataLayoutFixture::LayoutDrag(gui::DataLayoutCtlr& from,
                                                         const std::vector<FS_Node*>& nodes) {
    platform::kit::Pasteboard pasteboard;
    std::vector<OutlineItem> items;
    // Relies on the outline's items being FS_Node pointers under another type; Validate and Drop
    // cast the same way.
    for (FS_Node* node : nodes)
        items.push_back(reinterpret_cast<OutlineItem>(node));
    // A refused write fails the test without ending it, and the caller still gets the pasteboard's
    // data.
    EXPECT_TRUE(from.outlineViewWriteItemsToPasteboard(*from.outlineView(), items, pasteboard));
    return pasteboard.mimeData();
}

unsigned DataLayoutFixture::Validate(gui::DataLayoutCtlr& model, const QMimeData& data,
                                     FS_Node* item, int index) {
    // An index of -1, the default, proposes the item itself rather than a place among its
    // children.
    return model.outlineViewValidateDropProposedItemProposedChildIndex(
        *model.outlineView(), DraggingInfo(data), reinterpret_cast<OutlineItem>(item), index);
}

bool DataLayoutFixture::Drop(gui::DataLayoutCtlr& model, const QMimeData& data, FS_Node* item,
                             int index) {
    // A refused drop never reaches the accept call. A drop at (folder, 2) is validated with 2 but
    // accepted with -1.
    if (Validate(model, data, item, index) == platform::kit::kDragOperationNone)
        return false;
    // Validation retargets every drop onto the folder itself.
    const bool accepted = model.outlineViewAcceptDropItemChildIndex(
        *model.outlineView(), DraggingInfo(data), reinterpret_cast<OutlineItem>(item), -1);
    // Keeps the caller from reading the tree while a fill begun by the drop is still running.
    testsupport::WaitForLayoutFills();
    return accepted;
}

QString DataLayoutFixture::PathOf(const std::string& relative) const {
    return QString::fromStdString((dir.Path() / relative).string());
}

void DataLayoutFixture::MakeFile(const std::string& relative, const std::string& bytes) {
    dir.WriteFile(relative, bytes);
}

void DataLayoutFixture::MakeFolder(const std::string& relative) {
    // Makes missing parent folders too, and a folder that already exists is no error.
    std::filesystem::create_directories(dir.Path() / relative);
}

FS_Node* DataLayoutFixture::Root(gui::DataLayoutCtlr& model) {
    return GetRootTreeNode(model.treeData());
}

QStringList DataLayoutFixture::Titles(FS_Node* folder) {
    QStringList titles;
    for (uint32_t i = 0; i < GetNumberOfChildren(folder); ++i)
        titles << QString::fromUtf8(GetTitleNode(GetChildNodeAtIndex(folder, i)));
    return titles;
}

// Looks at direct children only and compares bytes, so case counts; of two equal titles the first
// wins.
FS_Node* DataLayoutFixture::Child(FS_Node* folder, const char* title) {
    for (uint32_t i = 0; i < GetNumberOfChildren(folder); ++i) {
        FS_Node* child = GetChildNodeAtIndex(folder, i);
        if (std::strcmp(GetTitleNode(child), title) == 0)
            return child;
    }
    return nullptr;
}

}  // namespace datalayouttest
