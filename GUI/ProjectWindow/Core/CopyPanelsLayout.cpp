/*
 * Builds the sheet that asks for a disk image's password and lists the outlets it holds. The two
 * parts must stay in step: each outlet is found by the name and widget type given here, so a
 * widget renamed in one must be renamed in the other. The buttons run the owner's dmgOK and
 * dmgCancel, which do nothing until a subclass overrides them.
 */
#include <QCheckBox>
#include <QDialog>
#include <QLayout>
#include <QPushButton>

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"

namespace gui {

using platform::kit::Outlet;

const ProjectOutlets& copyPanelsOutlets() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const ProjectOutlets outlets{
        Outlet::of<QDialog>(QStringLiteral("dmgPasswordWindow")),
        Outlet::of<platform::kit::TextField>(QStringLiteral("dmgPasswordField")),
        Outlet::of<QCheckBox>(QStringLiteral("dmgKeychainSwitch")),
        Outlet::of<QPushButton>(QStringLiteral("dmgOKButton")),
        Outlet::of<QPushButton>(QStringLiteral("dmgCancelButton")),
    };
    return outlets;
}

void buildCopyPanels(BaseLayoutWinCtlr& owner, QWidget* nib) {
    const QString title = GuiString(GuiKey("Disk Image Password Title"));
    QDialog* sheet = newSheet(nib, QStringLiteral("dmgPasswordWindow"), title);
    auto* password = platform::kit::named(new platform::kit::TextField(sheet),
                                          QStringLiteral("dmgPasswordField"), title);
    password->setEchoMode(QLineEdit::Password);
    // Needs the layout newSheet gave the sheet; without one this would dereference null.
    sheet->layout()->addWidget(password);
    newSwitch(sheet, QStringLiteral("dmgKeychainSwitch"), GuiString(GuiKey("Remember Password")));
    newButton(sheet, QStringLiteral("dmgCancelButton"), GuiString(GuiKey("Cancel")),
              projectAction(owner, &BaseLayoutWinCtlr::dmgCancel));
    newButton(sheet, QStringLiteral("dmgOKButton"), GuiString(GuiKey("OK")),
              projectAction(owner, &BaseLayoutWinCtlr::dmgOK));
}

}  // namespace gui
