/*
 * Builds two windows from the Kit's controls and registers a builder for each under its layout
 * name, along with a list of typed outlets. registerTestLayouts is the entry point and passes the
 * builders to the shared registry as functions. Each builder takes a WindowController, whose named
 * actions it wires to the controls, and returns a window the caller owns. Outlets are tied to
 * widgets only by object name, so the strings in the builders and in the registration lists have
 * to agree. The gallery also carries its own sample data, held in static sources that outlive any
 * one window.
 */
#include "tests/Platform/Kit/Widgets/TestLayouts.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "Platform/Kit/Widgets/Controls/ColorWell.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/Matrix.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TabView.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"
#include "Platform/Kit/Widgets/Windows/WindowController.h"
#include "tests/Platform/Kit/Widgets/TestSources.h"

namespace testsupport {
namespace {

using namespace platform::kit;

// The title is both the button's text and the third argument to named, so the two cannot drift
// apart. The parent owns the button, and the caller still has to place it in a layout.
QPushButton* Button(QWidget* parent, const QString& name, const QString& title, int tagValue,
                    WindowController& owner, const QString& action) {
    auto* button = named(new QPushButton(title, parent), name, title);
    setTag(button, tagValue);
    setAction(button, owner.action(action));
    return button;
}

// A sheet with OK (Return) and Cancel (Escape), ending itself with 1 or 0.
QDialog* OptionsSheet(QWidget* window, WindowController& owner) {
    // The dialog is a child of the window but also a top-level window of its own, so it takes no
    // room in the window's layout and is destroyed with the window.
    auto* sheet = named(new QDialog(window), QStringLiteral("optionsSheet"));
    sheet->setWindowTitle(QStringLiteral("Burn Options"));
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(named(new QCheckBox(QStringLiteral("Verify written data"), sheet),
                            QStringLiteral("verifySwitch")));
    auto* row = new QHBoxLayout;
    // The tags carry the two results: 0 on Cancel and 1 on the Burn button. Each button also has
    // its own action name, so the owner can tell them apart either way.
    QPushButton* cancel = Button(sheet, QStringLiteral("cancelButton"), QStringLiteral("Cancel"), 0,
                                 owner, QStringLiteral("cancelSheet"));
    QPushButton* ok = Button(sheet, QStringLiteral("okButton"), QStringLiteral("Burn"), 1, owner,
                             QStringLiteral("okSheet"));
    setKeyEquivalent(cancel, QStringLiteral("\x1b"));
    setKeyEquivalent(ok, QStringLiteral("\r"));
    // The stretch comes first and takes up the spare width, which pushes both buttons to the right
    // edge.
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(ok);
    layout->addLayout(row);
    return sheet;
}

// Every widget made here hangs below the window, so the returned pointer owns the whole tree. The
// track table gets columns but no data source; whoever uses the window has to set one.
std::unique_ptr<Window> BuildTestWindow(WindowController& owner) {
    auto window = std::make_unique<Window>();
    named(window.get(), QStringLiteral("testWindow"));
    window->setTitle(QStringLiteral("Burn Test"));  // a document's name replaces it
    auto* layout = new QVBoxLayout(window.get());
    auto* popUp = named(new PopUpButton(window.get()), QStringLiteral("speedPopUp"));
    // The number given with an item follows its title where there is a figure, 8 for 8x and 128
    // for 128x, while Maximum gets 0. The separator sits between them, so an item's position and
    // its number are different things.
    popUp->addItemWithTitle(QStringLiteral("Maximum"), 0);
    popUp->addSeparator();
    popUp->addItemWithTitle(QStringLiteral("8x"), 8);
    popUp->addItemWithTitle(QStringLiteral("128x"), 128);
    setAction(popUp, owner.action(QStringLiteral("speedChosen")));
    layout->addWidget(popUp);
    auto* matrix = named(new Matrix(window.get()), QStringLiteral("modeMatrix"));
    matrix->addCell(QStringLiteral("Track at once"), 1);
    matrix->addCell(QStringLiteral("Disc at once"), 2);
    setAction(matrix, owner.action(QStringLiteral("modeChosen")));
    layout->addWidget(matrix);
    layout->addWidget(
        named(new TextField(window.get()), QStringLiteral("titleField"), QStringLiteral("Title")));
    auto* table =
        named(new TableView(window.get()), QStringLiteral("trackTable"), QStringLiteral("Tracks"));
    table->addTableColumn({QStringLiteral("Track"), QStringLiteral("#")}, 40);
    table->addTableColumn(
        {QStringLiteral("Title"), QStringLiteral("Title"), ColumnKind::Text, true});
    layout->addWidget(table);
    layout->addWidget(Button(window.get(), QStringLiteral("burnButton"), QStringLiteral("Burn"), 7,
                             owner, QStringLiteral("burnDisc")));
    // The returned pointer can be dropped because the window already owns the sheet. It is found
    // later by its name, optionsSheet, and is not added to the layout.
    OptionsSheet(window.get(), owner);
    return window;
}

QWidget* Group(const QString& title, QWidget* parent, QLayout* content) {
    // Setting the layout on the box also moves the layout's widgets under the box. That is why
    // callers may create them with another parent and fill a layout that has no widget yet.
    auto* box = new QGroupBox(title, parent);
    box->setLayout(content);
    return box;
}

QWidget* ButtonsAndFields(QWidget* parent, WindowController& owner) {
    // The form has no parent while it is being filled; Group installs it at the end and thereby
    // takes ownership of it. Until then the controls belong to the parent passed in.
    auto* form = new QFormLayout;
    auto* popUp = named(new PopUpButton(parent), QStringLiteral("galleryPopUp"));
    for (const char* title : {"Maximum", "48x", "24x", "8x"})
        popUp->addItemWithTitle(QString::fromLatin1(title));
    form->addRow(QStringLiteral("Write speed:"), popUp);
    auto* pullDown = named(new PopUpButton(parent, true), QStringLiteral("galleryPullDown"));
    pullDown->addItemWithTitle(QStringLiteral("Add Files"));
    pullDown->addItemWithTitle(QStringLiteral("New Folder"), 1);
    pullDown->addItemWithTitle(QStringLiteral("Import Session"), 2);
    form->addRow(QStringLiteral("Pull-down:"), pullDown);
    form->addRow(QStringLiteral("Volume name:"),
                 named(new TextField(parent), QStringLiteral("galleryField")));
    form->addRow(QStringLiteral("Label:"),
                 named(TextField::label(QStringLiteral("650 MB free of 700 MB"), parent),
                       QStringLiteral("galleryLabel")));
    auto* well = named(new ColorWell(parent), QStringLiteral("galleryColorWell"));
    well->setColor(QColor(0x33, 0x66, 0xcc));
    form->addRow(QStringLiteral("Progress colour:"), well);
    auto* check = named(new QCheckBox(QStringLiteral("Verify written data"), parent),
                        QStringLiteral("galleryCheck"));
    check->setChecked(true);
    // A null label leaves the label column empty and keeps the box in line with the other fields.
    // Passing the widget alone would make it span both columns.
    form->addRow(QString(), check);
    auto* matrix = named(new Matrix(parent), QStringLiteral("galleryMatrix"));
    matrix->addCell(QStringLiteral("Close the disc"), 1);
    matrix->addCell(QStringLiteral("Leave the session open"), 2);
    // Row 0 is the first cell added, Close the disc, which was given the number 1. Rows count from
    // 0 whatever numbers the cells carry.
    matrix->selectCellAtRow(0);
    form->addRow(QStringLiteral("After burning:"), matrix);
    auto* slider = named(new QSlider(Qt::Horizontal, parent), QStringLiteral("gallerySlider"));
    setSliderSteps(slider, 9);
    form->addRow(QStringLiteral("Speed:"), slider);
    auto* bar = named(new QProgressBar(parent), QStringLiteral("galleryProgress"));
    setDoubleValue(bar, 42.0, 100.0);
    form->addRow(QStringLiteral("Progress:"), bar);
    // Shares the burnDisc action with the test window's button but has tag 1 where that one has 7,
    // so a handler can tell them apart by tag.
    form->addRow(QString(), Button(parent, QStringLiteral("galleryBurn"), QStringLiteral("Burn"), 1,
                                   owner, QStringLiteral("burnDisc")));
    return Group(QStringLiteral("Controls"), parent, form);
}

// A tab's page is named by its identifier, so the views inside keep their own outlet names.
QWidget* Page(QWidget* content) {
    // The page starts without a parent and belongs to nobody until it is handed to the tab view.
    // Adding the content to its layout makes the page the content's parent, so a table or outline
    // made without a parent is owned from here on.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return page;
}

QWidget* Lists(QWidget* parent) {
    auto* tabs =
        named(new TabView(parent), QStringLiteral("galleryTabs"), QStringLiteral("Contents"));
    auto* table = new TableView;
    table->addTableColumn({QStringLiteral("Track"), QStringLiteral("#")}, 36);
    table->addTableColumn({QStringLiteral("Title"), QStringLiteral("Title")}, 200);
    table->addTableColumn(
        {QStringLiteral("Use"), QStringLiteral("Use"), ColumnKind::CheckBox, true});
    named(table, QStringLiteral("galleryTable"), QStringLiteral("Tracks"));
    // The table receives the source by address, so the source has to outlive this call; static
    // storage sees to that. It also means that all galleries built in one process share these
    // rows, and an edit or drop made in one is still there in the next.
    static RowsSource rows({{QStringLiteral("Opening Theme"), true},
                            {QStringLiteral("Second Movement"), false},
                            {QStringLiteral("Finale (live)"), true}});
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    tabs->addTabViewItem(Page(table), QStringLiteral("tracks"), QStringLiteral("Tracks"));
    auto* outline =
        named(new OutlineView, QStringLiteral("galleryOutline"), QStringLiteral("Files"));
    outline->addTableColumn({QStringLiteral("Name"), QStringLiteral("Name")});
    // The lambda runs once, on the first call, so building a second gallery does not append the
    // items again. The arguments are parent id, own id, name and folder flag: Pictures is 3 under
    // the root, Holiday is 4 under 3, and beach.jpg is 5 under 4.
    static TreeSource tree = [] {
        TreeSource t;
        t.add(0, 1, QStringLiteral("VIDEO_TS"), true);
        t.add(1, 2, QStringLiteral("VIDEO_TS.IFO"), false);
        t.add(0, 3, QStringLiteral("Pictures"), true);
        t.add(3, 4, QStringLiteral("Holiday"), true);
        t.add(4, 5, QStringLiteral("beach.jpg"), false);
        return t;
    }();
    outline->setDataSource(&tree);
    // Comes after the source is set because the id 3, Pictures, has a meaning only through that
    // source.
    outline->expandItem(3, true);
    tabs->addTabViewItem(Page(outline), QStringLiteral("files"), QStringLiteral("Files"));
    return tabs;
}

std::unique_ptr<Window> BuildGallery(WindowController& owner) {
    auto window = std::make_unique<Window>();
    named(window.get(), QStringLiteral("galleryWindow"));
    window->setTitle(QStringLiteral("Kit Gallery"));
    auto* layout = new QHBoxLayout(window.get());
    layout->addWidget(ButtonsAndFields(window.get(), owner));
    // With stretch 1 against the default 0 of the controls, the lists take the extra width when
    // the window grows.
    layout->addWidget(Lists(window.get()), 1);
    // The drawer is attached to the window's right edge and, like the options sheet, is not put
    // into the layout.
    auto* drawer =
        named(new Drawer(window.get(), Drawer::Edge::Right), QStringLiteral("galleryDrawer"));
    drawer->setContentView(new QLabel(QStringLiteral("Options drawer")));
    window->resize(860, 420);
    return window;
}

}  // namespace

void registerTestLayouts() {
    LayoutRegistry& registry = LayoutRegistry::shared();
    // Testing one name is enough for both, since the two layouts are added together below. This
    // makes repeated calls harmless, so each test may call it first.
    if (registry.contains(kTestWindowLayout))
        return;
    // Each outlet pairs a type with an object name set in BuildTestWindow or OptionsSheet.
    // Renaming or retyping a widget there needs the same change here. The sheet's own buttons are
    // listed beside the window's controls.
    registry.add(kTestWindowLayout,
                 {Outlet::of<Window>(QStringLiteral("testWindow")),
                  Outlet::of<PopUpButton>(QStringLiteral("speedPopUp")),
                  Outlet::of<Matrix>(QStringLiteral("modeMatrix")),
                  Outlet::of<TextField>(QStringLiteral("titleField")),
                  Outlet::of<TableView>(QStringLiteral("trackTable")),
                  Outlet::of<QPushButton>(QStringLiteral("burnButton")),
                  Outlet::of<QDialog>(QStringLiteral("optionsSheet")),
                  Outlet::of<QPushButton>(QStringLiteral("okButton")),
                  Outlet::of<QPushButton>(QStringLiteral("cancelButton"))},
                 BuildTestWindow);
    // Lists just four of the gallery's named views; others, such as gallerySlider, have a name but
    // no outlet.
    registry.add(kGalleryLayout,
                 {Outlet::of<PopUpButton>(QStringLiteral("galleryPopUp")),
                  Outlet::of<TableView>(QStringLiteral("galleryTable")),
                  Outlet::of<OutlineView>(QStringLiteral("galleryOutline")),
                  Outlet::of<Drawer>(QStringLiteral("galleryDrawer"))},
                 BuildGallery);
}

}  // namespace testsupport
