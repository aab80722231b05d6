/*
 * Provides in-memory models that answer the table's and outline's questions and record what the
 * views ask of them. RowsSource serves as both data source and delegate, while TreeSource keeps
 * its items in maps keyed by id. Their state is public: a test sets fields such as locked or busy
 * beforehand, lets the view call in, then reads the counters and recorded targets. Drags from
 * either one travel under the same pasteboard type.
 */
#pragma once
// Data sources of the Kit's table and outline tests: rows of text with a check box, and a
// tree of named items whose handles are their ids.

#include <QList>
#include <QStringList>

#include <map>
#include <vector>

#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace testsupport {

// Both sources write this type, but with different contents: RowsSource puts row titles in it and
// TreeSource puts numeric ids. A reader has to know which view the drag came from.
inline const QString kRowsType = QStringLiteral("PYQ_TestRowsPboardType");

// The order of the fields matters, since rows are built by position: a title alone gives an
// unchecked row of kind 0.
struct Row {
    QString title;
    bool use = false;
    int kind = 0;  // the chosen index of the "Kind" pop-up column
};

class RowsSource : public platform::kit::TableDataSource, public platform::kit::TableDelegate {
  public:
    // The member and the parameter share a name: outside the parentheses it is the member, inside
    // them the parameter.
    explicit RowsSource(std::vector<Row> rows) : rows(std::move(rows)) {}

    int numberOfRowsInTableView(platform::kit::TableView&) override {
        return static_cast<int>(rows.size());
    }
    // Track is worked out from the position and not stored, so row 0 shows 1 and numbers stay
    // consecutive after an insertion. Use comes back as 1 or 0. Any column name not tested here
    // yields the title. The row is not range-checked and must be below the row count.
    QVariant tableViewObjectValueForTableColumnRow(platform::kit::TableView&, const QString& column,
                                                   int row) override {
        if (column == QStringLiteral("Track"))
            return QString::number(row + 1);
        if (column == QStringLiteral("Use"))
            return rows[row].use ? 1 : 0;
        if (column == QStringLiteral("Kind"))
            return rows[row].kind;
        return rows[row].title;
    }
    void tableViewSetObjectValueForTableColumnRow(platform::kit::TableView&, const QVariant& value,
                                                  const QString& column, int row) override {
        // Logged before it is applied, with the value as the view sent it; the conversions below
        // do not alter the log. For Use, any nonzero number counts as checked.
        edits.push_back({column, row, value});
        if (column == QStringLiteral("Use"))
            rows[row].use = value.toInt() != 0;
        else if (column == QStringLiteral("Kind"))
            rows[row].kind = value.toInt();
        else
            rows[row].title = value.toString();
    }
    // Locks by row index for all columns. The index is not adjusted when a drop inserts rows, so a
    // lock on 2 then applies to whichever row has moved there.
    bool tableViewShouldEditTableColumnRow(platform::kit::TableView&, const QString&,
                                           int row) override {
        return !locked.contains(row);
    }
    // Only titles travel, in the order of the dragged list, so the check box and kind are not
    // carried over.
    bool tableViewWriteRowsToPasteboard(platform::kit::TableView& view, const QList<int>& dragged,
                                        platform::kit::Pasteboard& pasteboard) override {
        QVariantList titles;
        for (int row : dragged)
            titles << rows[row].title;
        pasteboard.setItems(kRowsType, titles, &view);
        return true;
    }
    unsigned tableViewValidateDropProposedRowProposedDropOperation(
        platform::kit::TableView&, const platform::kit::DraggingInfo&, int,
        platform::kit::DropOperation) override {
        // Counted before busy is looked at, so refused proposals are included.
        ++validations;
        return busy ? platform::kit::kDragOperationNone : platform::kit::kDragOperationCopy;
    }
    bool tableViewAcceptDropRowDropOperation(platform::kit::TableView& view,
                                             const platform::kit::DraggingInfo& info, int row,
                                             platform::kit::DropOperation) override {
        const platform::kit::Pasteboard& pasteboard = info.draggingPasteboard();
        if (const auto names = pasteboard.filenames()) {
            for (const QString& name : *names)
                rows.insert(rows.begin() + row, Row{name});
        } else if (const auto items = pasteboard.items(kRowsType)) {
            // Runs from the last item to the first because each one is inserted at the same index
            // and pushes the previous one down. Dropping A and B at row 1 inserts B, then A before
            // it, leaving A, B. An empty list makes no pass.
            for (qsizetype i = items->size(); i-- > 0;)
                rows.insert(rows.begin() + row, Row{items->at(i).toString()});
        } else {
            return false;
        }
        // Reached only when the pasteboard held one of the two kinds of data. The reload comes
        // after the insertion so that the view asks for the new row count.
        ++accepted;
        view.reloadData();
        return true;
    }

    bool tableViewShouldSelectRow(platform::kit::TableView&, int row) override {
        return !unselectable.contains(row);
    }
    void tableViewWillDisplayCellForTableColumnRow(platform::kit::TableView&,
                                                   platform::kit::Cell& cell, const QString&,
                                                   int row) override {
        // Changes only how the cell is drawn; the stored row keeps its own value.
        if (disabled.contains(row)) {
            cell.enabled = false;
            cell.textColor = Qt::gray;
            cell.state = 1;  // shown checked whatever the value
        }
    }

