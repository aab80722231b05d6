#pragma once
// The picture disc outline's model: the data outline with the picture disc's rules. Files
// enter only through the window's extension filter, packages never enter, a symbolic link
// enters as one plain item, items travel only between picture outlines, sessions are never
// imported, and a drop asks no previous-session question.

#include "GUI/DataLayout/DataLayoutCtlr.h"

namespace gui {

class PictureLayoutCtlr : public DataLayoutCtlr {
  public:
    // Folders holding no picture are named, with what chosenItemRefusal leaves out (what is
    // not a JPEG picture, pipes, links to nothing, files the user may not read), in one alert
    // when the adding ends.
    bool keepsReadFolder(FS_Node* folder) override;

    unsigned outlineViewValidateDropProposedItemProposedChildIndex(
        platform::kit::OutlineView& view, const platform::kit::DraggingInfo& info,
        platform::kit::OutlineItem item, int index) override;

  protected:
    const QString& layoutDragType() const override;
    bool takesSessions() const override { return false; }
    bool postsFilesDropped() const override { return false; }
    datalayout::FolderReadRules ReadRules(datalayout::LeftOutList* leftOut) const override;
    LeftOutReason FilterReason() const override { return LeftOutReason::kNotJpeg; }
    ContentTest ChosenContent() const override;
    void DropOnePath(const QString& path, bool single, FS_Node* target,
                     datalayout::LeftOutList& leftOut) override;

  private:
    // keepsReadFolder, naming into `leftOut`.
    bool KeepsReadFolder(FS_Node* folder, datalayout::LeftOutList& leftOut) const;
    // P4: a path of a file drag that would enter: no package, a folder or a name the filter
    // takes.
    bool PathWouldEnter(const QString& path);
    // V2 to V4 for a drop onto `item` (`onItem`: on it rather than between its rows).
    bool TargetTakesDrop(platform::kit::OutlineItem item, bool onItem) const;
};

}  // namespace gui
