/*
 * Builds the two dialogs that come before a burn: the options sheet with its speed slider and
 * switches, and the sheet shown while waiting for a blank disc. The outlet table at the top lists
 * by type and name the widgets that the builders below create, so a name changed in one place has
 * to change in the other. Controls act through methods of BaseLayoutWinCtlr, and the two burn
 * buttons share one method and differ by tag. The label with the current speed stands outside the
 * grid and is moved by pixel arithmetic whenever the slider is shown or resized.
 */
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"

namespace gui {

using platform::kit::Outlet;

// The list is built on the first call and the same object is returned by reference afterwards. It
// covers both sheets, the waiting sheet's widgets being those that begin with PSWait.
const ProjectOutlets& burnOptionsSheetsOutlets() {
    static const ProjectOutlets outlets{
        Outlet::of<QDialog>(QStringLiteral("burnOptionSheet")),
        Outlet::of<QSlider>(QStringLiteral("BSspeedSlider")),
        Outlet::of<QLabel>(QStringLiteral("BSminSpeedField")),
        Outlet::of<QLabel>(QStringLiteral("BSmaxSpeedField")),
        Outlet::of<QLabel>(QStringLiteral("BScurSpeedField")),
        Outlet::of<QCheckBox>(QStringLiteral("BSrecommendedSwitch")),
        Outlet::of<QCheckBox>(QStringLiteral("BSsmartSwitch")),
        Outlet::of<QCheckBox>(QStringLiteral("BSbufferUnderrunSwitch")),
        Outlet::of<QCheckBox>(QStringLiteral("BSsaoSwitch")),
        Outlet::of<QCheckBox>(QStringLiteral("BScdTextSwitch")),
        Outlet::of<QCheckBox>(QStringLiteral("BSsimulateSwitch")),
        Outlet::of<QCheckBox>(QStringLiteral("BSverifyDataSwitch")),
        Outlet::of<QPushButton>(QStringLiteral("BSburnDiscButton")),
        Outlet::of<QPushButton>(QStringLiteral("BSburnSessionButton")),
        Outlet::of<QPushButton>(QStringLiteral("BScancelBurnOptionsButton")),
        Outlet::of<QDialog>(QStringLiteral("PSWaitWindow")),
        Outlet::of<QLabel>(QStringLiteral("PSWaitTextField")),
        Outlet::of<QPushButton>(QStringLiteral("PSWaitOKButton")),
        Outlet::of<QPushButton>(QStringLiteral("PSWaitCancelButton")),
    };
    return outlets;
}

// Centres the label over the knob by computing where the style draws it. Only x is changed, so the
// label keeps the height at which it was placed.
void placeLabelOverSliderKnob(QLabel* label, QSlider* slider) {
    QWidget* area = label->parentWidget();
    // Without a parent there is no widget to map the knob's position into, and an empty range has
    // no position at all.
    if (area == nullptr || slider->maximum() < slider->minimum())
        return;
    const int handle = slider->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, slider);
    // The knob's left edge travels over the width less the knob itself, so half a knob is added to
    // reach its centre. With a width of 320, a knob of 20, a range of 0 to 4 and a value of 2, the
    // edge is at 150 and the centre at 160. The max keeps the span from going negative on a very
    // narrow slider.
    const int knob =
        QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), slider->value(),
                                        std::max(slider->width() - handle, 0)) +
        handle / 2;
    // No layout sizes this label, so it must fit its new text before its width is used below.
    label->adjustSize();
    const int centre = slider->mapTo(area, QPoint(knob, 0)).x();
    // Near either end the label stops at the edge of the area instead of being cut off: a centre
    // of 340 with a label 30 wide in an area of 344 gives 325, held to 314. The max keeps the
    // upper bound at 0 or more, as std::clamp needs.
    const int x =
        std::clamp(centre - label->width() / 2, 0, std::max(area->width() - label->width(), 0));
    label->move(x, label->y());
    // At the ends of the slider the label can overlap the slowest or fastest speed, and raising it
    // draws it on top.
    label->raise();
}

