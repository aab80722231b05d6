// An outline's open folder of a million items against Qt's own tree view over the plainest
// model of the same rows, a peer measured in the same run: how long each route a person takes
// through it holds the window, as the longest turn of the main thread it caused, with the
// ratio. Qt's view lays out every row of an open folder; the outline lays out the rows it
// draws and holds a selection as its runs of siblings. The outline's figures are checked
// against the budget of 100 ms; every route's result is checked on both. Run it in the
// release build, offscreen:
//
//   QT_QPA_PLATFORM=offscreen outline_bench [files]     (1,048,574: 1,048,575 rows with the disc)

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "Platform/Kit/Widgets/Application/PauseWatch.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "bench/ViewEvents.h"

namespace {

using namespace platform::kit;

constexpr double kBudget = 100;
constexpr OutlineItem kDisc = 1;

// The folder's files in their order, by id from 2 up; a renamed file sorts first.
struct Files {
    explicit Files(int count) : ids(static_cast<size_t>(count)) {
        std::iota(ids.begin(), ids.end(), OutlineItem{2});
    }
    QString NameOf(OutlineItem id) const {
        const auto renamed = names.find(id);
        return renamed != names.end() ? renamed->second
                                      : QStringLiteral("f%1").arg(static_cast<qulonglong>(id - 2),
                                                                  7, 10, QLatin1Char('0'));
    }
    int IndexOf(OutlineItem id) const {
        return static_cast<int>(std::find(ids.begin(), ids.end(), id) - ids.begin());
    }
    void RenameToTop(int index, const QString& name) {
        const OutlineItem id = ids[static_cast<size_t>(index)];
        names[id] = name;
        ids.erase(ids.begin() + index);
        ids.insert(ids.begin(), id);
    }
    void Add(const QString& name) {
        ids.push_back(next);
        names[next++] = name;
    }
    std::vector<OutlineItem> ids;
    std::unordered_map<OutlineItem, QString> names;
    OutlineItem next = 0x40000000;
};

// The outline's data source: the disc (item 1) holding the files, renamed in place as the
// data layout renames, the view told of the row that moved.
class FolderSource : public OutlineDataSource {
  public:
    explicit FolderSource(int files) : files(files) {}
    int outlineViewNumberOfChildrenOfItem(OutlineView&, OutlineItem item) override {
        return item == kRootItem ? 1 : item == kDisc ? static_cast<int>(files.ids.size()) : 0;
    }
    OutlineItem outlineViewChildOfItem(OutlineView&, int index, OutlineItem item) override {
        return item == kRootItem ? kDisc : files.ids[static_cast<size_t>(index)];
    }
    bool outlineViewIsItemExpandable(OutlineView&, OutlineItem item) override {
        return item <= kDisc;
    }
    QVariant outlineViewObjectValueForTableColumnByItem(OutlineView&, const QString&,
                                                        OutlineItem item) override {
        return item == kDisc ? QStringLiteral("Disc") : files.NameOf(item);
    }
    void outlineViewSetObjectValueForTableColumnByItem(OutlineView& view, const QVariant& value,
                                                       const QString&, OutlineItem item) override {
        files.RenameToTop(files.IndexOf(item), value.toString());
        view.reloadItem(item);
    }
    Files files;
};

// The same rows for Qt's view: a row's internal id is its parent's row plus one. A rename
// moves its row as a sorted model does.
class FolderModel : public QAbstractItemModel {
  public:
    explicit FolderModel(int files) : files(files) {}
    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        return hasIndex(row, column, parent) ? createIndex(row, column, parent.isValid() ? 1 : 0)
                                             : QModelIndex();
    }
    QModelIndex parent(const QModelIndex& child) const override {
        return child.internalId() == 0 ? QModelIndex() : createIndex(0, 0, quintptr{0});
    }
    int rowCount(const QModelIndex& parent) const override {
        if (!parent.isValid())
            return 1;
        return parent.internalId() == 0 ? static_cast<int>(files.ids.size()) : 0;
    }
    int columnCount(const QModelIndex&) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        return index.internalId() == 0 ? QStringLiteral("Disc")
                                       : files.NameOf(files.ids[static_cast<size_t>(index.row())]);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return QAbstractItemModel::flags(index) | Qt::ItemIsEditable;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int) override {
        const QModelIndex disc = this->index(0, 0, {});
        if (index.row() > 0 && beginMoveRows(disc, index.row(), index.row(), disc, 0)) {
            files.RenameToTop(index.row(), value.toString());
            endMoveRows();
        }
        emit dataChanged(this->index(0, 0, disc), this->index(0, 0, disc));
        return true;
    }
    void RemoveFiles() {
        beginRemoveRows(index(0, 0, {}), 0, rowCount(index(0, 0, {})) - 1);
        files.ids.clear();
        endRemoveRows();
    }
    void AddFile(const QString& name) {
        const int at = rowCount(index(0, 0, {}));
        beginInsertRows(index(0, 0, {}), at, at);
        files.Add(name);
        endInsertRows();
    }
    void Reload() {
        beginResetModel();
        endResetModel();
    }
    Files files;
};

