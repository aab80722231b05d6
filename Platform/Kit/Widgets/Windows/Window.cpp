#include "Platform/Kit/Widgets/Windows/Window.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>

#include "Platform/Kit/Widgets/Accessibility/ActingControls.h"
#include "Platform/Kit/Widgets/Accessibility/ValueLabels.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Keyboard/FocusOrder.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"

namespace platform::kit {
namespace {

// Screen readers and the window tests look for windows by role; a plain QWidget would show
// as a nameless pane.
QAccessibleInterface* WindowAccessible(const QString&, QObject* object) {
    auto* window = dynamic_cast<Window*>(object);
    return window != nullptr ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

// A title bar is at most a screen wide, and no character is narrower than a pixel: a longer
// title is cut in the middle to that many characters before it is measured, so that neither
// the elision nor the window manager lays out all of a name of 100,000 characters.
QString TitleAsShown(const QString& title, const QWidget& window) {
    const QScreen* screen = window.screen();
    const int width = screen != nullptr ? screen->geometry().width() : 1920;
    QString cut = title;
    if (cut.size() > width) {
        const qsizetype head = width / 2;
        cut = title.left(head) + title.right(width - head);
    }
    return QFontMetrics(window.font()).elidedText(cut, Qt::ElideMiddle, width);
}

}  // namespace

Window::Window(QWidget* parent) : QWidget(parent, Qt::Window) {
    // The last factory installed is asked first: ours go after the application's own (which
    // a new application object installs again), so that they decide for our windows.
    for (QAccessible::InterfaceFactory factory :
         {WindowAccessible, valueLabelAccessible, tickBoxAccessible, sliderAccessible}) {
        QAccessible::removeFactory(factory);
        QAccessible::installFactory(factory);
    }
}

QRect Window::ScreenGeometry() const {
    const QScreen* screen =
        this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect();
}

void Window::center() {
    const QRect screen = ScreenGeometry();
    const QRect frame = frameGeometry();
    // A centred window sits a little above the middle, where the eye expects it.
    move(screen.x() + (screen.width() - frame.width()) / 2,
         screen.y() + (screen.height() - frame.height()) / 3);
}

void Window::makeKeyAndOrderFront() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void Window::orderOut() {
    hide();
}

bool Window::performClose() {
    return close();
}

QRect Window::frame() const {
    const QRect screen = ScreenGeometry();
    const QRect frame = frameGeometry();
    const int bottom = screen.y() + screen.height() - (frame.y() + frame.height());
    return QRect(frame.x(), bottom, frame.width(), frame.height());
}

void Window::setFrameTopLeftPoint(QPoint topLeft) {
    const QRect screen = ScreenGeometry();
    move(topLeft.x(), screen.y() + screen.height() - topLeft.y());
}

void Window::miniaturize() {
    showMinimized();
}

void Window::deminiaturize() {
    showNormal();
}

void Window::setZoomButtonEnabled(bool enabled) {
    if (windowFlags().testFlag(Qt::WindowMaximizeButtonHint) == enabled)
        return;
    // New flags hide a shown window; it stays where it is.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowMaximizeButtonHint, enabled);
    if (shown)
        show();
}

void Window::setTitle(const QString& title) {
    setWindowTitle(TitleAsShown(title, *this) + QStringLiteral("[*]"));
}

bool Window::focusNextPrevChild(bool next) {
    orderTabsByLayout(this);
    return QWidget::focusNextPrevChild(next);
}

void Window::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    orderTabsByLayout(this);
}

void Window::keyPressEvent(QKeyEvent* event) {
    const bool close = event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close) ||
                       event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_W);
    if (closesOnEscape_ && close) {
        performClose();
        return;
    }
    // Return performs the default button in every window, as a dialog does for its own.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier) {
        if (QPushButton* button = defaultButtonOf(this)) {
            if (button->isEnabled())
                button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void Window::closeEvent(QCloseEvent* event) {
    // A window waits for its sheet, as the sheet waits for an answer.
    if (sheet_ != nullptr) {
        event->ignore();
        if (delegate_ == nullptr || !delegate_->windowCloseWaitsForSheet(*this))
            Sheet::pointAt(sheet_);
        return;
    }
    // Nor under a dialog that holds it (a screen reader's Close reaches the menu past it): what
    // the close would ask would stand beside that dialog.
    if (QWidget* modal = Sheet::modalOver(this)) {
        event->ignore();
        Sheet::pointAt(modal);
        return;
    }
    if (delegate_ != nullptr && !delegate_->windowShouldClose(*this)) {
        event->ignore();
        return;
    }
    event->accept();
    if (delegate_ != nullptr)
        delegate_->windowWillClose(*this);
}

void Window::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && delegate_ != nullptr)
        delegate_->windowDidBecomeKey(*this);
    // A window of one fixed size is never stretched over the screen.
    if (event->type() == QEvent::WindowStateChange && isMaximized() &&
        minimumSize() == maximumSize())
        setWindowState(windowState() & ~Qt::WindowMaximized);
}

void Window::setFrameSize(QSize size) {
    if (size == this->size())
        return;
    resizing_ = true;
    resizedByCode_ = false;
    resize(size);
    resizing_ = false;
    // A platform that resizes later delivers it after this call; that one is ours too.
    codeSize_ = resizedByCode_ ? QSize() : size;
}

void Window::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (codeSize_.isValid() && event->size() == codeSize_) {
        codeSize_ = QSize();
        return;
    }
    resizedByCode_ = resizedByCode_ || resizing_;
    if (delegate_ == nullptr || resizing_)
        return;
    sizeBeforeResize_ = event->oldSize();
    const QSize wanted = delegate_->windowWillResizeToSize(*this, event->size());
    if (wanted != event->size()) {
        resizing_ = true;  // the delegate's own size is not asked about again
        resize(wanted);
        resizing_ = false;
    }
}

}  // namespace platform::kit
