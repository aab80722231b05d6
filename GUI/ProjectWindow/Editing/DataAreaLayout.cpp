/*
 * Builds the data area of a project window: the format and filter pop-ups, the outline, a row of
 * totals and buttons, and the drawers with the ISO 9660 and session options. buildDataLayoutArea
 * makes the controls and ties their actions to the window controller, which later finds them by
 * object name, so the names here must match those the controller looks up. The controller's layout
 * type, format and Apple extension flag are read while building, so they must be set first.
 * RenameGate stays on the outline afterwards and decides at each mouse press whether a click may
 * start a rename.
 */
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/ProjectWindow/Editing/DataOutlineHelpers.h"
#include "GUI/ProjectWindow/Sessions/SessionImport.h"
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

// Paired by index with kISO9660NameLabels, so a field added, removed or moved here needs the same
// change there. DataEditing.cpp looks the fields up by these same names.
constexpr const char* kISO9660NameFields[] = {
    "ISO9660_volumeSetNameField", "ISO9660_systemNameField", "ISO9660_publisherNameField",
    "ISO9660_preparerNameField"};

// Pairs each control's object name with the widget type it is declared as. A control renamed or
// given another class in the building code must be changed here as well.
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
        Outlet::of<QPushButton>(QStringLiteral("addDataItemButton")),
        Outlet::of<QPushButton>(QStringLiteral("newDataFolderButton")),
    };
    // The four name fields come from the shared array, so this list and ISO9660Page cannot drift
    // apart.
    for (const char* field : kISO9660NameFields)
        outlets.push_back(Outlet::of<platform::kit::TextField>(QString::fromLatin1(field)));
    return outlets;
}

// The label at index i belongs to the field at index i of kISO9660NameFields; the loop in
// ISO9660Page runs over the length of the field array, so this one must not be shorter.
constexpr const char* kISO9660NameLabels[] = {GuiKey("Volume Set Name"), GuiKey("System Name"),
                                              GuiKey("Publisher Name"), GuiKey("Preparer Name")};

QWidget* ISO9660Page(BaseLayoutWinCtlr& owner, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    auto* names = new QFormLayout();
    for (size_t i = 0; i < std::size(kISO9660NameFields); ++i) {
        const QString label = GuiString(kISO9660NameLabels[i]);
        names->addRow(label,
                      platform::kit::named(new platform::kit::TextField(page),
                                           QString::fromLatin1(kISO9660NameFields[i]), label));
    }
    column->addLayout(names);
    platform::kit::setAction(
        newSwitch(page, QStringLiteral("ISO9660_cdromXASwitch"), GuiString(GuiKey("CD-ROM XA"))),
        projectAction(owner, &BaseLayoutWinCtlr::DLtoggleCDXAMode));
    auto* apple = newSwitch(page, QStringLiteral("ISO9660_addAppleExtSwitch"),
                            GuiString(GuiKey("Apple Extensions")));
    // The stored state is set before the action is attached, so building the page cannot run
    // DLtoggleAppleExt, which would post a layout change.
    apple->setChecked(owner.useAppleExt);
    platform::kit::setAction(apple, projectAction(owner, &BaseLayoutWinCtlr::DLtoggleAppleExt));
    column->addStretch(1);
    return page;
}

// The disc formats a data layout offers, with their DataDiscFormat codes as tags.
struct Format {
    const char* key;
    int tag;
};
// The combined tags are sums of the single ones: ISO 9660 + HFS is 256 + 1 = 257, Joliet + ISO +
// HFS+ is 512 + 256 + 2 = 770, and UDF 1.02 + 1.50 is 16 + 32 = 48.
// BaseLayoutWinCtlr::toggleFormat compares against these numbers literally, so a new or changed
// tag has to be handled there too.
constexpr Format kFormats[] = {
    {GuiKey("Format ISO 9660"), 256},
    {GuiKey("Format Joliet"), 512},
    {GuiKey("Format ISO 9660 + HFS"), 257},
    {GuiKey("Format ISO 9660 + HFS+"), 258},
    {GuiKey("Format Joliet + HFS"), 513},
    {GuiKey("Format Joliet + HFS+"), 514},
    {GuiKey("Format HFS"), 1},
    {GuiKey("Format HFS+"), 2},
    {GuiKey("Format Joliet + ISO + HFS"), 769},
    {GuiKey("Format Joliet + ISO + HFS+"), 770},
    {GuiKey("Format UDF 1.02"), 16},
    {GuiKey("Format UDF 1.50"), 32},
    {GuiKey("Format UDF 1.02 + 1.50"), 48},
    {GuiKey("Format DVD-Video"), 64},
};

