#include "Platform/Kit/Widgets/Keyboard/FocusOrder.h"

#include <QRect>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform::kit {
namespace {

bool IsTabStop(const QWidget* widget, const QWidget* window) {
    // A widget that hands its focus to another is reached through that one.
    return widget->window() == window && (widget->focusPolicy() & Qt::TabFocus) != 0 &&
           widget->focusProxy() == nullptr && widget->isVisibleTo(window);
}

struct Stop {
    QWidget* widget;
    QRect place;  // in the window's coordinates
};

using Stops = std::vector<Stop>;

// Gathers the row that `first` (the highest of the rest) starts right after it and answers
// its end: every widget that starts in the upper half of `first`, and every widget whose
// middle lies within the row as it has grown, so that the buttons beside a tall list share
// its row.
Stops::iterator RowEnd(Stops::iterator first, Stops::iterator last) {
    const int firstMiddle = first->place.center().y();
    int bottom = first->place.bottom();
    auto end = first + 1;
    for (bool grew = true; grew;) {
        const auto joined = std::stable_partition(end, last, [&](const Stop& s) {
            return s.place.top() <= firstMiddle || s.place.center().y() <= bottom;
        });
        grew = joined != end;
        for (auto it = end; it != joined; ++it)
            bottom = std::max(bottom, it->place.bottom());
        end = joined;
    }
    return end;
}

}  // namespace

QList<QWidget*> tabStopsInReadingOrder(QWidget* window) {
    Stops stops;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (IsTabStop(widget, window))
            stops.push_back({widget, QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())});
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.place.top() < b.place.top(); });
    QList<QWidget*> ordered;
    for (auto row = stops.begin(); row != stops.end();) {
        const auto end = RowEnd(row, stops.end());
        std::stable_sort(row, end, [](const Stop& a, const Stop& b) {
            return std::pair(a.place.left(), a.place.top()) <
                   std::pair(b.place.left(), b.place.top());
        });
        for (auto it = row; it != end; ++it)
            ordered << it->widget;
        row = end;
    }
    return ordered;
}

void orderTabsByLayout(QWidget* window) {
    const QList<QWidget*> ordered = tabStopsInReadingOrder(window);
    for (qsizetype i = 1; i < ordered.size(); ++i)
        QWidget::setTabOrder(ordered[i - 1], ordered[i]);
}

}  // namespace platform::kit
