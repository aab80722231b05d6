#pragma once
// Rectangles of a view that report the mouse entering and leaving them, each with the user
// data it was added with.

#include <QObject>
#include <QRect>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <map>

namespace platform::kit {

class TrackingArea : public QObject {
  public:
    using Callback = std::function<void(const QVariant& userData, bool entered)>;

    TrackingArea(QWidget* view, Callback callback);

    // A tag for removeTrackingRect().
    int addTrackingRect(const QRect& rect, const QVariant& userData);
    void removeTrackingRect(int tag);
    // The view's mouse moved to `point` (or left it, when `inside` is false).
    void mouseMovedTo(const QPoint& point, bool inside = true);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Area {
        QRect rect;
        QVariant userData;
        bool inside = false;
    };
    Callback callback_;
    std::map<int, Area> areas_;
    int nextTag_ = 1;
};

}  // namespace platform::kit