// Fills the pop-up and selects the entry whose tag equals the window's current format. In an MP3
// window it stays without items.
void FillFormats(BaseLayoutWinCtlr& owner, platform::kit::PopUpButton& popUp) {
    if (owner.currentLayoutType == kLayoutMP3)
        return;  // an MP3 CD is always Joliet
    for (const Format& format : kFormats)
        popUp.addItemWithTitle(GuiString(format.key), format.tag);
    // A format that is not in the table leaves nothing selected, so the pop-up does not show a
    // format the window does not have.
    if (!popUp.selectItemWithTag(static_cast<int>(owner.formatType)))
        popUp.selectItemAtIndex(-1);
}

// Qt starts an edit on a click on an already selected row; the window renames only on a
// second click on the one selected row its last click chose.
class RenameGate final : public QObject {
  public:
    // The outline is the parent, so the gate is deleted with it. The filter sits on the viewport
    // because Qt delivers the mouse events of an item view there.
    RenameGate(BaseLayoutWinCtlr& owner, platform::kit::OutlineView& outline)
        : QObject(&outline), owner_(owner), outline_(outline) {
        outline.viewport()->installEventFilter(this);
    }

  protected:
    // Runs before the outline handles the press, so the edit triggers set here already apply to
    // that same click. Say no row was chosen and row 4 is clicked: the gate sees no match and
    // allows only the edit key, then singleDataAction records 4 in lastRowSelected. The next press
    // on row 4 matches and adds SelectedClicked.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex pressed = outline_.indexAt(at);
        // Counted, not listed: a press may come with a million rows selected.
        const int selected = outline_.selectedRow();
        // All conditions must hold: the press hits an item, exactly one row is selected, that row
        // is the one recorded by the last click, the pressed item lies in it, and no background
        // work is using the layout. The row is compared through column 0, so a press in another
        // column of the same row counts too.
        const bool second = pressed.isValid() && outline_.numberOfSelectedRows() == 1 &&
                            selected == owner_.lastRowSelected &&
                            outline_.visibleRowOf(pressed.siblingAtColumn(0)) == selected &&
                            !owner_.layoutIsBusy();
        // Set on every press in both directions, so a permission given for one click does not
        // linger for the next. Editing by key stays possible either way.
        outline_.setEditTriggers(second ? QAbstractItemView::SelectedClicked |
                                              QAbstractItemView::EditKeyPressed
                                        : QAbstractItemView::EditKeyPressed);
        // The press is only observed; returning true would swallow it and the outline could no
        // longer select.
        return false;
    }

  private:
    BaseLayoutWinCtlr& owner_;
    platform::kit::OutlineView& outline_;
};

// Builds the drawer on the right edge of the window and fills it with the two option tabs. The
// parent must already belong to its final window, since the drawer attaches to whatever
// parent->window() gives at this moment.
platform::kit::Drawer* OptionsDrawer(BaseLayoutWinCtlr& owner, QWidget* parent) {
    auto* drawer = platform::kit::named(
        new platform::kit::Drawer(parent->window(), platform::kit::Drawer::Edge::Right),
        QStringLiteral("optionsDrawer"));
    auto* tabs = platform::kit::named(new platform::kit::TabView(drawer),
                                      QStringLiteral("ISO9660_iso9660TabView"),
                                      GuiString(GuiKey("ISO 9660 Tab")));
    // The previous-session tab is "2".
    tabs->addTabViewItem(ISO9660Page(owner, tabs), QStringLiteral("1"),
                         GuiString(GuiKey("ISO 9660 Tab")));
    // Has to stay the second tab: toggleFormat switches to it by index 1 for the UDF formats.
    tabs->addTabViewItem(buildSessionTab(owner, tabs), kSessionTabIdentifier,
                         GuiString(GuiKey("Sessions Label")));
    // Connected after both tabs are added, so a selection made while adding them does not reach
    // the controller.
    tabs->setDidSelect(
        [&owner](const QString& identifier) { owner.tabViewDidSelectTabViewItem(identifier); });
    drawer->setContentView(tabs);
    return drawer;
}

}  // namespace