// A view under test and what differs between the two.
struct Subject {
    QAbstractItemView& view;
    std::function<void()> open;
    std::function<void()> close;
    std::function<void()> reload;
    std::function<QModelIndex(int)> at;  // the first cell of a visible row
    std::function<int(const QModelIndex&)> rowOf;
    std::function<void()> removeFiles;  // as Delete does after the rows were chosen
    std::function<void()> addFolder;    // as New Folder does
    std::function<bool()> busy = [] { return false; };

    int CurrentRow() const { return rowOf(view.currentIndex()); }
    // Counted from the ranges: Qt's list of selected rows would take longer than the routes.
    int Selected() const {
        int count = 0;
        for (const SelectionGuard::Run& run :
             SelectionGuard::runsOf(view.selectionModel()->selection()))
            count += run.count();
        return count;
    }
    // Scrolls `row` into view, as a person does before clicking it.
    void Show(int row) const {
        bench::settleAfterClick();
        view.scrollTo(at(row));
        QCoreApplication::processEvents();
    }
    void Click(int row, Qt::KeyboardModifiers modifiers = {}) const {
        bench::click(view.viewport(), view.visualRect(at(row)).center(), modifiers);
    }
    double Longest(const std::function<void()>& step) const { return bench::longest(step, busy); }
    double Key(int key, Qt::KeyboardModifiers modifiers = {}) const {
        return Longest([&] { bench::key(&view, key, modifiers); });
    }
};

struct Figure {
    double longest;
    bool right;
};

struct Route {
    const char* name;
    std::function<Figure(Subject&, int rows)> run;
};

Figure Open(Subject& s, int rows) {
    s.close();
    QCoreApplication::processEvents();
    const double longest = s.Longest(s.open);
    return {longest, s.rowOf(s.at(rows - 1)) == rows - 1};
}

Figure Close(Subject& s, int) {
    const double longest = s.Longest(s.close);
    const bool closed = !s.at(1).isValid();
    s.open();
    return {longest, closed};
}

Figure Reload(Subject& s, int rows) {
    const double longest = s.Longest(s.reload);
    return {longest, s.at(rows - 1).isValid()};
}

// A screen reader asked for every row's cell, then the rows are reset as a window's closing
// resets them: the cells it was given are let go.
Figure WalkedReload(Subject& s, int rows) {
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&s.view);
    QAccessibleTableInterface* table = view != nullptr ? view->tableInterface() : nullptr;
    if (table == nullptr)
        return {0, false};
    int walked = 0;
    for (int row = 0; row < table->rowCount(); ++row)
        walked += table->cellAt(row, 0) != nullptr ? 1 : 0;
    const double longest = s.Longest(s.reload);
    return {longest, walked == rows && s.at(rows - 1).isValid()};
}

