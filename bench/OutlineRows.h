#pragma once
// What the benchmarks of a project window's outline share: a route's figure as they print it,
// and a person's clicks on the outline's rows and on the window's buttons.

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QPushButton>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "Engine/FileTree/FileTreeHandles.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "bench/ViewEvents.h"

namespace bench {

// The budget of one turn of the main thread, in ms.
inline constexpr double kTurnBudget = 100;

struct Figure {
    std::string route;
    double longest;  // ms
    bool right;
    bool fine() const { return longest <= kTurnBudget && right; }
};

// What a route's turns go on for while it answers true: a type-ahead or an adding under way.
inline std::function<bool()> underWay = [] { return false; };

// The longest turn of the main thread `step` caused, the turns while something is under way
// included.
inline double longestTurn(const std::function<void()>& step) {
    return longest(step, underWay);
}

// A run's figures, printed as they come under a header: whether each was within the budget
// and right.
class FigureTable {
  public:
    FigureTable(const char* what, int routeWidth) : width_(routeWidth) {
        std::printf("%s (ms: the longest turn of the main thread each route caused)\n", what);
        std::printf("%-*s %10s %6s %6s\n", width_, "route", "longest", "budget", "result");
    }
    void note(const Figure& figure) {
        std::printf("%-*s %10.1f %6s %6s\n", width_, figure.route.c_str(), figure.longest,
                    figure.longest <= kTurnBudget ? "within" : "OVER",
                    figure.right ? "right" : "WRONG");
        std::fflush(stdout);
        fine_ &= figure.fine();
    }
    // A check past the routes' own.
    void check(bool held) { fine_ &= held; }
    int exitCode() const { return fine_ ? 0 : 2; }

  private:
    int width_;
    bool fine_ = true;
};

// The routes named on a bench's command line, every one when none is; "list" asks for their
// names.
class ChosenRoutes {
  public:
    ChosenRoutes(int argc, char** argv) : chosen_(argv + std::min(argc, 1), argv + argc) {}
    bool listing() const { return chosen_.count("list") != 0; }
    bool runs(const std::string& name) const {
        return chosen_.empty() || chosen_.count(name) != 0;
    }

  private:
    std::set<std::string> chosen_;
};

// The window's outline named `name`, by its visible rows.
class OutlineRows {
  public:
    OutlineRows(QWidget* window, const QString& name)
        : window_(window),
          outline_(window->findChild<platform::kit::OutlineView*>(name)) {}

    platform::kit::OutlineView& outline() const { return *outline_; }
    QModelIndex indexAt(int row) const { return outline_->indexAtVisibleRow(row); }
    int selectedCount() const {
        return static_cast<int>(outline_->selectionModel()->selectedRows().size());
    }
    QPoint middleOf(int row) const { return outline_->visualRect(indexAt(row)).center(); }
    // Scrolls `row` into view, as a person does before clicking it: after the view's own
    // scroll to the row clicked last, which waits for a double-click to be ruled out.
    void show(int row) const {
        settleAfterClick();
        outline_->scrollTo(indexAt(row));
        QCoreApplication::processEvents();
    }
    void click(int row, Qt::KeyboardModifiers modifiers = {}) const {
        bench::click(outline_->viewport(), middleOf(row), modifiers);
    }
    // A key as a keyboard sends it: its code and its text.
    void press(int key, const QString& text = {}) const { bench::key(outline_, key, {}, text); }
    // A key typed, with its code where the outline knows it ("-", "+" and "*" open and close
    // items outside a search); `first` starts a new search, the others extend it.
    void typeKey(QChar c, bool first) const {
        QApplication::setKeyboardInputInterval(first ? 0 : 1000000);
        const int code = c == u'-'   ? Qt::Key_Minus
                         : c == u'+' ? Qt::Key_Plus
                         : c == u'*' ? Qt::Key_Asterisk
                                     : 0;
        press(code, QString(c));
    }
    void button(const char* name) const {
        if (auto* pressed = window_->findChild<QPushButton*>(QString::fromLatin1(name)))
            pressed->click();
    }

  protected:
    QWidget* window_;
    platform::kit::OutlineView* outline_;
};

// The rows of a project window's layout outline, over its model's tree.
template <class Model>
class LayoutRows : public OutlineRows {
  public:
    explicit LayoutRows(QWidget* window)
        : OutlineRows(window, QStringLiteral("dataLayoutView")),
          model_(outline_ != nullptr ? dynamic_cast<Model*>(outline_->dataSource()) : nullptr) {}
    bool ready() const { return outline_ != nullptr && model_ != nullptr; }
    Model& model() const { return *model_; }
    FS_Tree* tree() const { return model_->treeData(); }
    FS_Node* root() const { return GetRootTreeNode(tree()); }
    FS_Node* child(FS_Node* folder, const QByteArray& title) const {
        for (uint32_t i = 0; i < GetNumberOfChildren(folder); ++i) {
            if (title == GetTitleNode(GetChildNodeAtIndex(folder, i)))
                return GetChildNodeAtIndex(folder, i);
        }
        return nullptr;
    }
    uint32_t childrenOf(FS_Node* folder) const {
        return folder != nullptr ? GetNumberOfChildren(folder) : 0;
    }
    static platform::kit::OutlineItem ItemOf(FS_Node* node) {
        return reinterpret_cast<platform::kit::OutlineItem>(node);
    }
    int rowOf(FS_Node* node) const { return outline_->rowForItem(ItemOf(node)); }

  protected:
    Model* model_;
};

// Every folder below the disc opened with "*" on the disc's row, `folder` closed before:
// right when the rows are those shown with it open.
template <class Rows>
Figure ExpandAll(const Rows& b, FS_Node* folder) {
    b.outline().expandItem(Rows::ItemOf(folder));
    const int rows = b.outline().numberOfRows();
    b.outline().collapseItem(Rows::ItemOf(folder));
    b.show(0);
    b.outline().setCurrentIndex(b.indexAt(0));
    QApplication::setKeyboardInputInterval(0);  // no search under way
    const double longest = longestTurn([&] { b.press(Qt::Key_Asterisk, QStringLiteral("*")); });
    return {"Expand All (\"*\") from the disc", longest,
            b.outline().isItemExpanded(Rows::ItemOf(folder)) && b.outline().numberOfRows() == rows};
}

// Names holding "-", "+" and "*" typed from the disc's row, none of them there: each key
// reads every row, and none opens or closes an item.
template <class Rows>
Figure TypeSigns(const Rows& b) {
    const int rows = b.outline().numberOfRows();
    double longest = 0;
    for (const QString& typed :
         {QStringLiteral("z-"), QStringLiteral("z+"), QStringLiteral("z*")}) {
        b.outline().setCurrentIndex(b.indexAt(0));
        for (qsizetype at = 0; at < typed.size(); ++at)
            longest = std::max(longest, longestTurn([&] { b.typeKey(typed.at(at), at == 0); }));
    }
    return {"type-ahead of names with \"-\", \"+\", \"*\"", longest,
            b.outline().numberOfRows() == rows && b.indexAt(0) == b.outline().currentIndex()};
}

}  // namespace bench
