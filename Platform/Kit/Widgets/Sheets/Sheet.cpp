#include "Platform/Kit/Widgets/Sheets/Sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <deque>
#include <map>

#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Keyboard/FocusOrder.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace platform::kit {
namespace {

// Escape presses the cancel button instead of rejecting the dialog behind the code's back.
class EscapeFilter final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        QAbstractButton* cancel = cancelButtonOf(static_cast<QWidget*>(watched));
        if (cancel == nullptr)
            return false;
        cancel->click();
        return true;
    }
};

// Sheets hang from the top of their window, in the middle; one wider than its window stays on
// the screen.
void PlaceOnWindow(QDialog* panel, const Window* window) {
    const QRect frame = window->geometry();
    int x = frame.x() + (frame.width() - panel->frameGeometry().width()) / 2;
    if (const QScreen* screen = window->screen())
        x = std::max(x, screen->availableGeometry().left());
    panel->move(x, frame.y());
}

// Grows the sheet to what its contents need now, so that a text set while it is up (a longer
// failure message) is never cut; a sheet never shrinks under the user's eyes.
void GrowToContents(QDialog* panel, const Window* window) {
    const QSize before = panel->size();
    const int width = std::max(before.width(), panel->sizeHint().width());
    const int height =
        panel->hasHeightForWidth() ? panel->heightForWidth(width) : panel->sizeHint().height();
    const QSize wanted = QSize(width, height).expandedTo(before);
    if (wanted == before)
        return;
    panel->resize(wanted);
    PlaceOnWindow(panel, window);
}

// Grows the sheet once a change of its contents (a longer text) has been laid out.
class FitFilter final : public QObject {
  public:
    FitFilter(QDialog* panel, Window* window) : QObject(panel), panel_(panel), window_(window) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest && !pending_) {
            pending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    pending_ = false;
                    if (window_ != nullptr && panel_->isVisible())
                        GrowToContents(panel_, window_);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

  private:
    QDialog* panel_;
    QPointer<Window> window_;
    bool pending_ = false;
};

struct Attached {
    QPointer<Window> window;
    // The window as the waiting lines know it: what a panel deleted with its window still
    // names, with nothing read of the window.
    const QObject* windowKey = nullptr;
    Sheet::EndHandler onEnd;
    QMetaObject::Connection finished;
    QMetaObject::Connection destroyed;
    QPointer<EscapeFilter> filter;
    QPointer<FitFilter> fit;
};

std::map<const QDialog*, Attached>& AttachedSheets() {
    static std::map<const QDialog*, Attached> sheets;
    return sheets;
}

// A sheet asked for while its window had one up: shown once the sheets before it ended. A
// scripted alert has no panel, only what shows it.
struct Waiting {
    QPointer<QDialog> panel;
    Sheet::EndHandler onEnd;
    std::function<void()> show;
};

// A window's sheets waiting, in the order asked for; the line goes with the window.
struct Line {
    Window* window;
    std::deque<Waiting> waiting;
};

std::map<const QObject*, Line>& WaitingSheets() {
    static std::map<const QObject*, Line> lines;
    return lines;
}

void Wait(Window* window, Waiting waiting) {
    const QObject* key = window;
    auto [line, added] = WaitingSheets().try_emplace(key, Line{window, {}});
    if (added)
        QObject::connect(window, &QObject::destroyed, [key] { WaitingSheets().erase(key); });
    line->second.waiting.push_back(std::move(waiting));
}

// Takes `panel` out of the line it waits in; false when it waits in none.
bool StopWaiting(const QDialog* panel, Sheet::EndHandler* onEnd) {
    for (auto& [key, line] : WaitingSheets()) {
        auto& waiting = line.waiting;
        const auto it = std::find_if(waiting.begin(), waiting.end(),
                                     [panel](const Waiting& w) { return w.panel == panel; });
        if (it == waiting.end())
            continue;
        *onEnd = std::move(it->onEnd);
        waiting.erase(it);
        return true;
    }
    return false;
}

void ShowNow(QDialog* panel, Window* window, Sheet::EndHandler onEnd);

// Shows what waits while the window is free; a panel deleted meanwhile is passed over. A
// window that is gone has no line left.
void ShowWaiting(const QObject* key) {
    const auto line = WaitingSheets().find(key);
    if (line == WaitingSheets().end())
        return;
    Window* window = line->second.window;
    auto& waiting = line->second.waiting;
    while (!waiting.empty() && window->attachedSheet() == nullptr) {
        Waiting next = std::move(waiting.front());
        waiting.pop_front();
        if (next.show)
            next.show();
        else if (next.panel != nullptr)
            ShowNow(next.panel, window, std::move(next.onEnd));
    }
}

// Once the code that ended a sheet is done: it may follow up with a sheet of its own, which
// comes first, as the same conversation.
void ShowWaitingLater(const QObject* key) {
    if (WaitingSheets().count(key) != 0)
        QTimer::singleShot(0, qApp, [key] { ShowWaiting(key); });
}

