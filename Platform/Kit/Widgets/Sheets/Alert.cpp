#include "Platform/Kit/Widgets/Sheets/Alert.h"

#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>

#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace platform::kit {
namespace {

std::atomic<int> g_beeps{0};
constexpr int kMinimumWidth = 380;

QStringList ButtonsOrOk(const QStringList& buttons) {
    return buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons;
}

QMessageBox::Icon IconOf(AlertStyle style) {
    switch (style) {
        case AlertStyle::Critical:
            return QMessageBox::Critical;
        case AlertStyle::Informational:
            return QMessageBox::Information;
        case AlertStyle::Warning:
            break;
    }
    return QMessageBox::Warning;
}

// The box's buttons in the caller's order; the first is the default, a "Cancel" the cancel one.
QMessageBox* MakeBox(QWidget* parent, const ShownAlert& alert) {
    auto* box = new QMessageBox(IconOf(alert.style), alert.title, alert.title,
                                QMessageBox::NoButton, parent);
    named(box, QStringLiteral("alert"), alert.title);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(alert.message);
    if (auto* title = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
    }
    // A message box sizes itself to its words; a floor keeps short messages from wrapping.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        grid->addItem(new QSpacerItem(kMinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    for (qsizetype i = 0; i < alert.buttons.size(); ++i) {
        QPushButton* button = box->addButton(alert.buttons[i], QMessageBox::ActionRole);
        named(button, QStringLiteral("alertButton%1").arg(i), alert.buttons[i]);
        setTag(button, kAlertFirstButtonReturn + static_cast<int>(i));
        if (i == 0)
            box->setDefaultButton(button);
        if (alert.buttons[i] == QStringLiteral("Cancel"))
            box->setEscapeButton(button);
    }
    return box;
}

int AnswerOf(const QMessageBox& box) {
    const QAbstractButton* clicked = box.clickedButton();
    return clicked != nullptr ? tag(clicked) : kAlertFirstButtonReturn;
}

}  // namespace

bool Alert::beginSheet(Window* window, AlertStyle style, const QString& title,
                       const QString& message, const QStringList& buttons,
                       Sheet::EndHandler onEnd) {
    if (window == nullptr || window->attachedSheet() != nullptr)
        return false;
    const ShownAlert alert{style, title, message, ButtonsOrOk(buttons)};
    if (AlertResponder* responder = AlertResponder::installed()) {
        const int answer = responder->answer(alert);
        QTimer::singleShot(0, window, [onEnd = std::move(onEnd), answer] {
            if (onEnd)
                onEnd(answer);
        });
        return true;
    }
    QMessageBox* box = MakeBox(window, alert);
    // A button ends the sheet with its own code before the box finishes with its own.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [box](QAbstractButton* button) {
        Sheet::end(box, tag(button));
        box->deleteLater();
    });
    // The handler runs once the box is done with the click, as a scripted answer's does: it
    // may close the window, and the box with it.
    return Sheet::begin(box, window, [window, onEnd = std::move(onEnd)](int code) {
        QTimer::singleShot(0, window, [onEnd, code] {
            if (onEnd)
                onEnd(code);
        });
    });
}

void Alert::showFreeStanding(AlertStyle style, const QString& title, const QString& message,
                             const QStringList& buttons) {
    const ShownAlert alert{style, title, message, ButtonsOrOk(buttons)};
    if (AlertResponder* responder = AlertResponder::installed()) {
        responder->answer(alert);
        return;
    }
    QMessageBox* box = MakeBox(nullptr, alert);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

int Alert::runModal(AlertStyle style, const QString& title, const QString& message,
                    const QStringList& buttons) {
    const ShownAlert alert{style, title, message, ButtonsOrOk(buttons)};
    if (AlertResponder* responder = AlertResponder::installed())
        return responder->answer(alert);
    QMessageBox* box = MakeBox(nullptr, alert);
    box->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(box, &QDialog::finished, &loop, &QEventLoop::quit);
    box->show();
    loop.exec();
    const int answer = AnswerOf(*box);
    delete box;
    return answer;
}

void beep() {
    ++g_beeps;
    QApplication::beep();
}

int beepCount() {
    return g_beeps.load();
}

}  // namespace platform::kit
