// Rows dragged within a table and let go at each pixel line of a row, grid line included:
// they land where the drop indicator drawn under the pointer showed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>

#include <algorithm>

#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/Platform/Kit/Widgets/TestSources.h"

namespace {

using namespace platform::kit;
using testsupport::kRowsType;
using testsupport::Row;
using testsupport::RowsSource;

const QStringList kTitles{"a", "b", "c", "d", "e"};

// Moves its own rows as the track lists do: a drop on a row goes in above it.
struct MovingSource : RowsSource {
    MovingSource() : RowsSource({}) { Reset(); }
    void Reset() {
        rows.clear();
        for (const QString& title : kTitles)
            rows.push_back(Row{title});
    }
    unsigned tableViewValidateDropProposedRowProposedDropOperation(TableView& view,
                                                                   const DraggingInfo&, int row,
                                                                   DropOperation) override {
        if (wholeTable)
            view.setDropRowDropOperation(-1, DropOperation::On);
        else
            view.setDropRowDropOperation(row, DropOperation::Above);
        return kDragOperationMove;
    }
    bool tableViewAcceptDropRowDropOperation(TableView& view, const DraggingInfo& info, int row,
                                             DropOperation) override {
        const QVariantList moved =
            info.draggingPasteboard().items(kRowsType).value_or(QVariantList());
        std::vector<Row> kept;
        const int target = row < 0 ? static_cast<int>(rows.size()) : row;
        int at = target;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!moved.contains(rows[i].title))
                kept.push_back(rows[i]);
            else if (static_cast<int>(i) < target)
                --at;
        }
        for (qsizetype i = moved.size(); i-- > 0;)
            kept.insert(kept.begin() + at, Row{moved[i].toString()});
        rows = kept;
        view.reloadData();
        return true;
    }
    QStringList Titles() const {
        QStringList titles;
        for (const Row& row : rows)
            titles << row.title;
        return titles;
    }
    bool wholeTable = false;
};

class TableDropLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        table.addTableColumn({QStringLiteral("Title"), QStringLiteral("Title")});
        table.registerForDraggedTypes({kRowsType});
        table.setDataSource(&source);
        table.resize(300, 400);
        table.show();
    }
    // What a person sees and gets: the drag of row `from` entering and moving to line `y` of
    // the viewport, the target and indicator shown there, then the release at that line.
    struct Shown {
        DropTarget target;
        QRect indicator;
        bool dropped = false;
    };
    Shown DragRowTo(int from, int y) {
        const std::unique_ptr<QMimeData> data(
            table.adapter()->mimeData({table.adapter()->index(from, 0)}));
        const QPoint at(table.viewport()->width() / 2, y);
        QWidget* viewport = table.viewport();
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        Shown shown{table.dropTarget(), table.dropIndicatorRect()};
        QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        shown.dropped = drop.isAccepted();
        return shown;
    }
    // The order a move of `title` above `row` gives.
    static QStringList MovedAbove(const QString& title, int row) {
        QStringList order = kTitles;
        const int from = static_cast<int>(order.indexOf(title));
        order.insert(row, title);
        order.removeAt(from < row ? from : from + 1);
        return order;
    }
    int Top(int row) const { return table.rowViewportPosition(row); }

    MovingSource source;
    TableView table;
};

TEST_F(TableDropLineTest, EveryLineOfARowLandsWhereTheLineShowed) {
    const int count = static_cast<int>(kTitles.size());
    for (const int from : {0, 4}) {
        for (const int row : {0, 2, 4}) {
            for (int y = Top(row); y < Top(row) + table.rowHeight(row); ++y) {
                SCOPED_TRACE("row " + std::to_string(from) + " to line " + std::to_string(y) +
                             " of row " + std::to_string(row));
                source.Reset();
                const Shown shown = DragRowTo(from, y);
                ASSERT_EQ(shown.target.operation, DropOperation::Above);
                ASSERT_GE(shown.target.row, 0);
                ASSERT_LE(shown.target.row, count);
                // The line is drawn across the table at the top of the row it goes above, or
                // under the last row.
                EXPECT_EQ(shown.indicator.height(), 0);
                EXPECT_EQ(shown.indicator.width(), table.viewport()->width());
                EXPECT_EQ(shown.indicator.top(),
                          shown.target.row < count
                              ? Top(shown.target.row)
                              : Top(count - 1) + table.rowHeight(count - 1) - 1);
                EXPECT_TRUE(shown.dropped);
                EXPECT_EQ(source.Titles(), MovedAbove(kTitles[from], shown.target.row));
                // Between the rows where a person aims: the first line above this row, the
                // last (the grid line) above the next; never at the end for a row inside.
                if (y == Top(row))
                    EXPECT_EQ(shown.target.row, row);
                if (y == Top(row) + table.rowHeight(row) - 1)
                    EXPECT_EQ(shown.target.row, row + 1);
            }
        }
    }
}

TEST_F(TableDropLineTest, BelowTheLastRowTheLineIsUnderItAndTheRowGoesLast) {
    const int below = Top(4) + table.rowHeight(4) + 5;
    const Shown shown = DragRowTo(1, below);
    EXPECT_EQ(shown.target, (DropTarget{5, DropOperation::Above}));
    EXPECT_EQ(shown.indicator.top(), Top(4) + table.rowHeight(4) - 1);
    EXPECT_EQ(source.Titles(), (QStringList{"a", "c", "d", "e", "b"}));
}

TEST_F(TableDropLineTest, ADropRetargetedOnTheWholeTableFramesIt) {
    source.wholeTable = true;
    const Shown shown = DragRowTo(0, Top(2));
    EXPECT_EQ(shown.target, (DropTarget{-1, DropOperation::On}));
    EXPECT_EQ(shown.indicator, table.viewport()->rect().adjusted(0, 0, -1, -1));
    EXPECT_EQ(source.Titles(), (QStringList{"b", "c", "d", "e", "a"}));
}

// The proposal under the pointer, before any data source retargets it: the edges of a row
// go between rows, its middle onto it.
TEST_F(TableDropLineTest, TheProposalFollowsTheRowsEdgesAndItsGridLine) {
    const int top = Top(1);
    const int height = table.rowHeight(1);
    const QPoint x(10, 0);
    EXPECT_EQ(table.proposedDropTargetAt(x + QPoint(0, top)),
              (DropTarget{1, DropOperation::Above}));
    EXPECT_EQ(table.proposedDropTargetAt(x + QPoint(0, top + height / 2)),
              (DropTarget{1, DropOperation::On}));
    EXPECT_EQ(table.proposedDropTargetAt(x + QPoint(0, top + height - 1)),
              (DropTarget{2, DropOperation::Above}));
    EXPECT_EQ(table.proposedDropTargetAt(x + QPoint(0, Top(4) + 3 * height)),
              (DropTarget{5, DropOperation::Above}));
}

}  // namespace
