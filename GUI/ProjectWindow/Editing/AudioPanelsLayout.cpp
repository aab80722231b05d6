/*
 * Builds the CD-Text editor sheet, the panel for choosing among several CDDB matches and two
 * file-type pop-up views, all under one nib widget. The builders give widgets object names, and
 * the outlet list declares those names with the widget types, so a rename or a change of type has
 * to be made in both places. Buttons and pop-ups hold no logic of their own: they forward to
 * member functions of the owner. The CD-Text rows come from parallel arrays read with one index.
 */
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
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

// Joins the three pieces into an object name: "CDTDisc", "Title" and "Field" give
// "CDTDiscTitleField". The outlet list and the page builder both form their names here, which
// keeps the two in step.
QString PartOutlet(const char* prefix, const char* part, const char* suffix) {
    return QString::fromLatin1(prefix) + QString::fromLatin1(part) + QString::fromLatin1(suffix);
}

ProjectOutlets AudioPanelOutlets() {
    // Fifteen outlets with fixed names come first; the loop below adds three for each of the five
    // CD-Text parts, thirty in all.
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
    // For "Title" this adds CDTDiscTitleField, CDTTrackTitleField and CDTApplyTitleButton. There
    // is no apply button for the disc, as only the track page is built with them.
    for (const char* part : kCDTextParts) {
        outlets.push_back(
            Outlet::of<platform::kit::TextField>(PartOutlet("CDTDisc", part, "Field")));
        outlets.push_back(
            Outlet::of<platform::kit::TextField>(PartOutlet("CDTTrack", part, "Field")));
        outlets.push_back(Outlet::of<QPushButton>(PartOutlet("CDTApply", part, "Button")));
    }
    return outlets;
}

// What people hear each field called, in the record's order.
constexpr const char* kCDTextLabels[] = {GuiKey("CD-Text Title Label"),
                                         GuiKey("CD-Text Performer Label"),
                                         GuiKey("CD-Text Songwriter Label"),
                                         GuiKey("CD-Text Composer Label"),
                                         GuiKey("CD-Text Arranger Label")};

using ProjectAction = void (BaseLayoutWinCtlr::*)(QObject*);
// Read with the same index as kCDTextParts and kCDTextLabels. If one array is reordered alone, a
// button named and placed for one field would apply another.
constexpr ProjectAction kApplyActions[] = {
    &BaseLayoutWinCtlr::CDTapplyToAllTitle, &BaseLayoutWinCtlr::CDTapplyToAllPerformer,
    &BaseLayoutWinCtlr::CDTapplyToAllSongwriter, &BaseLayoutWinCtlr::CDTapplyToAllComposer,
    &BaseLayoutWinCtlr::CDTapplyToAllArranger};

// One labelled field per CD-Text part; the track page has the apply-to-all buttons.
QWidget* CDTextPage(BaseLayoutWinCtlr& owner, QWidget* parent, const char* prefix, bool apply) {
    // The prefix, "CDTDisc" or "CDTTrack", is what keeps the field names of the two pages apart.
    // Each part takes one grid row: label in column 0, field in column 1 and, if asked for, the
    // button in column 2.
    auto* page = new QWidget(parent);
    auto* grid = new QGridLayout(page);
    // The bound has to equal the length of the three parallel arrays, and the track page relies on
    // rows 0 to 4 being the ones used.
    for (int f = 0; f < 5; ++f) {
        const QString label = GuiString(kCDTextLabels[f]);
        grid->addWidget(new QLabel(label, page), f, 0);
        // The label text is handed over as well because the QLabel beside the field is not set as
        // its buddy, so nothing else here ties the two together.
        auto* field = platform::kit::named(new platform::kit::TextField(page),
                                           PartOutlet(prefix, kCDTextParts[f], "Field"), label);
        field->setMinimumWidth(280);
        grid->addWidget(field, f, 1);
        if (apply)
            grid->addWidget(newButton(page, PartOutlet("CDTApply", kCDTextParts[f], "Button"),
                                      GuiString(GuiKey("Apply To All")),
                                      projectAction(owner, kApplyActions[f])),
                            f, 2);
    }
    return page;
}