    // Entries are created by position, so the order column, row, value must match the push_back in
    // the setter.
    struct Edit {
        QString column;
        int row;
        QVariant value;
    };
    std::vector<Row> rows;
    std::vector<Edit> edits;
    QList<int> unselectable;
    QList<int> disabled;
    QList<int> locked;  // rows whose cells may not be edited
    bool busy = false;
    int validations = 0;
    int accepted = 0;
};

// Items are ids; 0 is the root. Children are listed by parent id.
class TreeSource : public platform::kit::OutlineDataSource {
  public:
    int outlineViewNumberOfChildrenOfItem(platform::kit::OutlineView&,
                                          platform::kit::OutlineItem item) override {
        // Indexing adds an empty list for an id without one, so a leaf answers 0 and the map may
        // grow from being asked.
        return static_cast<int>(children[item].size());
    }
    platform::kit::OutlineItem outlineViewChildOfItem(platform::kit::OutlineView&, int index,
                                                      platform::kit::OutlineItem item) override {
        ++childAsks;
        // Unlike the plain indexing used elsewhere here, at throws if the view asks for a child
        // beyond the count it was given.
        return children[item].at(static_cast<size_t>(index));
    }
    bool outlineViewIsItemExpandable(platform::kit::OutlineView&,
                                     platform::kit::OutlineItem item) override {
        // Depends on the id being present, not on the stored bool, so a folder without children is
        // still expandable.
        return folders.count(item) != 0;
    }
    QVariant outlineViewObjectValueForTableColumnByItem(platform::kit::OutlineView&, const QString&,
                                                        platform::kit::OutlineItem item) override {
        // The column is ignored, so every column shows the name.
        return names[item];
    }
    void outlineViewSetObjectValueForTableColumnByItem(platform::kit::OutlineView&,
                                                       const QVariant& value, const QString&,
                                                       platform::kit::OutlineItem item) override {
        names[item] = value.toString();
    }
    bool outlineViewShouldEditTableColumnItem(platform::kit::OutlineView&, const QString&,
                                              platform::kit::OutlineItem item) override {
        return locked.count(item) == 0;
    }

    bool outlineViewWriteItemsToPasteboard(platform::kit::OutlineView& view,
                                           const std::vector<platform::kit::OutlineItem>& items,
                                           platform::kit::Pasteboard& pasteboard) override {
        QVariantList ids;
        for (platform::kit::OutlineItem item : items)
            ids << QVariant::fromValue(static_cast<qulonglong>(item));
        pasteboard.setItems(kRowsType, ids, &view);
        return true;
    }
    unsigned outlineViewValidateDropProposedItemProposedChildIndex(
        platform::kit::OutlineView& view, const platform::kit::DraggingInfo&,
        platform::kit::OutlineItem item, int index) override {
        // Recorded before any redirection, so a test sees the target the view first proposed. A
        // drop on a plain file, such as id 5 in the gallery's tree, is stored as 5 and then sent
        // to the root; folders and the root itself are left as proposed.
        proposed = {item, index};
        if (folders.count(item) == 0 && item != platform::kit::kRootItem)
            view.setDropItemDropChildIndex(platform::kit::kRootItem, -1);  // onto the top
        return platform::kit::kDragOperationMove;
    }
    bool outlineViewAcceptDropItemChildIndex(platform::kit::OutlineView&,
                                             const platform::kit::DraggingInfo& info,
                                             platform::kit::OutlineItem item, int index) override {
        const auto ids = info.draggingPasteboard().items(kRowsType);
        if (!ids)
            return false;
        // Only notes the target and the ids; the tree itself is not rearranged. A pasteboard
        // without the type leaves both records as they were.
        dropped = {item, index};
        droppedItems = *ids;
        return true;
    }

    // Children keep the order in which they are added. A plain item gets no entry in folders at
    // all, because lookups there test for presence. Ids must be unique: a repeated one would
    // replace the name but be listed twice.
    void add(platform::kit::OutlineItem parent, platform::kit::OutlineItem item,
             const QString& name, bool folder) {
        children[parent].push_back(item);
        names[item] = name;
        if (folder)
            folders[item] = true;
    }

    std::map<platform::kit::OutlineItem, std::vector<platform::kit::OutlineItem>> children;
    std::map<platform::kit::OutlineItem, QString> names;
    std::map<platform::kit::OutlineItem, bool> folders;
    int childAsks = 0;  // how often a child was asked for
    // As with folders, presence alone counts: an entry set to false still locks the item.
    std::map<platform::kit::OutlineItem, bool> locked;  // items whose names may not change
    // Stays at 99, 99 until a drop is proposed, which differs from the root's id 0; dropped works
    // the same way for accepted drops.
    std::pair<platform::kit::OutlineItem, int> proposed{99, 99};
    std::pair<platform::kit::OutlineItem, int> dropped{99, 99};
    QVariantList droppedItems;
};

}  // namespace testsupport
