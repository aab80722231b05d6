#include "Platform/Kit/Widgets/Sheets/Alert.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringListModel>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <vector>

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

// The details' lines, one a row, laid out as they scroll into view: a text box laid out twenty
// thousand lines whole. Copy takes the rows chosen, or every one.
class DetailsList final : public QListView {
  public:
    DetailsList(QWidget* parent, const QString& details) : QListView(parent), details_(details) {
        named(this, QStringLiteral("alertDetails"), QMessageBox::tr("Details"));
        setModel(new QStringListModel(details.split(u'\n'), this));
        setUniformItemSizes(true);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(Chosen());
            return;
        }
        QListView::keyPressEvent(event);
    }

  private:
    QString Chosen() const {
        QModelIndexList rows = selectionModel()->selectedRows();
        if (rows.isEmpty())
            return details_;
        std::sort(rows.begin(), rows.end());
        QStringList chosen;
        for (const QModelIndex& row : rows)
            chosen << row.data().toString();
        return chosen.join(u'\n');
    }

    QString details_;
};

// The details under a button of their own that keeps the box up, made only when the user asks
// to see them: the lines of thousands of items left out held the window as the box was made.
void AddDetails(QMessageBox* box, QGridLayout* grid, const QString& details) {
    const int row = grid->rowCount();
    auto* toggle = new QPushButton(QMessageBox::tr("Show Details..."), box);
    named(toggle, QStringLiteral("alertDetailsButton"), toggle->text());
    toggle->setAutoDefault(false);
    grid->addWidget(toggle, row, 0, 1, grid->columnCount(), Qt::AlignLeft);
    QObject::connect(toggle, &QPushButton::clicked, box, [box, grid, toggle, details, row] {
        auto* list = box->findChild<QListView*>(QStringLiteral("alertDetails"));
        if (list == nullptr) {
            list = new DetailsList(box, details);
            grid->addWidget(list, row + 1, 0, 1, grid->columnCount());
            list->show();
        } else {
            list->setVisible(!list->isVisible());
        }
        toggle->setText(list->isVisible() ? QMessageBox::tr("Hide Details...")
                                          : QMessageBox::tr("Show Details..."));
        toggle->setAccessibleName(toggle->text());
    });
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
        if (!alert.details.isEmpty())
            AddDetails(box, grid, alert.details);
    } else if (!alert.details.isEmpty()) {
        box->setDetailedText(alert.details);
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

// The alerts asked for on windows and not answered yet, shown or waiting.
struct Asked {
    QPointer<Window> window;
    ShownAlert alert;
};

std::vector<Asked>& AskedAlerts() {
    static std::vector<Asked> asked;
    return asked;
}

bool SameAlert(const ShownAlert& a, const ShownAlert& b) {
    return a.style == b.style && a.title == b.title && a.message == b.message &&
           a.buttons == b.buttons && a.details == b.details;
}

// Whether the same alert is up or waiting on `window`.
bool AskedOn(const Window* window, const ShownAlert& alert) {
    std::vector<Asked>& asked = AskedAlerts();
    std::erase_if(asked, [](const Asked& a) { return a.window == nullptr; });
    return window != nullptr && std::any_of(asked.begin(), asked.end(), [&](const Asked& a) {
               return a.window == window && SameAlert(a.alert, alert);
           });
}

// False when the same alert is already up or waiting on `window`: it would say it twice.
bool Ask(Window* window, const ShownAlert& alert) {
    if (AskedOn(window, alert))
        return false;
    AskedAlerts().push_back({window, alert});
    return true;
}

void Answered(const Window* window, const ShownAlert& alert) {
    std::vector<Asked>& asked = AskedAlerts();
    const auto it = std::find_if(asked.begin(), asked.end(), [&](const Asked& a) {
        return a.window == window && SameAlert(a.alert, alert);
    });
    if (it != asked.end())
        asked.erase(it);
}

bool ShownFreeStanding(const ShownAlert& alert) {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [&](const QWidget* widget) {
        const auto* box = qobject_cast<const QMessageBox*>(widget);
        return box != nullptr && box->parentWidget() == nullptr && box->isVisible() &&
               box->text() == alert.title && box->informativeText() == alert.message;
    });
}

int AnswerOf(const QMessageBox& box) {
    const QAbstractButton* clicked = box.clickedButton();
    return clicked != nullptr ? tag(clicked) : kAlertFirstButtonReturn;
}

}  // namespace

bool Alert::beginSheet(Window* window, AlertStyle style, const QString& title,
                       const QString& message, const QStringList& buttons,
                       Sheet::EndHandler onEnd, const QString& details) {
    if (window == nullptr)
        return false;
    const ShownAlert alert{style, title, message, ButtonsOrOk(buttons), details};
    if (!Ask(window, alert))
        return false;
    if (AlertResponder::installed() != nullptr) {
        // Seen by the script when a person would see it: after the sheets before it.
        // Answered as soon as it is seen, as a click answers a shown one.
        Sheet::whenFree(window, [window, alert, onEnd = std::move(onEnd)] {
            Answered(window, alert);
            AlertResponder* answering = AlertResponder::installed();
            if (answering == nullptr)
                return;
            const int answer = answering->answer(alert);
            QTimer::singleShot(0, window, [onEnd, answer] {
                if (onEnd)
                    onEnd(answer);
            });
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
    return Sheet::begin(box, window, [window, alert, onEnd = std::move(onEnd)](int code) {
        Answered(window, alert);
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

void Alert::tellAtOnce(Window* window, AlertStyle style, const QString& title,
                       const QString& message) {
    const ShownAlert alert{style, title, message, ButtonsOrOk({})};
    if (AskedOn(window, alert) || ShownFreeStanding(alert))
        return;
    if (window != nullptr && window->isVisible() && window->attachedSheet() == nullptr)
        beginSheet(window, style, title, message, {}, {});
    else
        showFreeStanding(style, title, message, {});
}

int Alert::runModal(AlertStyle style, const QString& title, const QString& message,
                    const QStringList& buttons, const QString& details) {
    const ShownAlert alert{style, title, message, ButtonsOrOk(buttons), details};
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
