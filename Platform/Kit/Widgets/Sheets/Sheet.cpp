#include "Platform/Kit/Widgets/Sheets/Sheet.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <map>

#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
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

}  // namespace

bool Sheet::begin(QDialog* panel, Window* window, EndHandler onEnd) {
    if (panel == nullptr || window == nullptr || window->attachedSheet() != nullptr ||
        isAttached(panel))
        return false;
    if (panel->parentWidget() != window)
        panel->setParent(window, panel->windowFlags() | Qt::Dialog);
    panel->setWindowModality(Qt::WindowModal);
    window->setAttachedSheet(panel);
    Attached& attached = AttachedSheets()[panel];
    attached.window = window;
    attached.onEnd = std::move(onEnd);
    attached.filter = new EscapeFilter(panel);
    panel->installEventFilter(attached.filter);
    attached.finished = QObject::connect(panel, &QDialog::finished, panel, [panel](int result) {
        end(panel, result == QDialog::Accepted ? 1 : 0);
    });
    attached.destroyed =
        QObject::connect(panel, &QObject::destroyed, [panel] { AttachedSheets().erase(panel); });
    panel->open();
    panel->adjustSize();
    PlaceOnWindow(panel, window);
    attached.fit = new FitFilter(panel, window);
    panel->installEventFilter(attached.fit);
    orderTabsByLayout(panel);
    return true;
}

void Sheet::end(QDialog* panel, int returnCode) {
    const auto it = AttachedSheets().find(panel);
    if (it == AttachedSheets().end())
        return;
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
}

bool Sheet::isAttached(const QDialog* panel) {
    return AttachedSheets().count(panel) != 0;
}

}  // namespace platform::kit