void BuildCDTextEditor(BaseLayoutWinCtlr& owner, QWidget* nib) {
    // The sheet holds the tab view on top and the button row beneath it, in the order they are
    // added to its layout.
    const QString title = GuiString(GuiKey("CD-Text Title"));
    QDialog* sheet = newSheet(nib, QStringLiteral("CDTWindow"), title);
    auto* tabs = platform::kit::named(new platform::kit::TabView(sheet),
                                      QStringLiteral("CDTTabView"), title);
    tabs->addTabViewItem(CDTextPage(owner, tabs, "CDTDisc", false), QStringLiteral("DiscTab"),
                         GuiString(GuiKey("Disc")));
    // The track page is the disc page with apply buttons, extended here by a location line before
    // it becomes a tab.
    QWidget* track = CDTextPage(owner, tabs, "CDTTrack", true);
    // The cast is unchecked and holds because CDTextPage gives its page a QGridLayout. Another
    // kind of layout there would make this undefined behaviour.
    auto* grid = static_cast<QGridLayout*>(track->layout());
    // Row 5 is the first one free below the five part rows. A sixth part would need this row moved
    // down.
    grid->addWidget(new QLabel(GuiString(GuiKey("CD-Text Location Label")), track), 5, 0);
    QLabel* location = newField(track, QStringLiteral("CDTTrackLocationField"),
                                GuiString(GuiKey("CD-Text Location Label")));
    location->setWordWrap(true);
    // Spans one row and two columns, so the location also uses the width of the button column.
    grid->addWidget(location, 5, 1, 1, 2);
    tabs->addTabViewItem(track, QStringLiteral("TrackTab"), GuiString(GuiKey("Track Column")));
    // Set once both tabs are in, so the owner is not called for a selection made while they are
    // being added. The owner receives the identifier, "DiscTab" or "TrackTab", not the translated
    // title. The callback keeps a reference to the owner, which therefore has to outlive it.
    tabs->setDidSelect(
        [&owner](const QString& identifier) { owner.CDTtabViewDidSelectTabViewItem(identifier); });
    sheet->layout()->addWidget(tabs);
    auto* buttons = new QWidget(sheet);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    // The stretch further down parts the two buttons that step through tracks from Cancel and OK,
    // which end the editing.
    newButton(buttons, QStringLiteral("CDTPreviousTrackButton"), GuiString(GuiKey("Previous Track")),
              projectAction(owner, &BaseLayoutWinCtlr::CDTpreviousTrack));
    newButton(buttons, QStringLiteral("CDTNextTrackButton"), GuiString(GuiKey("Next Track")),
              projectAction(owner, &BaseLayoutWinCtlr::CDTnextTrack));
    row->addStretch(1);
    newButton(buttons, QStringLiteral("CDTCancelButton"), GuiString(GuiKey("Cancel")),
              projectAction(owner, &BaseLayoutWinCtlr::CDTcancelCDText));
    // As the dialog's default button, OK also answers the Return key, so Return applies the
    // CD-Text.
    newButton(buttons, QStringLiteral("CDTOKButton"), GuiString(GuiKey("OK")),
              projectAction(owner, &BaseLayoutWinCtlr::CDTapplyCDText))
        ->setDefault(true);
    sheet->layout()->addWidget(buttons);
}

void BuildCDDBMatchesPanel(BaseLayoutWinCtlr& owner, QWidget* nib) {
    // The table gets its columns here but no rows; the matches have to be filled in through the
    // CDDBMultipleMatchTableView outlet.
    const QString title = GuiString(GuiKey("CDDB Lookup Title"));
    QDialog* panel = newSheet(nib, QStringLiteral("CDDBMultipleMatchPanel"), title);
    panel->layout()->addWidget(new QLabel(GuiString(GuiKey("CDDB Choose Match")), panel));
    auto* table = platform::kit::named(new platform::kit::TableView(panel),
                                       QStringLiteral("CDDBMultipleMatchTableView"), title);
    // The first string of a column is its fixed identifier, the second the translated heading.
    // Code that looks columns up should use "Artist" and "Album", which do not change with the
    // language.
    table->addTableColumn({QStringLiteral("Artist"), GuiString(GuiKey("Artist Column"))});
    table->addTableColumn({QStringLiteral("Album"), GuiString(GuiKey("Album Column"))});
    // Both columns share the width equally, and with this mode the user cannot resize them.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // At most one match can be selected, so OK has no choice to make between several rows.
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setMinimumSize(420, 160);
    panel->layout()->addWidget(table);
    auto* buttons = new QWidget(panel);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    newButton(buttons, QStringLiteral("CDDBCancelButton"), GuiString(GuiKey("Cancel")),
              projectAction(owner, &BaseLayoutWinCtlr::ALMultipleMatchesCancel));
    newButton(buttons, QStringLiteral("CDDBOKButton"), GuiString(GuiKey("OK")),
              projectAction(owner, &BaseLayoutWinCtlr::ALMultipleMatchesOK))
        ->setDefault(true);
    panel->layout()->addWidget(buttons);
}

// The file-type pop-ups shown beside the conversion's save and folder panels: items ".aif",
// ".wav", ".mp3" in that order.
void BuildAccessoryViews(BaseLayoutWinCtlr& owner, QWidget* nib) {
    const QString title = GuiString(GuiKey("File Format Label"));
    // Each entry ties a container, its pop-up and the owner's action together. The two views look
    // alike and differ in just these names and the method called.
    const struct {
        const char* view;
        const char* popUp;
        void (BaseLayoutWinCtlr::*action)(QObject*);
    } accessories[] = {
        {"accessoryView", "accessoryButton", &BaseLayoutWinCtlr::saveAsFileType},
        {"accessoryFolderView", "accessoryOpenButton", &BaseLayoutWinCtlr::saveFilesAsType}};
    for (const auto& a : accessories) {
        // The container is a child of the nib but is put in no layout here; whoever shows a panel
        // has to place it.
        auto* accessory = platform::kit::named(new QWidget(nib), QString::fromLatin1(a.view));
        auto* row = new QHBoxLayout(accessory);
        row->setContentsMargins(0, 0, 0, 0);  // in line with the panel's own rows
        row->addWidget(new QLabel(title, accessory));
        auto* popUp = platform::kit::named(new platform::kit::PopUpButton(accessory),
                                           QString::fromLatin1(a.popUp), title);
        for (const char* type : {".aif", ".wav", ".mp3"})
            popUp->addItemWithTitle(QString::fromLatin1(type));
        // Connected after the items are added, so filling the pop-up does not reach the owner's
        // action.
        platform::kit::setAction(popUp, projectAction(owner, a.action));
        row->addWidget(popUp);
        row->addStretch(1);
    }
}

}  // namespace

const ProjectOutlets& audioPanelsOutlets() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. C++ makes this first construction happen once even if threads race for it.
    static const ProjectOutlets outlets = AudioPanelOutlets();
    return outlets;
}

// The three builders do not depend on each other's order. A second call with the same nib would
// create a second set of widgets under the same names, making a lookup by name ambiguous.
void buildAudioPanels(BaseLayoutWinCtlr& owner, QWidget* nib) {
    BuildCDTextEditor(owner, nib);
    BuildCDDBMatchesPanel(owner, nib);
    BuildAccessoryViews(owner, nib);
}

}  // namespace gui
