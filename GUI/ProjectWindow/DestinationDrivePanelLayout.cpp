/*
 * Builds the row of widgets that shows the burn destination, and declares the name and type of
 * each one the window looks up later. The two functions are tied by those names alone: a widget
 * built under another name than its outlet entry would not be found. Actions go to the `owner`
 * passed by reference, which must be alive whenever a control fires.
 */
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"

namespace gui {

using platform::kit::Outlet;

const ProjectOutlets& destinationDrivePanelOutlets() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const ProjectOutlets outlets{
        Outlet::of<platform::kit::PopUpButton>(QStringLiteral("layoutDstDriveButton")),
        Outlet::of<QLabel>(QStringLiteral("layoutDeviceInterfaceImage")),
        Outlet::of<QLabel>(QStringLiteral("layoutDeviceStatusField")),
        Outlet::of<QLabel>(QStringLiteral("layoutDiscTypeField")),
        Outlet::of<QPushButton>(QStringLiteral("layoutEjectButton")),
        Outlet::of<QPushButton>(QStringLiteral("layoutEraseButton")),
        Outlet::of<QPushButton>(QStringLiteral("layoutChangeImageButton")),
        Outlet::of<QPushButton>(QStringLiteral("layoutBurnOptionsButton")),
    };
    return outlets;
}

QWidget* buildDestinationDrivePanel(BaseLayoutWinCtlr& owner, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("destinationDrivePanel"));
    auto* row = new QHBoxLayout(panel);
    const QString destination = GuiString(GuiKey("Destination Label"));
    auto* image = newField(panel, QStringLiteral("layoutDeviceInterfaceImage"), destination);
    image->setFixedSize(32, 32);
    auto* drives = platform::kit::named(new platform::kit::PopUpButton(panel),
                                        QStringLiteral("layoutDstDriveButton"), destination);
    platform::kit::setAction(drives, projectAction(owner, &BaseLayoutWinCtlr::LayoutUpdateDrive));
    // Stretch 1 here and 1 for the text lines below share the row's spare width equally.
    row->addWidget(drives, 1);
    auto* lines = new QWidget(panel);
    // The parent argument installs the layout on `lines`, which then owns it; no pointer has to be
    // kept.
    new QVBoxLayout(lines);
    newField(lines, QStringLiteral("layoutDeviceStatusField"),
             GuiString(GuiKey("Drive Status Label")));
    newField(lines, QStringLiteral("layoutDiscTypeField"), GuiString(GuiKey("Disc Type Label")));
    row->addWidget(lines, 1);
    newButton(panel, QStringLiteral("layoutEjectButton"), GuiString(GuiKey("Eject")));
    newButton(panel, QStringLiteral("layoutEraseButton"), GuiString(GuiKey("Erase")));
    newButton(panel, QStringLiteral("layoutChangeImageButton"), GuiString(GuiKey("Change Image")));
    newButton(panel, QStringLiteral("layoutBurnOptionsButton"), GuiString(GuiKey("Burn")),
              [&owner](QObject* sender) { owner.BSburnDisc(sender); });
    return panel;
}

}  // namespace gui
