/*
 * Opens a picture window and plays the part of the drag system for its outline. A test builds drag
 * data from file paths, then either asks only for the verdict or carries the drop through, which
 * validates first and returns once the layout fills are done. The drop helpers take the model as
 * an argument, so they also serve the outline of another window.
 */
#pragma once
// The picture CD window offscreen over emulated recorders: the data window's fixture with a
// picture window, and drops handed to its outline as a drop would.

#include <QMimeData>
#include <QStringList>

#include <memory>

#include "GUI/PictureLayout/PictureLayoutCtlr.h"
#include "GUI/PictureWindow/PictureWinCtlr.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Tables/DropTarget.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "tests/GUI/DataWindow/DataWindowFixture.h"
#include "tests/GUI/support/LayoutFills.h"

namespace picturewindowtest {

class PictureWindowFixture : public datawindowtest::DataWindowFixture {
  protected:
    // Must run before Model(), which reaches through the window stored here. The cast holds
    // because that window was just opened as this type.
    gui::PictureWinCtlr& NewPictureWindow() {
        window = OpenWindow<gui::PictureWinCtlr>();
        return static_cast<gui::PictureWinCtlr&>(*window);
    }
    gui::DataLayoutCtlr& Model() { return *window->outline(); }
    QString PathOf(const std::string& relative) const {
        return QString::fromStdString((dir.Path() / relative).string());
    }
    static std::unique_ptr<QMimeData> FilesDrag(const QStringList& paths) {
        platform::kit::Pasteboard pasteboard;
        pasteboard.setFilenames(paths);
        return pasteboard.mimeData();
    }
    static unsigned Validate(gui::DataLayoutCtlr& model, const QMimeData& data, FS_Node* item,
                             int index = -1) {
        // The default index of -1 means a drop on the item itself, not between its children.
        return model.outlineViewValidateDropProposedItemProposedChildIndex(
            *model.outlineView(), platform::kit::DraggingInfo(data),
            reinterpret_cast<platform::kit::OutlineItem>(item), index);
    }
    // Validates, then drops on the item validation chose; false when refused.
    static bool Drop(gui::DataLayoutCtlr& model, const QMimeData& data, FS_Node* item) {
        if (Validate(model, data, item) == platform::kit::kDragOperationNone)
            return false;
        const bool accepted = model.outlineViewAcceptDropItemChildIndex(
            *model.outlineView(), platform::kit::DraggingInfo(data),
            reinterpret_cast<platform::kit::OutlineItem>(item), -1);
        // Without this wait a caller could read the tree before a dropped folder's contents are in
        // it.
        testsupport::WaitForLayoutFills();
        return accepted;
    }
};

}  // namespace picturewindowtest
