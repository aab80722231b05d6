/*
 * Keeps a frameless tool window beside its owner and has it follow the owner's moves, resizes,
 * title, hiding and showing. open() and close() change the state between a will and a did
 * notification, and do nothing when the state is already the wanted one. Place() works out the
 * geometry from the owner's frame, and the event filter calls it again while the drawer is open.
 * The owner is also the Qt parent, so it must outlive the drawer.
 */
#include "Platform/Kit/Widgets/Controls/Drawer.h"

#include <QEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "Platform/Kit/Core/Notifications/NotificationCenter.h"

namespace platform::kit {

Drawer::Drawer(QWidget* window, Edge edge)
    : QFrame(window, Qt::Tool | Qt::FramelessWindowHint), window_(window), edge_(edge) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    setAutoFillBackground(true);
    // A drawer has no title bar; screen readers name it after the window it belongs to.
    setWindowTitle(window_->windowTitle());
    window_->installEventFilter(this);
}

void Drawer::setEdge(Edge edge) {
    edge_ = edge;
    Place();
}

void Drawer::setContentView(QWidget* content) {
    // The former content only leaves the layout; it is not deleted here. The QPointer is null if
    // that widget has already gone.
    if (content_ != nullptr)
        layout()->removeWidget(content_);
    content_ = content;
    layout()->addWidget(content);
}

void Drawer::open() {
    if (state_ == State::Open)
        return;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Posted while state() still says Closed; the did notification follows once the drawer is
    // placed and shown.
    center.post(kDrawerWillOpenNotification, this);
    state_ = State::Open;
    // Placed before showing, since the filter ignores the owner's moves while the drawer is closed
    // and the old position may be stale.
    Place();
    show();
    center.post(kDrawerDidOpenNotification, this);
}

void Drawer::close() {
    if (state_ == State::Closed)
        return;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(kDrawerWillCloseNotification, this);
    state_ = State::Closed;
    hide();
    center.post(kDrawerDidCloseNotification, this);
}

void Drawer::toggle() {
    if (state_ == State::Open)
        close();
    else
        open();
}

namespace {

Drawer::Edge Opposite(Drawer::Edge edge) {
    switch (edge) {
        case Drawer::Edge::Left:
            return Drawer::Edge::Right;
        case Drawer::Edge::Right:
            return Drawer::Edge::Left;
        case Drawer::Edge::Top:
            return Drawer::Edge::Bottom;
        case Drawer::Edge::Bottom:
            return Drawer::Edge::Top;
    }
    return edge;
}

// Gives the rectangle that touches `frame` from outside on `edge`: the drawer's own thickness
// across the edge, the frame's length along it.
QRect Beside(const QRect& frame, QSize size, Drawer::Edge edge) {
    switch (edge) {
        case Drawer::Edge::Left:
            return {frame.x() - size.width(), frame.y(), size.width(), frame.height()};
        case Drawer::Edge::Right:
            // QRect::right() is the last column inside, x + width - 1. A frame at x 100, 400 wide,
            // has right() 499, so the drawer starts at 500.
            return {frame.right() + 1, frame.y(), size.width(), frame.height()};
        case Drawer::Edge::Top:
            return {frame.x(), frame.y() - size.height(), frame.width(), size.height()};
        case Drawer::Edge::Bottom:
            return {frame.x(), frame.bottom() + 1, frame.width(), size.height()};
    }
    return {};
}

}  // namespace

// Beside the window's frame on its edge, as long as that edge; on the opposite edge when only
// that one keeps the drawer on the screen.
void Drawer::Place() {
    adjustSize();
    const QRect frame = window_->frameGeometry();
    const QSize size = sizeHint();
    QRect placed = Beside(frame, size, edge_);
    if (const QScreen* screen = window_->screen()) {
        const QRect visible = screen->availableGeometry();
        const QRect other = Beside(frame, size, Opposite(edge_));
        // With a screen starting at 0, a frame at x 100 and a drawer 200 wide, Left would begin at
        // -100, so Right is used if it fits. When neither side fits, the asked edge stays. edge_
        // is not changed, so the next placing tries it first again.
        if (!visible.contains(placed) && visible.contains(other))
            placed = other;
    }
    setGeometry(placed);
}

bool Drawer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::WindowTitleChange)
        setWindowTitle(window_->windowTitle());
    if (watched == window_ && state_ == State::Open) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            Place();
        else if (event->type() == QEvent::Hide)
            hide();
        else if (event->type() == QEvent::Show)
            show();
    }
    // The filter only watches; the window still handles its own events.
    return false;
}

}  // namespace platform::kit
