/*
 * Builds the data layout area of a project window: the format and filter pop-ups, the outline
 * below them, a row of totals and buttons, and two drawers on the window's right edge. The outlet
 * list names the widgets and their types, and the builders create widgets under the same object
 * names, so a name changed on one side must change on the other. User actions and tab changes are
 * passed on to the owning controller, which must outlive the widgets.
 */
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/ProjectWindowParts.h"
#include "GUI/ProjectWindow/SessionImport.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TabView.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {
namespace {

using platform::kit::Outlet;

// Read both for the outlet list and for the ISO 9660 page, so a name added here gets its outlet
// and its text field together.
constexpr const char* kISO9660NameFields[] = {
    "ISO9660_volumeSetNameField", "ISO9660_systemNameField", "ISO9660_publisherNameField",
    "ISO9660_preparerNameField"};

ProjectOutlets DataAreaOutlets() {
    ProjectOutlets outlets{
        Outlet::of<platform::kit::OutlineView>(QStringLiteral("dataLayoutView")),
        Outlet::of<QPushButton>(QStringLiteral("removeDataTrackButton")),
        Outlet::of<QPushButton>(QStringLiteral("dataOptionsButton")),
        Outlet::of<platform::kit::PopUpButton>(QStringLiteral("formatButton")),
        Outlet::of<platform::kit::PopUpButton>(QStringLiteral("dataFilterButton")),
        Outlet::of<QLabel>(QStringLiteral("totalSizeField")),
        Outlet::of<QLabel>(QStringLiteral("totalFilesField")),
        Outlet::of<QLabel>(QStringLiteral("totalSizeTextField")),
        Outlet::of<platform::kit::Drawer>(QStringLiteral("optionsDrawer")),
        Outlet::of<platform::kit::TabView>(QStringLiteral("ISO9660_iso9660TabView")),
        Outlet::of<QCheckBox>(QStringLiteral("ISO9660_cdromXASwitch")),
        Outlet::of<QCheckBox>(QStringLiteral("ISO9660_addAppleExtSwitch")),
        Outlet::of<platform::kit::TableView>(QStringLiteral("ISO9660_sessionLayout")),
        Outlet::of<QPushButton>(QStringLiteral("ISO9660_importButton")),
        Outlet::of<QPushButton>(QStringLiteral("ISO9660_removeImportButton")),
        Outlet::of<QCheckBox>(QStringLiteral("ISO9660_importToSwitch")),
        Outlet::of<platform::kit::Drawer>(QStringLiteral("mp3OptionsDrawer")),
    };
    for (const char* field : kISO9660NameFields)
        outlets.push_back(Outlet::of<platform::kit::TextField>(QString::fromLatin1(field)));
    return outlets;
}

QWidget* ISO9660Page(QWidget* parent) {
    auto* page = new QWidget(parent);
    // The layout installs itself on the page it is given. The loop below reaches it through
    // page->layout(), which would be null without this line.
    new QVBoxLayout(page);
    const QString title = GuiString(GuiKey("ISO 9660 Tab"));
    for (const char* field : kISO9660NameFields)
        page->layout()->addWidget(platform::kit::named(new platform::kit::TextField(page),
                                                       QString::fromLatin1(field), title));
    newSwitch(page, QStringLiteral("ISO9660_cdromXASwitch"), GuiString(GuiKey("CD-ROM XA")));
    newSwitch(page, QStringLiteral("ISO9660_addAppleExtSwitch"),
              GuiString(GuiKey("Apple Extensions")));
    return page;
}

// The drawer hangs on parent->window(), not on parent. Qt gives back the widget itself when it has
// no window above it, so parent must already sit inside the project window when this runs.
platform::kit::Drawer* OptionsDrawer(BaseLayoutWinCtlr& owner, QWidget* parent) {
    auto* drawer = platform::kit::named(
        new platform::kit::Drawer(parent->window(), platform::kit::Drawer::Edge::Right),
        QStringLiteral("optionsDrawer"));
    auto* tabs = platform::kit::named(new platform::kit::TabView(drawer),
                                      QStringLiteral("ISO9660_iso9660TabView"),
                                      GuiString(GuiKey("ISO 9660 Tab")));
    tabs->addTabViewItem(ISO9660Page(tabs), QStringLiteral("iso9660"),
                         GuiString(GuiKey("ISO 9660 Tab")));
    tabs->addTabViewItem(buildSessionTab(owner, tabs), kSessionTabIdentifier,
                         GuiString(GuiKey("Sessions Label")));
    // Set after both tabs are in place, so a selection made while they are being added does not
    // reach the owner. The lambda keeps a reference to owner, not a copy.
    tabs->setDidSelect(
        [&owner](const QString& identifier) { owner.tabViewDidSelectTabViewItem(identifier); });
    drawer->setContentView(tabs);
    return drawer;
}

}  // namespace

// The list is built on the first call and shared by all later ones, so the returned reference
// stays valid for the rest of the run.
const ProjectOutlets& dataLayoutAreaOutlets() {
    static const ProjectOutlets outlets = DataAreaOutlets();
    return outlets;
}

// Returns the area without putting it in a layout; placing it is left to the caller. Call it with
// a parent that is already in the project window, because both drawers are attached to
// area->window().
QWidget* buildDataLayoutArea(BaseLayoutWinCtlr& owner, QWidget* parent) {
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("dataLayoutArea"));
    auto* column = new QVBoxLayout(area);
    const QString title = GuiString(GuiKey("Data Layout Tab"));
    auto* controls = new QHBoxLayout();
    auto* format =
        platform::kit::named(new platform::kit::PopUpButton(area), QStringLiteral("formatButton"),
                             GuiString(GuiKey("Data CD format")));
    platform::kit::setAction(format, projectAction(owner, &BaseLayoutWinCtlr::toggleFormat));
    controls->addWidget(format);
    auto* filter = platform::kit::named(new platform::kit::PopUpButton(area),
                                        QStringLiteral("dataFilterButton"),
                                        GuiString(GuiKey("File Filter Label")));
    filter->addItemWithTitle(QStringLiteral("-"));  // replaced by the filter list on load
    controls->addWidget(filter);
    column->addLayout(controls);
    // The stretch of 1 gives the outline the spare height, while the pop-ups above and the totals
    // below keep their own.
    column->addWidget(platform::kit::named(new platform::kit::OutlineView(area),
                                           QStringLiteral("dataLayoutView"), title),
                      1);
    auto* totals = new QWidget(area);
    new QHBoxLayout(totals);
    for (const char* field : {"totalSizeField", "totalFilesField", "totalSizeTextField"})
        newField(totals, QString::fromLatin1(field), title);
    newButton(totals, QStringLiteral("removeDataTrackButton"), GuiString(GuiKey("Delete")));
    newButton(totals, QStringLiteral("dataOptionsButton"), GuiString(GuiKey("Options")),
              projectAction(owner, &BaseLayoutWinCtlr::DLtoggleDataOptions));
    column->addWidget(totals);
    // The returned drawer is not needed here: later code finds it by its object name,
    // optionsDrawer.
    OptionsDrawer(owner, area);
    // This drawer gets a name but no content view here.
    platform::kit::named(
        new platform::kit::Drawer(area->window(), platform::kit::Drawer::Edge::Right),
        QStringLiteral("mp3OptionsDrawer"));
    return area;
}

}  // namespace gui
