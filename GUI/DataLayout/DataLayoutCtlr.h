#pragma once
// The data disc outline's model: it owns the layout's tree, answers the outline as its data
// source, shows each item's icon, title and size, renames in place, and decides and performs
// every drop: items moved inside the outline, items copied from another data outline,
// sessions imported from the window's session table, and files and folders from outside.
// Its events go out as notifications with the outline as object; it shows no alerts but the
// DVD-Video folder question and the names a drop had to leave out.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "GUI/DataLayout/FolderReader.h"
#include "GUI/DataLayout/OutlineLayoutCtlr.h"

namespace gui {

class DataLayoutCtlr : public OutlineLayoutCtlr<DataTreeModel> {
  public:
    // An empty layout: a root folder "Untitled", shown expanded; no filter; all flags off.
    DataLayoutCtlr();
    ~DataLayoutCtlr() override;

    // The model that serves `view`, when it is a live data outline; never touches a gone one.
    static DataLayoutCtlr* forView(const QObject* view);

    // DataTreeModel
    void setTreeData(FS_Tree* tree) override;
    void setupNodeInfo(FS_Node* node) override;
    QIcon iconImageOfSizePathNode(QSize size, const QString& path, FS_Node* node) override;
    void CCIterateFolderParentNode(const FSRef& folder, FS_Node* parent) override;
    std::shared_ptr<layoutfill::PrereadFolder> prereadFolder(const std::string& path) override;
    bool myPathMakeFSRefRetFSRef(const QString& path, FSRef* ref) override;
    bool filterTest(const QString& path) override;
    layoutfill::LayoutFiller::Refusal chosenItemRefusal() const override;
    // chosenItemRefusal's words for the item at `path`; empty when it is taken.
    QString fileRefusal(const QString& path) const;
    void setIsDVDVideo(bool on) override { isDVDVideo_ = on; }
    bool addDVDVideoFolder(const QString& path, bool single) override;
    // An Add panel's adding names what it left out (clashes, refused files, what its folders'
    // reads left out) in one alert when it ends, as a drop does.
    void reportNameClashes(const QStringList& paths) override;
    void noteRefusedItem(const QString& path, LeftOutReason why) override;
    void reportLeftOut() override;
    void notePastCap(const QString& path) override;
    bool isDVDVideo() const { return isDVDVideo_; }

    void setDiscSpanningOn(bool on) { isDiscSpanningOn_ = on; }
    const QString& filterExtension() const { return filterExtension_; }
    // Copies the children of `source` (another tree's node) below `destination`, leaving out
    // items imported from a previous session.
    void recursiveAddNodeChildrenWithoutImportUseParent(FS_Node* source, FS_Node* destination);
    // 0 or the first error of reading `folder` into `parent` (FolderReader).
    int CCIterateFolder(const FSRef& folder, FS_Node* parent);

    // OutlineDataSource: the drops
    unsigned outlineViewValidateDropProposedItemProposedChildIndex(
        platform::kit::OutlineView& view, const platform::kit::DraggingInfo& info,
        platform::kit::OutlineItem item, int index) override;
    bool outlineViewAcceptDropItemChildIndex(platform::kit::OutlineView& view,
                                             const platform::kit::DraggingInfo& info,
                                             platform::kit::OutlineItem item, int index) override;

    // The items of the last drag that started here.
    const std::vector<FS_Node*>& draggedNodes() const { return draggedNodes_; }

  protected:
    // What the running Add panel's adding left out.
    datalayout::LeftOutList addingLeftOut_;

    // The picture outline is this outline with its own drag type, drop rules and folder
    // reading; these are the points where it differs.
    const QString& layoutDragType() const override;
    QStringList acceptedDragTypes() const override;
    // Imported items show red.
    void NameCellShown(const QPalette& palette, platform::kit::Cell& cell, FS_Node* node) override;
    virtual bool takesSessions() const { return true; }
    virtual bool postsFilesDropped() const { return true; }
    virtual datalayout::FolderReadRules ReadRules(datalayout::LeftOutList* leftOut) const;
    // Why a file the filter refuses is left out, and those words.
    virtual LeftOutReason FilterReason() const { return LeftOutReason::kFilter; }
    QString FilterRefusal() const;
    // What a chosen file must hold; none: anything.
    virtual ContentTest ChosenContent() const { return {}; }
    virtual void DropOnePath(const QString& path, bool single, FS_Node* target,
                             datalayout::LeftOutList& leftOut);
    // F7: an empty layout takes a dropped plain folder as the disc itself (when the user
    // wants it); false when it did not.
    bool TakeFolderAsDisc(const FSRef& ref, const QString& name, datalayout::LeftOutList& leftOut);

    void MarkTemporary(FS_Node* node) const;

    // The kinds of drop (DataLayoutDrops.cpp).
    void MoveNodes(const std::vector<FS_Node*>& nodes, FS_Node* target);
    void CopyNodes(const std::vector<FS_Node*>& nodes, FS_Node* target);
    void ImportSessions(deviceRef drive, const QList<int>& rows);
    void DropFiles(const QStringList& paths, FS_Node* target);
    FS_Node* RootChildTitled(const QString& title) const;
    // F5, F6: whether a folder titled `name` takes the place of the DVD-Video layout's own:
    // when it is all that is added, or when the layout's own is still empty.
    bool TakesDVDVideoFolder(const QString& name, bool plainFolder, bool single) const;
    void ReplaceDVDVideoFolder(const QString& path, const QString& name,
                               datalayout::LeftOutList& leftOut);
    // Shows a DVD-Video folder taken in after the drop or add that brought it.
    void ShowReplacedFolder(const datalayout::LeftOutList& leftOut);
    void ReplaceRootFolder(const QString& path, const QString& name,
                           datalayout::LeftOutList& leftOut);
    void AddDroppedNode(FS_Node* node, const QString& path, bool isFolder, bool isPackage,
                        FS_Node* parent, datalayout::LeftOutList& leftOut);
    int16_t AddOrMerge(FS_Node* node, FS_Node* parent, datalayout::LeftOutList& leftOut,
                       bool merging, bool counted);
    void ReportLeftOut(const datalayout::LeftOutList& leftOut);

    std::vector<FS_Node*> droppedNodes_;  // the items the running drop added
    bool isDiscSpanningOn_ = false;
    bool isDVDVideo_ = false;
    // Lets a sheet's end handler know whether the model is still there.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace gui