void ShowNow(QDialog* panel, Window* window, Sheet::EndHandler onEnd) {
    if (panel->parentWidget() != window)
        panel->setParent(window, panel->windowFlags() | Qt::Dialog);
    panel->setWindowModality(Qt::WindowModal);
    window->setAttachedSheet(panel);
    Attached& attached = AttachedSheets()[panel];
    attached.window = window;
    attached.windowKey = window;
    attached.onEnd = std::move(onEnd);
    attached.filter = new EscapeFilter(panel);
    panel->installEventFilter(attached.filter);
    attached.finished = QObject::connect(panel, &QDialog::finished, panel, [panel](int result) {
        Sheet::end(panel, result == QDialog::Accepted ? 1 : 0);
    });
    attached.destroyed = QObject::connect(panel, &QObject::destroyed, [panel] {
        const auto it = AttachedSheets().find(panel);
        if (it == AttachedSheets().end())
            return;
        const QObject* key = it->second.windowKey;
        AttachedSheets().erase(it);
        ShowWaitingLater(key);
    });
    panel->open();
    panel->adjustSize();
    PlaceOnWindow(panel, window);
    attached.fit = new FitFilter(panel, window);
    panel->installEventFilter(attached.fit);
    orderTabsByLayout(panel);
}

}  // namespace

bool Sheet::begin(QDialog* panel, Window* window, EndHandler onEnd) {
    if (panel == nullptr || window == nullptr || isAttached(panel))
        return false;
    if (window->attachedSheet() != nullptr)
        Wait(window, {panel, std::move(onEnd), {}});
    else
        ShowNow(panel, window, std::move(onEnd));
    return true;
}

void Sheet::whenFree(Window* window, std::function<void()> show) {
    if (window == nullptr || !show)
        return;
    if (window->attachedSheet() != nullptr)
        Wait(window, {nullptr, {}, std::move(show)});
    else
        show();
}

void Sheet::end(QDialog* panel, int returnCode) {
    const auto it = AttachedSheets().find(panel);
    if (it == AttachedSheets().end()) {
        EndHandler onEnd;
        if (StopWaiting(panel, &onEnd) && onEnd)
            onEnd(returnCode);
        return;
    }
    Attached attached = std::move(it->second);
    AttachedSheets().erase(it);
    QObject::disconnect(attached.finished);
    QObject::disconnect(attached.destroyed);
    delete attached.filter;
    delete attached.fit;
    if (attached.window != nullptr && attached.window->attachedSheet() == panel)
        attached.window->setAttachedSheet(nullptr);
    panel->hide();
    if (attached.onEnd)
        attached.onEnd(returnCode);
    ShowWaitingLater(attached.windowKey);
}

QWidget* Sheet::modalOver(const QWidget* widget) {
    if (widget == nullptr)
        return nullptr;
    const QWidget* top = widget->window();
    if (const auto* window = dynamic_cast<const Window*>(top);
        window != nullptr && window->attachedSheet() != nullptr)
        return window->attachedSheet();
    for (QDialog* child : top->findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && child->isModal())
            return child;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != top && modal->windowModality() == Qt::ApplicationModal &&
        !top->isAncestorOf(modal))
        return modal;
    return nullptr;
}

bool Sheet::refusedUnderModal(const QWidget* widget) {
    QWidget* modal = modalOver(widget);
    if (modal == nullptr)
        return false;
    pointAt(modal);
    return true;
}

QWidget* Sheet::modalOverAnyWindow() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->windowType() == Qt::ToolTip)
            continue;
        if (QWidget* modal = modalOver(top); modal != nullptr && modal != top)
            return modal;
    }
    return QApplication::activeModalWidget();
}

void Sheet::pointAt(QWidget* modal) {
    // What the modal itself asks (a panel's refusal over the panel) is what waits for the user.
    QWidget* inner = QApplication::activeModalWidget();
    for (QWidget* up = inner; up != nullptr; up = up->parentWidget()) {
        if (up == modal) {
            modal = inner;
            break;
        }
    }
    beep();
    modal->raise();
    modal->activateWindow();
    if (QWidget* focus = modal->focusWidget())
        focus->setFocus(Qt::OtherFocusReason);
    // A request made past the modal state (a screen reader's action) is told in words too,
    // where a beep goes unseen: a tool tip the accessibility tree reads out.
    QToolTip::showText(modal->mapToGlobal(QPoint(modal->width() / 2, 0)),
                       QString::fromUtf8(kRefusedUnderModalText), modal);
}

bool Sheet::isAttached(const QDialog* panel) {
    if (AttachedSheets().count(panel) != 0)
        return true;
    for (const auto& [key, line] : WaitingSheets())
        for (const Waiting& waiting : line.waiting)
            if (waiting.panel == panel)
                return true;
    return false;
}

}  // namespace platform::kit
