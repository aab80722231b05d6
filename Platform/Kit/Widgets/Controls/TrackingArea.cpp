/*
 * Turns a widget's mouse events into entered and left callbacks for rectangles inside it. The
 * event filter passes each position to mouseMovedTo(), which compares it with the inside flag kept
 * for each area and reports only the changes.
 */
#include "Platform/Kit/Widgets/Controls/TrackingArea.h"

#include <QEnterEvent>
#include <QMouseEvent>

#include <vector>

namespace platform::kit {

TrackingArea::TrackingArea(QWidget* view, Callback callback)
    : QObject(view), callback_(std::move(callback)) {
    // Without tracking, moves arrive only while a button is held.
    view->setMouseTracking(true);
    view->installEventFilter(this);
}

int TrackingArea::addTrackingRect(const QRect& rect, const QVariant& userData) {
    // Starts as outside, so an area added under the pointer reports its entry at the next move.
    areas_[nextTag_] = Area{rect, userData, false};
    return nextTag_++;
}

void TrackingArea::removeTrackingRect(int tag) {
    areas_.erase(tag);
}

void TrackingArea::mouseMovedTo(const QPoint& point, bool inside) {
    // Callbacks may add or remove areas, so the changes are gathered first.
    std::vector<std::pair<QVariant, bool>> changes;
    for (auto& [tag, area] : areas_) {
        const bool now = inside && area.rect.contains(point);
        if (now != area.inside) {
            // Stored before the callbacks run, so a nested call does not report the same change
            // twice.
            area.inside = now;
            changes.emplace_back(area.userData, now);
        }
    }
    for (const auto& [userData, entered] : changes)
        callback_(userData, entered);
}

bool TrackingArea::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseMove:
            mouseMovedTo(static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::Enter:
            mouseMovedTo(static_cast<QEnterEvent*>(event)->position().toPoint());
            break;
        case QEvent::Leave:
            // The point is not used here: `inside` being false makes each entered area report that
            // it was left.
            mouseMovedTo(QPoint(), false);
            break;
        default:
            break;
    }
    return false;
}

}  // namespace platform::kit
