// An outline's open folder of a million items: how long opening it, and reloading the outline
// with it open, hold the window, against Qt's own tree view over the plainest model of the
// same rows (which lays out every row of an open folder; the outline lays out the rows it
// draws). Printed for the first opening (its memory new to the program) and as the median of
// five rounds, with the ratio. Run it in the release build, offscreen:
//
//   QT_QPA_PLATFORM=offscreen outline_bench [items]     (1,000,000 by default)

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "Platform/Kit/Widgets/Tables/OutlineView.h"

namespace {

using namespace platform::kit;

// A disc (item 1) holding `files` files (items 2, 3, ...).
class FolderSource : public OutlineDataSource {
  public:
    explicit FolderSource(int files) : files_(files) {}
    int outlineViewNumberOfChildrenOfItem(OutlineView&, OutlineItem item) override {
        return item == kRootItem ? 1 : item == 1 ? files_ : 0;
    }
    OutlineItem outlineViewChildOfItem(OutlineView&, int index, OutlineItem item) override {
        return item == kRootItem ? 1 : 2 + static_cast<OutlineItem>(index);
    }
    bool outlineViewIsItemExpandable(OutlineView&, OutlineItem item) override { return item <= 1; }
    QVariant outlineViewObjectValueForTableColumnByItem(OutlineView&, const QString&,
                                                        OutlineItem item) override {
        return QString::number(item);
    }

  private:
    int files_;
};

// The same rows for Qt's view: a row's internal id is its parent's row plus one.
class FolderModel : public QAbstractItemModel {
  public:
    explicit FolderModel(int files) : files_(files) {}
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
        return parent.internalId() == 0 ? files_ : 0;
    }
    int columnCount(const QModelIndex&) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole ? QVariant(QString::number(index.row())) : QVariant();
    }
    void reload() {
        beginResetModel();
        endResetModel();
    }

  private:
    int files_;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds of `step`, drawn.
double Timed(const std::function<void()>& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    QApplication::processEvents();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

struct Figures {
    double firstOpen;
    double open;
    double reload;
};

// Five rounds of: open the folder, reload with it open, close it.
Figures Measure(QAbstractItemView& view, const std::function<void()>& open,
                const std::function<void()>& reload, const std::function<void()>& close) {
    view.resize(600, 400);
    view.show();
    QApplication::processEvents();
    std::vector<double> opens;
    std::vector<double> reloads;
    for (int round = 0; round < 5; ++round) {
        opens.push_back(Timed(open));
        reloads.push_back(Timed(reload));
        Timed(close);
    }
    return {opens.front(), Median(opens), Median(reloads)};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 1000000;

    FolderSource source(files);
    OutlineView outline;
    outline.addTableColumn({QStringLiteral("Name"), QStringLiteral("Name")});
    outline.setDataSource(&source);
    const Figures ours = Measure(
        outline, [&] { outline.expandItem(1); }, [&] { outline.reloadData(); },
        [&] { outline.collapseItem(1); });

    FolderModel model(files);
    QTreeView tree;
    tree.setUniformRowHeights(true);
    tree.setModel(&model);
    const QModelIndex disc = model.index(0, 0, {});
    const Figures qts = Measure(
        tree, [&] { tree.expand(disc); },
        [&] {
            model.reload();
            tree.expand(model.index(0, 0, {}));
        },
        [&] { tree.collapse(model.index(0, 0, {})); });

    std::printf("a folder of %d items (ms; median of 5 rounds but the first opening)\n", files);
    std::printf("%-12s %10s %10s %8s\n", "step", "outline", "Qt tree", "ratio");
    const auto row = [](const char* step, double outline, double tree) {
        std::printf("%-12s %10.1f %10.1f %8.2f\n", step, outline, tree, outline / tree);
    };
    row("first open", ours.firstOpen, qts.firstOpen);
    row("open", ours.open, qts.open);
    row("reload", ours.reload, qts.reload);
    return 0;
}
