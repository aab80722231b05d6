/*
 * Builds the widgets of the disc information window in code and registers them as a layout under
 * kDiscInfoLayout. The window is a column of recorder chooser, fact rows, detail switch, track
 * table and command buttons, with two hidden dialogs as its children. Widgets are tied to the
 * controller by strings: an object name to find one by, and an action name that owner.action()
 * turns into what a click runs. The names listed as outlets at registration have to agree with the
 * names given while building. Fact rows and table columns come from constant tables, which also
 * fix their order on screen.
 */
#include "GUI/DiscInfo/DiscInfoLayout.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"
#include "Platform/Kit/Widgets/Windows/WindowController.h"

namespace gui {
namespace {

using namespace platform::kit;

// One fact line: the object name of its value label and the text key of its caption.
struct FactRow {
    const char* outlet;
    const char* labelKey;
};

// Read twice, by Build for the rows and by registerDiscInfoLayout for the outlets, so an entry
// added here gets both its label and its outlet.
constexpr FactRow kFacts[] = {
    {"driveStatus", GuiKey("Drive Status Label")}, {"discType", GuiKey("Disc Type Label")},
    {"discStatus", GuiKey("Disc Status Label")},   {"rewritable", GuiKey("Rewritable Label")},
    {"usedSpace", GuiKey("Used Space Label")},     {"freeSpace", GuiKey("Free Space Label")},
    {"numSessions", GuiKey("Sessions Label")},     {"numTracks", GuiKey("Tracks Label")},
};

// One table column. The identifier is compared as plain text in trackCellValue and
// cdTextCellValue, where a name without a match gives an empty cell, so both sides must change
// together.
struct ColumnText {
    const char* identifier;
    const char* titleKey;
    int width;
};

// The widths add up to 440, which fits the minimum table width of 480 set in Build.
constexpr ColumnText kTrackColumns[] = {
    {"Session", GuiKey("Session Column"), 70}, {"Track", GuiKey("Track Column"), 60},
    {"Mode", GuiKey("Mode Column"), 110},      {"StartAdd", GuiKey("Start Column"), 100},
    {"Length", GuiKey("Length Column"), 100},
};

// The CD-Text sheet hangs inside the window, so the window is wider than the sheet's table.
constexpr int kCdTextTableWidth = 640;
// 640 + 60 = 700, leaving 60 for the margins around the sheet's table.
constexpr int kWindowMinimumWidth = kCdTextTableWidth + 60;

// The widths add up to 620, so the columns fit the 640 wide table with 20 to spare for its frame.
constexpr ColumnText kCdTextColumns[] = {
    {"CDTextTrack", GuiKey("Track Column"), 50},
    {"CDTextTitle", GuiKey("Title Column"), 150},
    {"CDTextPerformer", GuiKey("Performer Column"), 120},
    {"CDTextSongWriter", GuiKey("Songwriter Column"), 100},
    {"CDTextComposer", GuiKey("Composer Column"), 100},
    {"CDTextArranger", GuiKey("Arranger Column"), 100},
};

// A value beside its caption: the caption labels it (the form makes the caption its label),
// and names it for assistive tools, which read the value as its text.
void AddFact(QFormLayout* form, QWidget* parent, const char* outlet, const char* captionKey) {
    // The caption keeps its colon on screen, but the accessible name drops it: "Tracks:" is named
    // "Tracks". Just one trailing colon is removed.
    const QString caption = GuiString(captionKey);
    QString name = caption;
    if (name.endsWith(u':'))
        name.chop(1);
    auto* value = named(new QLabel(parent), QString::fromLatin1(outlet), name);
    // Lets a person mark and copy a value, which a plain label does not allow.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(caption, value);
}

// Makes a button whose click runs the owner's action of that name. The name is a string, so the
// compiler does not notice when it stops matching the controller's method.
QPushButton* Command(WindowController& owner, QWidget* parent, const char* key, const char* outlet,
                     const char* actionName) {
    auto* button = named(new QPushButton(GuiString(key), parent), QString::fromLatin1(outlet));
    setAction(button, owner.action(QString::fromLatin1(actionName)));
    return button;
}

// Taking the array by reference lets the compiler deduce N, so the loop covers the whole column
// table and no count has to be kept in step.
template <size_t N>
TableView* Table(QWidget* parent, const char* outlet, const char* titleKey,
                 const ColumnText (&columns)[N]) {
    auto* table = named(new TableView(parent), QString::fromLatin1(outlet), GuiString(titleKey));
    for (const ColumnText& column : columns)
        table->addTableColumn({QString::fromLatin1(column.identifier), GuiString(column.titleKey)},
                              column.width);
    // One whole row at a time, since the controller keeps a single selected track number.
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return table;
}

// The dialog has the window as its parent, so it is destroyed with the window and needs no owner
// of its own.
void BuildCdTextSheet(WindowController& owner, Window* window) {
    auto* sheet = named(new QDialog(window), QStringLiteral("cdTextDisplayPanel"),
                        GuiString(GuiKey("CD-Text Title")));
    auto* column = new QVBoxLayout(sheet);
    TableView* table = Table(sheet, "cdTextDisplayView", GuiKey("CD-Text Title"), kCdTextColumns);
    table->setMinimumSize(kCdTextTableWidth, 260);
    column->addWidget(table);
    QPushButton* ok =
        Command(owner, sheet, GuiKey("OK"), "cdTextDisplayOkButton", "closeCDTextDisplay");
    // Return presses OK.
    setKeyEquivalent(ok, QStringLiteral("\r"));
    column->addWidget(ok, 0, Qt::AlignRight);
    sheet->hide();
}

// Has the same two-part shape as the CD-Text sheet: content on top, one button at the lower right.
// AddFact is reused for the block count and elapsed time, so these are plain labels found by name,
// like the facts in the window.
void BuildExtractSheet(WindowController& owner, Window* window) {
    auto* sheet = named(new QDialog(window), QStringLiteral("extractTrackPanel"),
                        GuiString(GuiKey("Extract Progress Title")));
    auto* column = new QVBoxLayout(sheet);
    auto* form = new QFormLayout();
    AddFact(form, sheet, "extractSectorsField", GuiKey("Blocks Label"));
    AddFact(form, sheet, "extractTimeField", GuiKey("Time Elapsed Label"));
    column->addLayout(form);
    auto* bar = named(new QProgressBar(sheet), QStringLiteral("extractProgressBar"),
                      GuiString(GuiKey("Extract Progress Title")));
    bar->setMinimumWidth(320);
    column->addWidget(bar);
    // The button and its action share one name; the first string is the object name, the second
    // the action.
    QPushButton* cancel = Command(owner, sheet, GuiKey("Cancel"), "extractCancel", "extractCancel");
    // Escape, character 0x1b, presses Cancel.
    setKeyEquivalent(cancel, QStringLiteral("\x1b"));
    column->addWidget(cancel, 0, Qt::AlignRight);
    sheet->hide();
}

// The unique_ptr holds the window until it is returned. Widgets are made with the window or a
// sheet as parent, and the inner layouts are adopted by addLayout, so the raw pointers here need
// no delete.
std::unique_ptr<Window> Build(WindowController& owner) {
    auto window = std::make_unique<Window>();
    window->setObjectName(QStringLiteral("discInfoWindow"));
    window->setTitle(GuiString(GuiKey("Disc Info Title")));
    auto* column = new QVBoxLayout(window.get());
    auto* drive = new QHBoxLayout();
    const QString recorder = GuiString(GuiKey("Recorder Label"));
    auto* popUp = named(new PopUpButton(window.get()), QStringLiteral("srcDrive"), recorder);
    setAction(popUp, owner.action(QStringLiteral("changedSrcDrive")));
    drive->addWidget(new QLabel(recorder, window.get()));
    // The stretch of 1 gives spare width to the chooser, not to its label or the Refresh button.
    drive->addWidget(popUp, 1);
    drive->addWidget(
        Command(owner, window.get(), GuiKey("Refresh"), "refreshButton", "refreshDriveList"));
    column->addLayout(drive);
    auto* facts = new QFormLayout();
    for (const FactRow& fact : kFacts)
        AddFact(facts, window.get(), fact.outlet, fact.labelKey);
    column->addLayout(facts);
    auto* detail = named(new QCheckBox(GuiString(GuiKey("Detailed Mode")), window.get()),
                         QStringLiteral("detailSwitch"));
    setAction(detail, owner.action(QStringLiteral("toggleDetailMode")));
    column->addWidget(detail);
    TableView* tracks =
        Table(window.get(), "discInfoLayout", GuiKey("Tracks Label"), kTrackColumns);
    tracks->setMinimumSize(480, 220);
    // The table alone has a stretch factor, so it takes the extra height when the window grows.
    column->addWidget(tracks, 1);
    auto* commands = new QHBoxLayout();
    commands->addWidget(
        Command(owner, window.get(), GuiKey("CD-Text"), "cdTextButton", "displayCDText"));
    commands->addWidget(
        Command(owner, window.get(), GuiKey("Extract"), "extractButton", "extractTrack"));
    commands->addWidget(Command(owner, window.get(), GuiKey("Erase"), "eraseButton", "eraseDisc"));
    commands->addWidget(Command(owner, window.get(), GuiKey("Eject"), "ejectButton", "ejectDisc"));
    // Pushes Close to the right edge, apart from the commands that act on the disc.
    commands->addStretch();
    commands->addWidget(
        Command(owner, window.get(), GuiKey("Close"), "closeButton", "closeDiscInfo"));
    column->addLayout(commands);
    BuildCdTextSheet(owner, window.get());
    BuildExtractSheet(owner, window.get());
    window->setMinimumWidth(kWindowMinimumWidth);
    return window;
}

}  // namespace

// May be called repeatedly: once the registry has the layout, a further call changes nothing.
void registerDiscInfoLayout() {
    LayoutRegistry& registry = LayoutRegistry::shared();
    if (registry.contains(kDiscInfoLayout))
        return;
    // Each entry pairs a widget type with an object name, and both must match what Build creates
    // under that name.
    std::vector<Outlet> outlets{
        Outlet::of<PopUpButton>(QStringLiteral("srcDrive")),
        Outlet::of<QCheckBox>(QStringLiteral("detailSwitch")),
        Outlet::of<TableView>(QStringLiteral("discInfoLayout")),
        Outlet::of<QDialog>(QStringLiteral("cdTextDisplayPanel")),
        Outlet::of<TableView>(QStringLiteral("cdTextDisplayView")),
        Outlet::of<QPushButton>(QStringLiteral("cdTextDisplayOkButton")),
        Outlet::of<QDialog>(QStringLiteral("extractTrackPanel")),
        Outlet::of<QLabel>(QStringLiteral("extractSectorsField")),
        Outlet::of<QLabel>(QStringLiteral("extractTimeField")),
        Outlet::of<QProgressBar>(QStringLiteral("extractProgressBar")),
        Outlet::of<QPushButton>(QStringLiteral("extractCancel")),
    };
    for (const FactRow& fact : kFacts)
        outlets.push_back(Outlet::of<QLabel>(QString::fromLatin1(fact.outlet)));
    for (const char* button :
         {"extractButton", "eraseButton", "ejectButton", "closeButton", "cdTextButton"})
        outlets.push_back(Outlet::of<QPushButton>(QString::fromLatin1(button)));
    // Build is handed over as a function; it needs the owning controller, which is not known here.
    registry.add(kDiscInfoLayout, std::move(outlets), Build);
}

}  // namespace gui