namespace {

// Keeps the current-speed label over the knob while the slider changes size.
class KnobLabelFollower final : public QObject {
  public:
    // The slider is the parent and deletes the follower with itself.
    KnobLabelFollower(QLabel* label, QSlider* slider) : QObject(slider), label_(label) {
        slider->installEventFilter(this);
    }
    // Returning false lets the slider handle the event as usual. The cast holds because the filter
    // is installed on the slider alone. A change of value does not come through here.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            placeLabelOverSliderKnob(label_, static_cast<QSlider*>(watched));
        return false;
    }

  private:
    // Borrowed, not owned: the label belongs to its parent widget.
    QLabel* label_;
};

// The speed: a row of labels (the slowest speed at the left end, the fastest at the right,
// the chosen one over the knob), the slider, and the recommended-speed switch.
void BuildSpeedBox(BaseLayoutWinCtlr& owner, QDialog* sheet) {
    auto* caption = new QLabel(GuiString(GuiKey("Write Speed Label")), sheet);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    sheet->layout()->addWidget(caption);

    auto* area = new QWidget(sheet);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(12, 0, 12, 0);
    // The speed labels read as the speeds they show: their text is their name.
    auto* minField = platform::kit::named(new QLabel(area), QStringLiteral("BSminSpeedField"));
    auto* maxField = platform::kit::named(new QLabel(area), QStringLiteral("BSmaxSpeedField"));
    maxField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(minField, 0, 0, Qt::AlignLeft);
    grid->addWidget(maxField, 0, 1, Qt::AlignRight);
    // The label over the knob is not in the grid and cannot reserve height for itself, so the row
    // is held open here.
    grid->setRowMinimumHeight(0, minField->sizeHint().height() + 4);
    auto* slider =
        platform::kit::named(new QSlider(Qt::Horizontal, area), QStringLiteral("BSspeedSlider"),
                             GuiString(GuiKey("Write Speed Label")));
    slider->setMinimumWidth(320);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    // Paging moves by one value, as an arrow key does, instead of Qt's default of ten.
    slider->setPageStep(1);
    // The recommended-speed switch below calls the same method, so BSupdateSpeed serves both
    // senders.
    platform::kit::setAction(slider, projectAction(owner, &BaseLayoutWinCtlr::BSupdateSpeed));
    grid->addWidget(slider, 1, 0, 1, 2);
    // Not in the grid: it moves with the knob.
    auto* current = platform::kit::named(new QLabel(area), QStringLiteral("BScurSpeedField"));
    current->setFont(bold);
    current->move(0, 0);
    new KnobLabelFollower(current, slider);
    sheet->layout()->addWidget(area);

    QCheckBox* recommended = newSwitch(sheet, QStringLiteral("BSrecommendedSwitch"),
                                       GuiString(GuiKey("Recommended Speed")));
    // Checked before the action is attached, so that setting the default does not call
    // BSupdateSpeed while the sheet is half built.
    recommended->setChecked(true);
    platform::kit::setAction(recommended, projectAction(owner, &BaseLayoutWinCtlr::BSupdateSpeed));
}

void AddSeparator(QDialog* sheet) {
    auto* line = new QFrame(sheet);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    sheet->layout()->addWidget(line);
}

// The row at the sheet's foot whose buttons (made in it next) stand at the right.
QWidget* ClosingButtonRow(QWidget* sheet) {
    auto* row = new QWidget(sheet);
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The stretch has to go in before the buttons, since it takes up the free width to their left.
    buttons->addStretch(1);
    sheet->layout()->addWidget(row);
    return row;
}

