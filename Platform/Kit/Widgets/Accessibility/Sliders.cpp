/*
 * Wraps a QSlider for assistive tools so that setting a value acts as a knob move.
 * sliderAccessible makes the wrapper, which reads value, range and step from the live slider; a
 * new value is clamped, set as the knob's position and then, where still needed, applied by the
 * slider's move action.
 */
#include "Platform/Kit/Widgets/Accessibility/Sliders.h"

#include <QAccessibleWidget>
#include <QSlider>

#include <algorithm>

namespace platform::kit {
namespace {

class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit SliderAccessible(QSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    // Qt finds the value calls through this function, so without the first branch tools could not
    // reach the methods below. The cast gives the address of that base, which differs from the
    // object's own.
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
        // A disabled slider ignores the request, as it would a drag.
        if (!slider->isEnabled())
            return;
        slider->setSliderPosition(std::clamp(value.toInt(), slider->minimum(), slider->maximum()));
        // A slider with tracking has applied the move already, and value and position agree.
        // Without tracking, a knob moved from 20 to 60 still has the value 20 here, and the action
        // makes it 60.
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

// Any object but a QSlider, null included, fails the cast and gets null.
QAccessibleInterface* sliderAccessible(const QString&, QObject* object) {
    auto* slider = qobject_cast<QSlider*>(object);
    return slider != nullptr ? new SliderAccessible(slider) : nullptr;
}

}  // namespace platform::kit
