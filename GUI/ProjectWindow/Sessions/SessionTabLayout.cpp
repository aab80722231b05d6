/*
 * Builds the session page: a three-column table, the Import and Remove Import buttons and the
 * import-to-folder switch. The window passed in supplies the table's rows, hears of its selection
 * and carries out the actions of the three controls, so the page holds no session state of its
 * own.
 */
#include <QCheckBox>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/ProjectWindow/Sessions/SessionImport.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {

QWidget* buildSessionTab(BaseLayoutWinCtlr& owner, QWidget* parent) {
    auto* page = new QWidget(parent);
    new QVBoxLayout(page);
    const QString title = GuiString(GuiKey("Sessions Label"));
    auto* table = platform::kit::named(new platform::kit::TableView(page),
                                       QStringLiteral("ISO9660_sessionLayout"), title);
    struct Column {
        const char* identifier;
        const char* titleKey;
    };
    // The identifiers are fixed because the window's data source compares column names with them;
    // the titles alone come from the string table.
    for (const Column& column : {Column{"Session", GuiKey("Session Number Column")},
                                 Column{"Title", GuiKey("Session Title Column")},
                                 Column{"Date", GuiKey("Session Date Column")}})
        table->addTableColumn({QString::fromLatin1(column.identifier),
                               GuiString(column.titleKey)});
    // The three columns share the drawer's width: the date takes what is left.
    table->setColumnWidth(0, 58);
    // The first two columns take 58 + 96 = 154 pixels, and the stretched last section gets the
    // rest.
    table->setColumnWidth(1, 96);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The table has its object name by now, which the window needs to tell it from other tables
    // when it is asked for rows.
    table->setDataSource(&owner);
    // The window is the session table's delegate: its selection sets the Import button.
    platform::kit::NotificationCenter::defaultCenter().addObserver(
        &owner, platform::kit::kTableViewSelectionDidChangeNotification, table,
        [&owner](const platform::kit::Notification& n) { owner.tableViewSelectionDidChange(n); });
    page->layout()->addWidget(table);
    // Import starts disabled, as no row is selected yet; tableViewSelectionDidChange enables it.
    QPushButton* import =
        newButton(page, QStringLiteral("ISO9660_importButton"), GuiString(GuiKey("Import")),
                  projectAction(owner, &BaseLayoutWinCtlr::ISO9660_ImportSession));
    import->setEnabled(false);
    QPushButton* remove = newButton(page, QStringLiteral("ISO9660_removeImportButton"),
                                    GuiString(GuiKey("Remove Import")),
                                    projectAction(owner, &BaseLayoutWinCtlr::ISO9660_RemoveImport));
    // An import or a removal sets this again from what the data tree then holds.
    remove->setEnabled(false);
    QCheckBox* toFolder = newSwitch(page, QStringLiteral("ISO9660_importToSwitch"),
                                    GuiString(GuiKey("Import To Folder")));
    // The state is set before the action is attached, so showing the current choice does not run
    // the toggle.
    toFolder->setChecked(owner.importToFolder);
    platform::kit::setAction(
        toFolder, projectAction(owner, &BaseLayoutWinCtlr::ISO9660_ToggleImportDestination));
    return page;
}

}  // namespace gui
