/*
 * Creates the widgets of the CD-Text sheet, the CDDB matches panel and two pop-up holder views,
 * and separately lists the name and widget type of each one as an outlet. The list and the
 * builders share no table beyond the five CD-Text parts, so the outlet names are the only link
 * between them. A widget renamed, added or retyped in a builder needs the same change in the list.
 * The builders only create and name widgets; they connect no signals and keep no pointers.
 */
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TabView.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {
namespace {

using platform::kit::Outlet;

// The five CD-Text fields, in the record's order.
constexpr const char* kCDTextParts[] = {"Title", "Performer", "Songwriter", "Composer", "Arranger"};

// Joins the three pieces without separators: "CDTDisc", "Title" and "Field" give
// "CDTDiscTitleField". The pieces must be Latin-1.
QString PartOutlet(const char* prefix, const char* part, const char* suffix) {
    return QString::fromLatin1(prefix) + QString::fromLatin1(part) + QString::fromLatin1(suffix);
}

// Fifteen fixed outlets come first, then three for each of the five CD-Text parts, 30 in total.
ProjectOutlets AudioPanelOutlets() {
    ProjectOutlets outlets{
        Outlet::of<QDialog>(QStringLiteral("CDTWindow")),
        Outlet::of<platform::kit::TabView>(QStringLiteral("CDTTabView")),
        Outlet::of<QLabel>(QStringLiteral("CDTTrackLocationField")),
        Outlet::of<QPushButton>(QStringLiteral("CDTPreviousTrackButton")),
        Outlet::of<QPushButton>(QStringLiteral("CDTNextTrackButton")),
        Outlet::of<QPushButton>(QStringLiteral("CDTOKButton")),
        Outlet::of<QPushButton>(QStringLiteral("CDTCancelButton")),
        Outlet::of<QDialog>(QStringLiteral("CDDBMultipleMatchPanel")),
        Outlet::of<platform::kit::TableView>(QStringLiteral("CDDBMultipleMatchTableView")),
        Outlet::of<QPushButton>(QStringLiteral("CDDBOKButton")),
        Outlet::of<QPushButton>(QStringLiteral("CDDBCancelButton")),
        Outlet::of<QWidget>(QStringLiteral("accessoryView")),
        Outlet::of<platform::kit::PopUpButton>(QStringLiteral("accessoryButton")),
        Outlet::of<QWidget>(QStringLiteral("accessoryFolderView")),
        Outlet::of<platform::kit::PopUpButton>(QStringLiteral("accessoryOpenButton")),
    };
    for (const char* part : kCDTextParts) {
        outlets.push_back(
            Outlet::of<platform::kit::TextField>(PartOutlet("CDTDisc", part, "Field")));
        outlets.push_back(
            Outlet::of<platform::kit::TextField>(PartOutlet("CDTTrack", part, "Field")));
        // There is one Apply button per part, not one per page, so its name carries neither "Disc"
        // nor "Track".
        outlets.push_back(Outlet::of<QPushButton>(PartOutlet("CDTApply", part, "Button")));
    }
    return outlets;
}

// The prefix keeps the field names of the two pages apart. Pass true for apply on one page only:
// the Apply names ignore the prefix, so a second page with buttons would repeat them.
QWidget* CDTextPage(QWidget* parent, const char* prefix, bool apply) {
    auto* page = new QWidget(parent);
    // The layout installs itself on the page, which the page->layout() calls below depend on.
    new QVBoxLayout(page);
    for (const char* part : kCDTextParts) {
        const QString title = GuiString(GuiKey("CD-Text"));
        page->layout()->addWidget(platform::kit::named(new platform::kit::TextField(page),
                                                       PartOutlet(prefix, part, "Field"), title));
        if (apply)
            newButton(page, PartOutlet("CDTApply", part, "Button"), GuiString(GuiKey("Apply")));
    }
    return page;
}

void BuildCDTextEditor(BaseLayoutWinCtlr& /*owner*/, QWidget* nib) {
    const QString title = GuiString(GuiKey("CD-Text Title"));
    QDialog* sheet = newSheet(nib, QStringLiteral("CDTWindow"), title);
    auto* tabs = platform::kit::named(new platform::kit::TabView(sheet),
                                      QStringLiteral("CDTTabView"), title);
    tabs->addTabViewItem(CDTextPage(tabs, "CDTDisc", true), QStringLiteral("disc"),
                         GuiString(GuiKey("Disc")));
    // No Apply buttons here, since the disc page already holds the five.
    QWidget* track = CDTextPage(tabs, "CDTTrack", false);
    newField(track, QStringLiteral("CDTTrackLocationField"), title);
    newButton(track, QStringLiteral("CDTPreviousTrackButton"), GuiString(GuiKey("Previous Track")));
    newButton(track, QStringLiteral("CDTNextTrackButton"), GuiString(GuiKey("Next Track")));
    tabs->addTabViewItem(track, QStringLiteral("track"), GuiString(GuiKey("Track Column")));
    // Relies on newSheet having given the sheet a layout.
    sheet->layout()->addWidget(tabs);
    newButton(sheet, QStringLiteral("CDTCancelButton"), GuiString(GuiKey("Cancel")));
    newButton(sheet, QStringLiteral("CDTOKButton"), GuiString(GuiKey("OK")));
}

void BuildCDDBMatchesPanel(BaseLayoutWinCtlr& /*owner*/, QWidget* nib) {
    const QString title = GuiString(GuiKey("CDDB Lookup Title"));
    QDialog* panel = newSheet(nib, QStringLiteral("CDDBMultipleMatchPanel"), title);
    panel->layout()->addWidget(platform::kit::named(
        new platform::kit::TableView(panel), QStringLiteral("CDDBMultipleMatchTableView"), title));
    newButton(panel, QStringLiteral("CDDBCancelButton"), GuiString(GuiKey("Cancel")));
    newButton(panel, QStringLiteral("CDDBOKButton"), GuiString(GuiKey("OK")));
}

// The file-type pop-ups shown beside the conversion's save and folder panels.
void BuildAccessoryViews(BaseLayoutWinCtlr& /*owner*/, QWidget* nib) {
    const QString title = GuiString(GuiKey("File Format Label"));
    // std::pair deduces const char* for both members, so the two entries have one type although
    // their literals differ in length.
    for (const auto& [view, popUp] : {std::pair{"accessoryView", "accessoryButton"},
                                      std::pair{"accessoryFolderView", "accessoryOpenButton"}}) {
        // The view is a child of nib but is not put into any layout here.
        auto* accessory = platform::kit::named(new QWidget(nib), QString::fromLatin1(view));
        new QVBoxLayout(accessory);
        accessory->layout()->addWidget(platform::kit::named(
            new platform::kit::PopUpButton(accessory), QString::fromLatin1(popUp), title));
    }
}

}  // namespace

// The list is built on the first call and shared by later ones, so the returned reference stays
// valid until the program exits.
const ProjectOutlets& audioPanelsOutlets() {
    static const ProjectOutlets outlets = AudioPanelOutlets();
    return outlets;
}

// All three builders ignore owner; nib is the parent they build under.
void buildAudioPanels(BaseLayoutWinCtlr& owner, QWidget* nib) {
    BuildCDTextEditor(owner, nib);
    BuildCDDBMatchesPanel(owner, nib);
    BuildAccessoryViews(owner, nib);
}

}  // namespace gui