// The pointer is not kept because the gate belongs to the outline through its QObject parent.
void dataoutline::InstallRenameGate(BaseLayoutWinCtlr& owner, platform::kit::OutlineView& outline) {
    new RenameGate(owner, outline);
}

// The list is built at the first call and then shared, so the returned reference stays valid until
// the program ends.
const ProjectOutlets& dataLayoutAreaOutlets() {
    static const ProjectOutlets outlets = DataAreaOutlets();
    return outlets;
}

QWidget* buildDataLayoutArea(BaseLayoutWinCtlr& owner, QWidget* parent) {
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("dataLayoutArea"));
    auto* column = new QVBoxLayout(area);
    const QString title = GuiString(GuiKey("Data Layout Tab"));
    auto* controls = new QHBoxLayout();
    auto* format =
        platform::kit::named(new platform::kit::PopUpButton(area), QStringLiteral("formatButton"),
                             GuiString(GuiKey("Data CD format")));
    FillFormats(owner, *format);
    // Attached after FillFormats, so the initial selection is not taken for a choice by the user.
    platform::kit::setAction(format, projectAction(owner, &BaseLayoutWinCtlr::toggleFormat));
    controls->addWidget(format);
    auto* filter = platform::kit::named(new platform::kit::PopUpButton(area),
                                        QStringLiteral("dataFilterButton"),
                                        GuiString(GuiKey("File Filter Label")));
    filter->addItemWithTitle(QStringLiteral("-"));  // replaced by the filter list on load
    platform::kit::setAction(filter, projectAction(owner, &BaseLayoutWinCtlr::dataFilterChange));
    controls->addWidget(filter);
    controls->addStretch(1);
    column->addLayout(controls);
    auto* outline = platform::kit::named(new platform::kit::OutlineView(area),
                                         QStringLiteral("dataLayoutView"), title);
    // Needs the finished outline, as the gate installs itself on its viewport.
    dataoutline::InstallRenameGate(owner, *outline);
    column->addWidget(outline, 1);
    auto* totals = new QWidget(area);
    // The layout attaches itself to totals through its constructor; the spacer below is added
    // through totals->layout(), which would be null without it.
    new QHBoxLayout(totals);
    for (const char* field : {"totalSizeField", "totalFilesField", "totalSizeTextField"})
        newField(totals, QString::fromLatin1(field), title);
    // Decides once, at building time, whether Add and Delete go to the MP3 or to the data
    // handlers. A later change of currentLayoutType would not rewire the buttons.
    const bool mp3 = owner.currentLayoutType == kLayoutMP3;
    totals->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding));
    newButton(totals, QStringLiteral("addDataItemButton"), GuiString(GuiKey("Add")),
              projectAction(owner, mp3 ? &BaseLayoutWinCtlr::DLaddMp3Item
                                       : &BaseLayoutWinCtlr::DLaddDataItem));
    newButton(totals, QStringLiteral("newDataFolderButton"), GuiString(GuiKey("New Folder")),
              projectAction(owner, &BaseLayoutWinCtlr::DLnewDataItem));
    newButton(totals, QStringLiteral("removeDataTrackButton"), GuiString(GuiKey("Delete")),
              projectAction(owner, mp3 ? &BaseLayoutWinCtlr::DLremoveMp3Item
                                       : &BaseLayoutWinCtlr::DLremoveDataItem));
    newButton(totals, QStringLiteral("dataOptionsButton"), GuiString(GuiKey("Options")),
              projectAction(owner, &BaseLayoutWinCtlr::DLtoggleDataOptions));
    column->addWidget(totals);
    // The returned drawer is not needed here: its parent owns it, and DLtoggleDataOptions finds it
    // by name.
    OptionsDrawer(owner, area);
    platform::kit::named(
        new platform::kit::Drawer(area->window(), platform::kit::Drawer::Edge::Right),
        QStringLiteral("mp3OptionsDrawer"));
    return area;
}

}  // namespace gui
