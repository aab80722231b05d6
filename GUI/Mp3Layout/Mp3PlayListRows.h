#pragma once
// The play list as the play-list sheet shows it: an outline of one level, laid out a row at a
// time as it is drawn, whose items are its rows counted from one. A reload of a million
// entries asks for the rows shown alone and keeps the rows chosen by their places, as a table
// does; a row's number needs no search.

#include <QPointer>

#include <vector>

#include "Engine/FileTree/FileTreeHandles.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"

namespace gui {

class Mp3LayoutModel;

class Mp3PlayListRows final : public platform::kit::OutlineDataSource {
  public:
    static inline const QString kPboardType = QStringLiteral("PYQ_Mp3LayoutPlayListPboardType");

    explicit Mp3PlayListRows(Mp3LayoutModel& model) : model_(model) {}
    ~Mp3PlayListRows() override;
    Mp3PlayListRows(const Mp3PlayListRows&) = delete;
    Mp3PlayListRows& operator=(const Mp3PlayListRows&) = delete;

    // Serves `view` its columns ("Track", "Title", "Path") and rows.
    void install(platform::kit::OutlineView& view);
    platform::kit::OutlineView* view() const { return view_; }
    // After the play list changed: the chosen rows that are still there stay chosen.
    void reload();

    static platform::kit::OutlineItem itemOfRow(int row) {
        return static_cast<platform::kit::OutlineItem>(row) + 1;
    }
    static int rowOfItem(platform::kit::OutlineItem item) { return static_cast<int>(item) - 1; }
    // How many rows the view has asked for; tests read it.
    long rowsAsked() const { return rowsAsked_; }

    int outlineViewNumberOfChildrenOfItem(platform::kit::OutlineView& view,
                                          platform::kit::OutlineItem item) override;
    platform::kit::OutlineItem outlineViewChildOfItem(platform::kit::OutlineView& view, int index,
                                                      platform::kit::OutlineItem item) override;
    bool outlineViewIsItemExpandable(platform::kit::OutlineView&,
                                     platform::kit::OutlineItem) override {
        return false;
    }
    QVariant outlineViewObjectValueForTableColumnByItem(platform::kit::OutlineView& view,
                                                        const QString& column,
                                                        platform::kit::OutlineItem item) override;
    bool outlineViewShouldEditTableColumnItem(platform::kit::OutlineView&, const QString&,
                                              platform::kit::OutlineItem) override {
        return false;
    }
    bool outlineViewWriteItemsToPasteboard(platform::kit::OutlineView& view,
                                           const std::vector<platform::kit::OutlineItem>& items,
                                           platform::kit::Pasteboard& pasteboard) override;
    // Only the sheet's own rows are taken: a drop on a row goes above it.
    unsigned outlineViewValidateDropProposedItemProposedChildIndex(
        platform::kit::OutlineView& view, const platform::kit::DraggingInfo& info,
        platform::kit::OutlineItem item, int index) override;
    // The chosen rows move, in their order, to the row the drop went above; they stay chosen.
    bool outlineViewAcceptDropItemChildIndex(platform::kit::OutlineView& view,
                                             const platform::kit::DraggingInfo& info,
                                             platform::kit::OutlineItem item, int index) override;

  private:
    FS_List* List() const;
    int Count() const;
    FS_Node* NodeAt(int row) const;
    // The chosen rows past the last one leave the selection; the view would look for them in
    // every row.
    void KeepChosenRowsInside();

    Mp3LayoutModel& model_;
    QPointer<platform::kit::OutlineView> view_;
    long rowsAsked_ = 0;
};

}  // namespace gui