Figure Keys(Subject& s, int rows) {
    s.view.setCurrentIndex(s.at(1));
    double longest = s.Key(Qt::Key_Down);
    const bool down = s.CurrentRow() == 2;
    longest = std::max(longest, s.Key(Qt::Key_PageDown));
    const bool page = s.CurrentRow() > 2;
    longest = std::max(longest, s.Key(Qt::Key_End));
    const bool end = s.CurrentRow() == rows - 1;
    longest = std::max(longest, s.Key(Qt::Key_Home));
    return {longest, down && page && end && s.CurrentRow() == 0};
}

Figure Click(Subject& s, int) {
    s.Show(5);
    const double longest = s.Longest([&] { s.Click(5); });
    return {longest, s.Selected() == 1 && s.CurrentRow() == 5};
}

Figure ShiftClick(Subject& s, int rows) {
    const int far = rows / 2;
    s.Show(far);
    const double longest = s.Longest([&] { s.Click(far, Qt::ShiftModifier); });
    return {longest, s.Selected() == far - 5 + 1};
}

Figure ShiftEnd(Subject& s, int rows) {
    s.Show(2);
    s.Click(2);
    const double longest = s.Key(Qt::Key_End, Qt::ShiftModifier);
    return {longest, s.Selected() == rows - 2};
}

Figure ShiftUp(Subject& s, int rows) {
    const double longest = s.Key(Qt::Key_Up, Qt::ShiftModifier);
    return {longest, s.Selected() == rows - 3};
}

Figure SelectAll(Subject& s, int rows) {
    const double longest = s.Key(Qt::Key_A, Qt::ControlModifier);
    return {longest, s.Selected() == rows};
}

Figure TypePresent(Subject& s, int rows) {
    s.Show(0);
    s.Click(0);
    QApplication::setKeyboardInputInterval(1000000);  // one text, however slowly typed
    const QString near = QStringLiteral("f%1").arg(rows - 100, 7, 10, QLatin1Char('0'));
    double longest = 0;
    for (const QChar c : near)
        longest = std::max(longest, s.Longest([&] { bench::type(&s.view, QString(c)); }));
    return {longest, s.CurrentRow() == rows - 100 + 1};
}

Figure TypeAbsent(Subject& s, int) {
    const int before = s.CurrentRow();
    QApplication::setKeyboardInputInterval(0);  // a new text
    double longest = s.Longest([&] { bench::type(&s.view, QStringLiteral("z")); });
    QApplication::setKeyboardInputInterval(1000000);
    for (const QChar c : QStringLiteral("ebra"))
        longest = std::max(longest, s.Longest([&] { bench::type(&s.view, QString(c)); }));
    return {longest, s.CurrentRow() == before};
}

// A file near the end renamed, as its editor's commit writes it: it sorts first now.
Figure Rename(Subject& s, int rows) {
    const QModelIndex file = s.at(rows - 10);
    const QVariant name = QStringLiteral("a renamed file");
    const double longest = s.Longest([&] { s.view.model()->setData(file, name, Qt::EditRole); });
    return {longest, s.at(1).data() == name && s.at(rows - 1).isValid()};
}

Figure Wheel(Subject& s, int) {
    QScrollBar* bar = s.view.verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    double longest = s.Longest([&] { bench::wheel(s.view.viewport(), 1); });
    longest = std::max(longest, s.Longest([&] { bar->setValue(bar->maximum() - 6); }));
    for (int notch = 0; notch < 3; ++notch)
        longest = std::max(longest, s.Longest([&] { bench::wheel(s.view.viewport(), 1); }));
    return {longest, bar->value() == bar->maximum()};
}

