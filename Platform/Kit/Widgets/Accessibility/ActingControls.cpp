/*
 * Gives tick boxes, radio buttons and sliders accessibles whose changes go through the widget's
 * own user actions. The two functions at the end pick the wrapper by the object's type. Each
 * wrapper reads the live widget on every question and keeps no copy of its state, and leaves what
 * it does not handle to QAccessibleWidget.
 */
#include "Platform/Kit/Widgets/Accessibility/ActingControls.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>

namespace platform::kit {
namespace {

// Serves both check boxes and radio buttons through QAbstractButton; the role passed in tells them
// apart.
class TickBoxAccessible : public QAccessibleWidget {
  public:
    TickBoxAccessible(QAbstractButton* button, QAccessible::Role role)
        : QAccessibleWidget(button, role) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const auto* box = qobject_cast<const QCheckBox*>(Button());
        state.checkable = true;
        state.checked = Button()->isChecked();
        // Only a QCheckBox can be partly checked; for a radio button the cast gives null and the
        // mixed state stays false.
        state.checkStateMixed = box != nullptr && box->checkState() == Qt::PartiallyChecked;
        return state;
    }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const QString name = widget()->accessibleName();
        // An explicit accessible name wins. Otherwise the label is used without its mnemonic mark,
        // so "&Loop" is read as "Loop".
        return name.isEmpty() ? QString(Button()->text()).remove(u'&') : name;
    }

    QStringList actionNames() const override {
        QStringList names;
        // A disabled button offers neither action, matching doAction(), which ignores them then.
        if (widget()->isEnabled())
            names << toggleAction() << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // Toggle and press are the same click here; other actions, such as setting the focus, go
        // to the base class.
        if (action != toggleAction() && action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (widget()->isEnabled())
            Button()->click();
    }

  private:
    // The static cast holds because the constructor accepts nothing but a QAbstractButton.
    QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }
};

class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit SliderAccessible(QSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    // The cast matters: with two base classes the value interface lies at another address than the
    // object, and the caller gets only a void pointer.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return QString::number(Slider()->value());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return Slider()->value(); }
    // As a drag of the knob to `value`: the position first, then the move's action.
    void setCurrentValue(const QVariant& value) override {
        QSlider* slider = Slider();
        if (!slider->isEnabled())
            return;
        // In a range of 0 to 100, a request for 150 moves the knob to 100.
        slider->setSliderPosition(std::clamp(value.toInt(), slider->minimum(), slider->maximum()));
        // With tracking on, setSliderPosition() has already run the move and the two numbers
        // agree, so the action does not run twice. With tracking off the value still lags behind
        // the knob, and this action brings it up.
        if (slider->value() != slider->sliderPosition())
            slider->triggerAction(QAbstractSlider::SliderMove);
    }
    QVariant maximumValue() const override { return Slider()->maximum(); }
    QVariant minimumValue() const override { return Slider()->minimum(); }
    QVariant minimumStepSize() const override { return Slider()->singleStep(); }

  private:
    QSlider* Slider() const { return static_cast<QSlider*>(widget()); }
};

}  // namespace

// Has the signature of a QAccessible interface factory; the class name is not needed, as the casts
// decide.
QAccessibleInterface* tickBoxAccessible(const QString&, QObject* object) {
    if (auto* box = qobject_cast<QCheckBox*>(object))
        return new TickBoxAccessible(box, QAccessible::CheckBox);
    if (auto* radio = qobject_cast<QRadioButton*>(object))
        return new TickBoxAccessible(radio, QAccessible::RadioButton);
    return nullptr;
}

QAccessibleInterface* sliderAccessible(const QString&, QObject* object) {
    auto* slider = qobject_cast<QSlider*>(object);
    return slider != nullptr ? new SliderAccessible(slider) : nullptr;
}

}  // namespace platform::kit
