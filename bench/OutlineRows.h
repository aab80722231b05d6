#pragma once
// What the benchmarks of a project window's outline share: a route's figure as they print it,
// and a person's clicks on the outline's rows and on the window's buttons.

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QPushButton>

#include <cstdio>
#include <string>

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

inline void print(const Figure& figure, int routeWidth) {
    std::printf("%-*s %10.1f %6s %6s\n", routeWidth, figure.route.c_str(), figure.longest,
                figure.longest <= kTurnBudget ? "within" : "OVER",
                figure.right ? "right" : "WRONG");
    std::fflush(stdout);
}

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
    void button(const char* name) const {
        if (auto* pressed = window_->findChild<QPushButton*>(QString::fromLatin1(name)))
            pressed->click();
    }

  protected:
    QWidget* window_;
    platform::kit::OutlineView* outline_;
};

}  // namespace bench