// Every file chosen, then taken out as the window's Delete does.
Figure Delete(Subject& s, int rows) {
    s.view.selectionModel()->select(
        QItemSelection(s.at(1), s.at(rows - 1)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const double longest = s.Longest(s.removeFiles);
    return {longest, !s.at(1).isValid() && s.Selected() == 0};
}

Figure NewFolder(Subject& s, int) {
    const double longest = s.Longest(s.addFolder);
    return {longest, s.at(1).isValid() && !s.at(2).isValid()};
}

const std::vector<Route>& Routes() {
    static const std::vector<Route> routes = {
        {"open the folder", Open},
        {"close the folder", Close},
        {"reload with it open", Reload},
        {"reload after a reader walked each row", WalkedReload},
        {"Down, Page Down, End, Home", Keys},
        {"click", Click},
        {"shift-click half the rows", ShiftClick},
        {"shift+End from the third row", ShiftEnd},
        {"Shift+Up on it", ShiftUp},
        {"Select All", SelectAll},
        {"type-ahead of a name near the end", TypePresent},
        {"type-ahead of an absent name", TypeAbsent},
        {"rename, the row moving to the top", Rename},
        {"wheel, and the thumb to the end", Wheel},
        {"Delete of every file", Delete},
        {"New Folder in the emptied folder", NewFolder},
    };
    return routes;
}

std::vector<Figure> Measure(Subject& subject, int rows) {
    subject.view.resize(600, 400);
    subject.view.show();
    QCoreApplication::processEvents();
    subject.open();
    QCoreApplication::processEvents();
    std::vector<Figure> figures;
    for (const Route& route : Routes())
        figures.push_back(route.run(subject, rows));
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Freed pages go back between inputs, as the program's application object has them.
    const platform::kit::PauseWatch pauses;
    const int files = argc > 1 ? std::atoi(argv[1]) : 1048574;
    const int rows = files + 1;

    FolderSource source(files);
    OutlineView outline;
    outline.addTableColumn(
        {QStringLiteral("Name"), QStringLiteral("Name"), ColumnKind::Text, true});
    outline.setDataSource(&source);
    Subject ours{outline,
                 [&] { outline.expandItem(kDisc); },
                 [&] { outline.collapseItem(kDisc); },
                 [&] { outline.reloadData(); },
                 [&](int row) { return outline.indexAtVisibleRow(row); },
                 [&](const QModelIndex& index) { return outline.visibleRowOf(index); },
                 [&] {
                     outline.deselectAll();
                     source.files.ids.clear();
                     outline.reloadData();
                 },
                 [&] {
                     source.files.Add(QStringLiteral("untitled folder"));
                     outline.reloadData();
                 },
                 [&] { return outline.isTypeAheadSearching(); }};
    const std::vector<Figure> outlineFigures = Measure(ours, rows);
    outline.hide();

    FolderModel model(files);
    QTreeView tree;
    tree.setUniformRowHeights(true);
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree.setModel(&model);
    const auto disc = [&model] { return model.index(0, 0, {}); };
    const auto rowOf = [&](const QModelIndex& index) {
        if (!index.isValid())
            return -1;
        return index.parent().isValid() ? index.row() + 1 : 0;
    };
    Subject qts{tree,
                [&] { tree.expand(disc()); },
                [&] { tree.collapse(disc()); },
                [&] {
                    model.Reload();
                    tree.expand(disc());
                },
                [&](int row) {
                    if (row == 0)
                        return disc();
                    return tree.isExpanded(disc()) ? model.index(row - 1, 0, disc())
                                                   : QModelIndex();
                },
                rowOf,
                [&] {
                    tree.clearSelection();
                    model.RemoveFiles();
                },
                [&] { model.AddFile(QStringLiteral("untitled folder")); }};
    const std::vector<Figure> treeFigures = Measure(qts, rows);

    std::printf("a folder of %d items, %d rows (ms: the longest turn of the main thread)\n", files,
                rows);
    std::printf("%-36s %9s %9s %7s %7s %6s\n", "route", "outline", "Qt tree", "ratio", "budget",
                "result");
    bool fine = true;
    for (size_t i = 0; i < Routes().size(); ++i) {
        const Figure& a = outlineFigures[i];
        const Figure& b = treeFigures[i];
        const bool right = a.right && b.right;
        std::printf("%-36s %9.1f %9.1f %7.2f %7s %6s\n", Routes()[i].name, a.longest, b.longest,
                    a.longest / std::max(b.longest, 0.01), a.longest <= kBudget ? "within" : "OVER",
                    right ? "right" : (a.right ? "Qt WRONG" : "WRONG"));
        fine &= a.longest <= kBudget && a.right;
    }
    return fine ? 0 : 2;
}
