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

struct Attached {
    QPointer<Window> window;
    Sheet::EndHandler onEnd;
    QMetaObject::Connection finished;
    QMetaObject::Connection destroyed;
    QPointer<EscapeFilter> filter;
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
    // Sheets hang from the top of their window, in the middle; one wider than its window
    // stays on the screen.
    panel->adjustSize();
    const QRect frame = window->geometry();
    int x = frame.x() + (frame.width() - panel->frameGeometry().width()) / 2;
    if (const QScreen* screen = window->screen())
        x = std::max(x, screen->availableGeometry().left());
    panel->move(x, frame.y());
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
