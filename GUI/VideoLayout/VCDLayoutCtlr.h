#pragma once
// The video track table of the Video CD and Super Video CD windows: it owns the list of
// movies in disc order, builds each movie's record from a scan of its stream, shows the
// track number, title and length, and decides and performs every drop: MPEG files of the
// disc's kind and folders holding them from outside, in the order given, and moves of its
// own rows. Rows of another video table are refused. Its events go out as notifications
// with the table as object; it shows no alerts.

#include <QIcon>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {

// The drag type of the video table's rows.
inline const QString kVCDMovieLayoutTableViewPboardType =
    QStringLiteral("PYQ_VCDMovieLayoutTableViewPboardType");

// The most movies a video list holds.
inline constexpr uint32_t kMostVideoTracks = 98;
// The disc kind before the window set it: every file is refused.
inline constexpr int kNoVideoLayoutType = -1;

class VCDLayoutCtlr : public VideoListModel, public platform::kit::TableDelegate {
  public:
    // An empty list, no filter, no disc kind, not busy.
    VCDLayoutCtlr();
    // Deletes the list with its nodes and records.
    ~VCDLayoutCtlr() override;
    VCDLayoutCtlr(const VCDLayoutCtlr&) = delete;
    VCDLayoutCtlr& operator=(const VCDLayoutCtlr&) = delete;

    // Serves `view`: the "Track", "Title" (icon and text) and "Length" columns, the two drag
    // types, its data source and delegate.
    void install(platform::kit::TableView& view);
    platform::kit::TableView* tableView() const { return view_; }

    // VideoListModel
    FS_List* listData() override { return listData_; }
    // Deletes the current list with its nodes, adopts `list` and builds every record; null
    // or the list held is ignored.
    void setListData(FS_List* list) override;
    void setupNodeInfo(FS_Node* node) override;
    void setNewFilter(const QString& filter) override;
    void setLayoutIsBusy(bool busy) override { layoutIsBusy_ = busy; }
    bool isFolder(const QString& path) override;
    QString currentPath() override;
    QString secondsToTimeString(double seconds) override;
    void recursiveAddNodeChildrenRow(const QString& folder, int row) override;
    bool takesChosenFile(const QString& path) override;
    layoutfill::LayoutFiller::ReadAhead chosenFilesAhead(const QStringList& paths) override;
    void reportLeftOut() override;

    // 6 Video CD, 8 Super Video CD; the window sets it once its layout loaded.
    void setCurrentLayoutType(int type) { currentLayoutType_ = type; }
    int currentLayoutType() const { return currentLayoutType_; }
    bool layoutIsBusy() const { return layoutIsBusy_; }
    const QString& filterExtension() const { return filterExtension_; }
    // The workspace icon of the file (else of its extension, else the default image) at
    // `size`; null when none exists.
    QIcon iconImageOfSizePath(QSize size, const QString& path);
    // Whether the file is a program stream of the MPEG version the disc kind takes.
    bool passesVersionTest(const QString& path) const;

    // TableDataSource
    int numberOfRowsInTableView(platform::kit::TableView& view) override;
    QVariant tableViewObjectValueForTableColumnRow(platform::kit::TableView& view,
                                                   const QString& column, int row) override;
    // Titles are shown editable, but every edit is ignored.
    void tableViewSetObjectValueForTableColumnRow(platform::kit::TableView&, const QVariant&,
                                                  const QString&, int) override {}
    bool tableViewWriteRowsToPasteboard(platform::kit::TableView& view, const QList<int>& rows,
                                        platform::kit::Pasteboard& pasteboard) override;
    unsigned tableViewValidateDropProposedRowProposedDropOperation(
        platform::kit::TableView& view, const platform::kit::DraggingInfo& info, int row,
        platform::kit::DropOperation operation) override;
    bool tableViewAcceptDropRowDropOperation(platform::kit::TableView& view,
                                             const platform::kit::DraggingInfo& info, int row,
                                             platform::kit::DropOperation operation) override;

    // TableDelegate: the title's icon, and red for a movie whose full scan met a faulty pack.
    void tableViewWillDisplayCellForTableColumnRow(platform::kit::TableView& view,
                                                   platform::kit::Cell& cell,
                                                   const QString& column, int row) override;

  private:
    // A file met in a folder outside the filter is skipped without a word; one that is no
    // stream of the disc's kind is named; any other is added at `row`.
    void TakeFile(const QString& path, int& row);
    // Why a file stays out: what the file system says, then the MPEG scanner.
    std::optional<LeftOutReason> FileProblem(const QString& path) const;
    // Walks `folder`, adding its movies in the order listed at `row` (-1: at the end), until
    // the track limit; false when it met the limit (the caller tells of it).
    bool AddFolder(const QString& folder, int& row);
    // A node for `path` titled `title`, inserted at `row` (appended at -1 or the end), with
    // its record, announced; `row` then names the place after it.
    void AddMovie(const QString& path, const QString& title, int& row);
    // Walks the dropped folders and scans the movies on a fill's worker, then adds the
    // paths in order at `row` on the main thread.
    void DropFiles(const QStringList& paths, int row);
    // One dropped path at `row`, which then names the place after what it added; `limitMet`
    // once the list is full, and the paths after are passed over. False when the drop ends
    // there, having told what it left out.
    bool DropPath(const QString& path, int& row, bool& limitMet);
    // Whether an adding fills the table's window: drops are refused meanwhile.
    bool IsFilling() const;
    void MoveSelectedRowsTo(int row);
    bool FromThisTable(const platform::kit::DraggingInfo& info) const;
    void Post(const QString& name);
    void PostAdded();
    void PostLimit();

    platform::kit::TableView* view_ = nullptr;
    FS_List* listData_ = nullptr;
    QString filterExtension_;
    int currentLayoutType_ = kNoVideoLayoutType;
    bool layoutIsBusy_ = false;
    // What the running drop or adding left out, in the order met.
    LeftOutFiles leftOut_;
    // A running drop's fill.
    std::unique_ptr<layoutfill::LayoutFiller> fill_;
};

}  // namespace gui
