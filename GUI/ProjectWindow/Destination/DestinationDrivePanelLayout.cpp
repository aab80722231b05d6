/*
 * Builds the panel for choosing the destination and starting a burn, and lists its outlets. The
 * object names tie the two together: the controller finds the widgets by these names to fill in
 * their texts and states. The widgets start without a destination or disc text, and the
 * controller's panel update supplies both. Choices and button presses go to methods of the owning
 * controller.
 */
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"

namespace gui {

using platform::kit::Outlet;

const ProjectOutlets& destinationDrivePanelOutlets() {
    // Built on the first call and kept, so callers may hold on to the reference.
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

// Under the layout: the drive's interface picture, the destination pop-up over the width,
// then the status and disc lines beside Eject, Erase (or Change Image for an image writer) and
// the Burn button.
QWidget* buildDestinationDrivePanel(BaseLayoutWinCtlr& owner, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("destinationDrivePanel"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(panel);
    // Column 2 takes the spare width. It holds the pop-up and the text lines, so these grow with
    // the window while the picture and the buttons keep their size.
    grid->setColumnStretch(2, 1);

    const QString destination = GuiString(GuiKey("Destination Label"));
    auto* image =
        platform::kit::named(new QLabel(panel), QStringLiteral("layoutDeviceInterfaceImage"),
                             GuiString(GuiKey("Drive Interface Label")));
    image->setFixedSize(32, 32);
    image->setAlignment(Qt::AlignCenter);
    // Spans the three rows of text and stays at the top if they grow taller.
    grid->addWidget(image, 0, 0, 3, 1, Qt::AlignTop);

    auto* caption = new QLabel(destination + u':', panel);
    grid->addWidget(caption, 0, 1);
    auto* drives = platform::kit::named(new platform::kit::PopUpButton(panel),
                                        QStringLiteral("layoutDstDriveButton"), destination);
    // The width follows the minimum of 20 characters instead of the longest entry, so a long drive
    // title cannot force the window wider. The expanding policy below still lets the pop-up use
    // the room there is.
    drives->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    drives->setMinimumContentsLength(20);
    drives->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    caption->setBuddy(drives);
    // A choice by the user takes the same path that deviceListDidChange takes after it has rebuilt
    // the list.
    platform::kit::setAction(drives, projectAction(owner, &BaseLayoutWinCtlr::LayoutUpdateDrive));
    grid->addWidget(drives, 0, 2, 1, 2);

    // The two lines read as what they say: their text is their name.
    auto* status =
        platform::kit::named(new QLabel(panel), QStringLiteral("layoutDeviceStatusField"));
    auto* disc = platform::kit::named(new QLabel(panel), QStringLiteral("layoutDiscTypeField"));
    // Lets the user select and copy the status text and the image path.
    for (QLabel* line : {status, disc})
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(status, 1, 1, 1, 2);
    grid->addWidget(disc, 2, 1, 1, 2);

    auto* buttons = new QHBoxLayout;
    // Covers rows 1 and 2 in column 3, beside the two text lines, which end at column 2.
    grid->addLayout(buttons, 1, 3, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    auto* eject = new QPushButton(GuiString(GuiKey("Eject")), panel);
    auto* erase = new QPushButton(GuiString(GuiKey("Erase")), panel);
    // Change Image takes Erase's place for an image writer.
    auto* change = new QPushButton(GuiString(GuiKey("Change Image")), panel);
    auto* burn = new QPushButton(GuiString(GuiKey("Burn")), panel);
    // The order of the entries is the order of the buttons from the start of the row. Each entry
    // ties a button to its outlet name and its action.
    const struct {
        QPushButton* button;
        const char* outlet;
        platform::kit::Action action;
    } wired[] = {
        {eject, "layoutEjectButton", projectAction(owner, &BaseLayoutWinCtlr::BSeject)},
        {erase, "layoutEraseButton", projectAction(owner, &BaseLayoutWinCtlr::BSerase)},
        {change, "layoutChangeImageButton",
         projectAction(owner, &BaseLayoutWinCtlr::LayoutChangeImage)},
        {burn, "layoutBurnOptionsButton",
         projectAction(owner, [](BaseLayoutWinCtlr& project, QObject* sender) {
             project.BSburnDisc(sender);
         })},
    };
    for (const auto& item : wired) {
        platform::kit::named(item.button, QString::fromLatin1(item.outlet));
        // In a dialog, Qt lets Return press an auto-default button that has the focus. Turning
        // this off keeps Return from starting an erase or a burn that way.
        item.button->setAutoDefault(false);
        platform::kit::setAction(item.button, item.action);
        buttons->addWidget(item.button);
    }
    // The panel starts in its recorder form. FillImageWriterPanel shows this button and hides
    // Erase; FillRecorderPanel swaps them back.
    change->hide();
    return panel;
}

}  // namespace gui