void BuildBurnOptionSheet(BaseLayoutWinCtlr& owner, QWidget* nib) {
    QDialog* sheet =
        newSheet(nib, QStringLiteral("burnOptionSheet"), GuiString(GuiKey("Burn Options Title")));
    BuildSpeedBox(owner, sheet);
    AddSeparator(sheet);

    // The order of the rows is the order on the sheet. The verify switch has no action because
    // burnCompleted reads its state when the burn ends.
    const struct {
        const char* outlet;
        const char* titleKey;
        void (BaseLayoutWinCtlr::*action)(QObject*);
    } switches[] = {
        {"BSsmartSwitch", GuiKey("Smart Burn"), &BaseLayoutWinCtlr::BSToggleSmartSwitch},
        {"BSbufferUnderrunSwitch", GuiKey("Buffer Underrun Protection"),
         &BaseLayoutWinCtlr::BStoggleBufferUnderrun},
        {"BSsaoSwitch", GuiKey("Session At Once"), &BaseLayoutWinCtlr::BStoggleUseSAO},
        {"BScdTextSwitch", GuiKey("CD-Text Switch"), &BaseLayoutWinCtlr::BSToggleCDTextSwitch},
        {"BSsimulateSwitch", GuiKey("Simulate Burn"), &BaseLayoutWinCtlr::BStoggleSimulate},
        {"BSverifyDataSwitch", GuiKey("Verify data after burning"), nullptr},
    };
    for (const auto& item : switches) {
        QCheckBox* box =
            newSwitch(sheet, QString::fromLatin1(item.outlet), GuiString(item.titleKey));
        if (item.action != nullptr)
            platform::kit::setAction(box, projectAction(owner, item.action));
    }
    AddSeparator(sheet);

    QWidget* row = ClosingButtonRow(sheet);
    QPushButton* cancel =
        newButton(row, QStringLiteral("BScancelBurnOptionsButton"), GuiString(GuiKey("Cancel")),
                  projectAction(owner, &BaseLayoutWinCtlr::BSCancelSheet));
    // Escape cancels. Further down, S burns a session and Return burns the disc.
    platform::kit::setKeyEquivalent(cancel, QStringLiteral("\x1b"));
    QPushButton* session =
        newButton(row, QStringLiteral("BSburnSessionButton"), GuiString(GuiKey("Burn Session")),
                  projectAction(owner, &BaseLayoutWinCtlr::BSstartDiscBurn));
    // Both burn buttons call BSstartDiscBurn, and the tag tells them apart: startBurnOfLayout
    // closes the disc for tag 1 and leaves it open for 2.
    platform::kit::setTag(session, 2);
    platform::kit::setKeyEquivalent(session, QStringLiteral("s"));
    QPushButton* disc =
        newButton(row, QStringLiteral("BSburnDiscButton"), GuiString(GuiKey("Burn Disc")),
                  projectAction(owner, &BaseLayoutWinCtlr::BSstartDiscBurn));
    platform::kit::setTag(disc, 1);
    platform::kit::setKeyEquivalent(disc, QStringLiteral("\r"));
}

void BuildWaitForBlankDiscSheet(BaseLayoutWinCtlr& owner, QWidget* nib) {
    QDialog* sheet = newSheet(nib, QStringLiteral("PSWaitWindow"),
                              GuiString(GuiKey("Wait For Blank Disc Title")));
    QLabel* field = newField(sheet, QStringLiteral("PSWaitTextField"),
                             GuiString(GuiKey("Wait For Blank Disc Title")));
    field->setText(GuiString(GuiKey("Waiting For Blank Disc")));
    field->setWordWrap(true);
    QWidget* row = ClosingButtonRow(sheet);
    QPushButton* cancel =
        newButton(row, QStringLiteral("PSWaitCancelButton"), GuiString(GuiKey("Cancel")),
                  projectAction(owner, &BaseLayoutWinCtlr::PSWaitCancel));
    platform::kit::setKeyEquivalent(cancel, QStringLiteral("\x1b"));
    newButton(row, QStringLiteral("PSWaitOKButton"), GuiString(GuiKey("OK")),
              projectAction(owner, &BaseLayoutWinCtlr::PSWaitOK));
}

}  // namespace

void buildBurnOptionsSheets(BaseLayoutWinCtlr& owner, QWidget* nib) {
    BuildBurnOptionSheet(owner, nib);
    BuildWaitForBlankDiscSheet(owner, nib);
}

}  // namespace gui
