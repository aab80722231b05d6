/*
 * Wraps a QCheckBox or QRadioButton so that its tick is read from the button at each query and
 * both the toggle and the press action end in one click(). The factory at the end picks the role
 * by the object's type and gives null for the rest. Its casts are also what makes the class's own
 * unchecked cast to QAbstractButton valid.
 */
#include "Platform/Kit/Widgets/Accessibility/TickBoxes.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QRadioButton>

namespace platform::kit {
namespace {

class TickBoxAccessible : public QAccessibleWidget {
  public:
    TickBoxAccessible(QAbstractButton* button, QAccessible::Role role)
        : QAccessibleWidget(button, role) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const auto* box = qobject_cast<const QCheckBox*>(Button());
        state.checkable = true;
        state.checked = Button()->isChecked();
        // A half-ticked box answers isChecked() with true, so it reports checked and mixed
        // together. A radio button leaves `box` null and is never mixed.
        state.checkStateMixed = box != nullptr && box->checkState() == Qt::PartiallyChecked;
        return state;
    }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const QString name = widget()->accessibleName();
        // The mnemonic mark is not spoken: "&Wrap lines" is read as "Wrap lines". A name set on
        // the widget is passed on as it stands.
        return name.isEmpty() ? QString(Button()->text()).remove(u'&') : name;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled())
            names << toggleAction() << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action != toggleAction() && action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Asked again here, since the button may have been disabled after a tool fetched the
        // action names.
        if (widget()->isEnabled())
            Button()->click();
    }

  private:
    QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }
};

}  // namespace

QAccessibleInterface* tickBoxAccessible(const QString&, QObject* object) {
    if (auto* box = qobject_cast<QCheckBox*>(object))
        return new TickBoxAccessible(box, QAccessible::CheckBox);
    if (auto* radio = qobject_cast<QRadioButton*>(object))
        return new TickBoxAccessible(radio, QAccessible::RadioButton);
    return nullptr;
}

}  // namespace platform::kit
