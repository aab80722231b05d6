#pragma once
// Data outline tests offscreen: the project window fixture with "Data CD" made by the real
// data outline, folders built at test time, and drops handed to the model as a drop would.

#include <QMimeData>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Kit/Widgets/Tables/DropTarget.h"
#include "tests/GUI/DataLayout/DataOutlineWindow.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"

namespace datalayouttest {

class DataLayoutFixture : public projectwindowtest::ProjectWindowFixture {
  protected:
    DataLayoutFixture();
    ~DataLayoutFixture() override;

    // A data window whose outline is the real model.
    std::unique_ptr<DataOutlineWinCtlr> NewWindow();

    // A file drag of `paths` (absolute).
    static std::unique_ptr<QMimeData> FilesDrag(const QStringList& paths);
    // The drag `from`'s outline writes for `nodes`.
    static std::unique_ptr<QMimeData> LayoutDrag(gui::DataLayoutCtlr& from,
                                                 const std::vector<FS_Node*>& nodes);
    // The operation validation answers for a drop of `data` at (item, index).
    static unsigned Validate(gui::DataLayoutCtlr& model, const QMimeData& data, FS_Node* item,
                             int index = -1);
    // Validates, then drops on the item validation chose; false when refused.
    static bool Drop(gui::DataLayoutCtlr& model, const QMimeData& data, FS_Node* item,
                     int index = -1);

    // Paths below the test's folder.
    QString PathOf(const std::string& relative) const;
    void MakeFile(const std::string& relative, const std::string& bytes = "x");
    void MakeFolder(const std::string& relative);

    static FS_Node* Root(gui::DataLayoutCtlr& model);
    static QStringList Titles(FS_Node* folder);
    // The child titled exactly `title`; null when none.
    static FS_Node* Child(FS_Node* folder, const char* title);
};

}  // namespace datalayouttest
