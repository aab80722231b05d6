/*
 * Builds two sheets, the burn options and the wait for a blank disc, and lists the outlets under
 * which their widgets are known. The object name is the link between the two: each name in the
 * outlet list is given to one widget built below, and the class in the list is the class of that
 * widget. A widget renamed or changed in one place must be changed in the other, and in the
 * window's code that asks for it by that name. Button presses reach the owner through
 * projectAction.
 */
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSlider>

#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"

namespace gui {

using platform::kit::Outlet;

const ProjectOutlets& burnOptionsSheetsOutlets() {
    // Built once, on the first call, and kept for the rest of the run, so the returned reference
    // stays valid and later calls cost nothing.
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

namespace {

void BuildBurnOptionSheet(BaseLayoutWinCtlr& owner, QWidget* nib) {
    QDialog* sheet =
        newSheet(nib, QStringLiteral("burnOptionSheet"), GuiString(GuiKey("Burn Options Title")));
    // The slider is a child of the sheet, which therefore deletes it. It is added to the layout by
    // hand, so newSheet must have given the sheet a layout before this point.
    auto* slider =
        platform::kit::named(new QSlider(Qt::Horizontal, sheet), QStringLiteral("BSspeedSlider"),
                             GuiString(GuiKey("Write Speed Label")));
    sheet->layout()->addWidget(slider);
    newField(sheet, QStringLiteral("BSminSpeedField"), GuiString(GuiKey("Write Speed Label")));
    newField(sheet, QStringLiteral("BSmaxSpeedField"), GuiString(GuiKey("Write Speed Label")));
    newField(sheet, QStringLiteral("BScurSpeedField"), GuiString(GuiKey("Write Speed Label")));
    newSwitch(sheet, QStringLiteral("BSrecommendedSwitch"), GuiString(GuiKey("Recommended Speed")));
    QCheckBox* smart =
        newSwitch(sheet, QStringLiteral("BSsmartSwitch"), GuiString(GuiKey("Smart Burn")));
    // Toggling this switch refits the other switches and the start buttons, so it needs an action
    // and not just a state that is read later.
    platform::kit::setAction(smart, projectAction(owner, &BaseLayoutWinCtlr::BSToggleSmartSwitch));
    newSwitch(sheet, QStringLiteral("BSbufferUnderrunSwitch"),
              GuiString(GuiKey("Buffer Underrun Protection")));
    newSwitch(sheet, QStringLiteral("BSsaoSwitch"), GuiString(GuiKey("Session At Once")));
    newSwitch(sheet, QStringLiteral("BScdTextSwitch"), GuiString(GuiKey("CD-Text")));
    newSwitch(sheet, QStringLiteral("BSsimulateSwitch"), GuiString(GuiKey("Simulate Burn")));
    newSwitch(sheet, QStringLiteral("BSverifyDataSwitch"),
              GuiString(GuiKey("Verify data after burning")));
    QPushButton* cancel =
        newButton(sheet, QStringLiteral("BScancelBurnOptionsButton"), GuiString(GuiKey("Cancel")),
                  projectAction(owner, &BaseLayoutWinCtlr::BSCancelSheet));
    // The character \x1b is Escape, so that key presses Cancel.
    platform::kit::setKeyEquivalent(cancel, QStringLiteral("\x1b"));
    QPushButton* session =
        newButton(sheet, QStringLiteral("BSburnSessionButton"), GuiString(GuiKey("Burn Session")),
                  projectAction(owner, &BaseLayoutWinCtlr::BSstartDiscBurn));
    // Both start buttons run BSstartDiscBurn, and the tag of the sender is what tells them apart:
    // 2 for Burn Session, 1 for Burn Disc. Zero stays free for a sender that is neither button,
    // such as the window itself.
    platform::kit::setTag(session, 2);
    QPushButton* disc =
        newButton(sheet, QStringLiteral("BSburnDiscButton"), GuiString(GuiKey("Burn Disc")),
                  projectAction(owner, &BaseLayoutWinCtlr::BSstartDiscBurn));
    platform::kit::setTag(disc, 1);
}

void BuildWaitForBlankDiscSheet(BaseLayoutWinCtlr& owner, QWidget* nib) {
    QDialog* sheet = newSheet(nib, QStringLiteral("PSWaitWindow"),
                              GuiString(GuiKey("Wait For Blank Disc Title")));
    newField(sheet, QStringLiteral("PSWaitTextField"),
             GuiString(GuiKey("Wait For Blank Disc Title")));
    newButton(sheet, QStringLiteral("PSWaitCancelButton"), GuiString(GuiKey("Cancel")),
              projectAction(owner, &BaseLayoutWinCtlr::PSWaitCancel));
    newButton(sheet, QStringLiteral("PSWaitOKButton"), GuiString(GuiKey("OK")),
              projectAction(owner, &BaseLayoutWinCtlr::PSWaitOK));
}

}  // namespace

void buildBurnOptionsSheets(BaseLayoutWinCtlr& owner, QWidget* nib) {
    BuildBurnOptionSheet(owner, nib);
    BuildWaitForBlankDiscSheet(owner, nib);
}

}  // namespace gui
