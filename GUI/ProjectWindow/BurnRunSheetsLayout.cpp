/*
 * Builds the five sheets a project window shows around a burn: burn progress, result, the overburn
 * question, process progress and the list of missing files. The same object names appear twice,
 * once in the outlet table with the widget type and once in the Build functions that create the
 * widgets, and both places have to agree for a lookup by name and type to succeed. Button presses
 * go to methods of the owning BaseLayoutWinCtlr. The missing-files table stores no rows of its own
 * but asks the owner for them through a small data source.
 */
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>

#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/ProjectWindowParts.h"
#include "GUI/ReusableComponents/BurnCustomProgress.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {

using platform::kit::Outlet;

// The table is built on the first call and the same object is returned after that, so callers may
// keep the reference. Each entry pairs a name with the type the Build functions below create under
// it; renaming or retyping a widget means changing both. The two fixed texts,
// overburnQuestionField and missingFilesExplanationField, are not listed, as their wording is set
// once while building.
const ProjectOutlets& burnRunSheetsOutlets() {
    static const ProjectOutlets outlets{
        Outlet::of<QDialog>(QStringLiteral("progressSheet")),
        Outlet::of<BurnCustomProgress>(QStringLiteral("PSburnProgBar")),
        Outlet::of<QLabel>(QStringLiteral("PSburnDstDriveField")),
        Outlet::of<QLabel>(QStringLiteral("PSburnModeField")),
        Outlet::of<QLabel>(QStringLiteral("PSburnSpeedField")),
        Outlet::of<QLabel>(QStringLiteral("PSburnTimeLapsedField")),
        Outlet::of<QLabel>(QStringLiteral("PSappCacheSizeField")),
        Outlet::of<QLabel>(QStringLiteral("PSrecorderCacheSizeField")),
        Outlet::of<QProgressBar>(QStringLiteral("PSappCacheProgBar")),
        Outlet::of<QProgressBar>(QStringLiteral("PSrecorderCacheProgBar")),
        Outlet::of<QPushButton>(QStringLiteral("PSburnProgressCancelButton")),
        Outlet::of<QDialog>(QStringLiteral("alertSheet")),
        Outlet::of<QLabel>(QStringLiteral("ASMsgField")),
        Outlet::of<QLabel>(QStringLiteral("ASErrorTitleField")),
        Outlet::of<QLabel>(QStringLiteral("ASErrorMsgField")),
        Outlet::of<QProgressBar>(QStringLiteral("verifyProgress")),
        Outlet::of<QPushButton>(QStringLiteral("verifyCancelButton")),
        Outlet::of<QPushButton>(QStringLiteral("ASLabelSoftwareButton")),
        Outlet::of<QPushButton>(QStringLiteral("ASOkButton")),
        Outlet::of<QDialog>(QStringLiteral("overburnWindow")),
        Outlet::of<QPushButton>(QStringLiteral("overburnOKButton")),
        Outlet::of<QPushButton>(QStringLiteral("overburnCancelButton")),
        Outlet::of<QDialog>(QStringLiteral("PSWindow")),
        Outlet::of<QLabel>(QStringLiteral("PSTitleField")),
        Outlet::of<QLabel>(QStringLiteral("PStextField")),
        Outlet::of<QProgressBar>(QStringLiteral("PSprogressBar")),
        Outlet::of<QPushButton>(QStringLiteral("PSImageCancelButton")),
        Outlet::of<QDialog>(QStringLiteral("missingFilesSheet")),
        Outlet::of<platform::kit::TableView>(QStringLiteral("missingFilesView")),
        Outlet::of<QPushButton>(QStringLiteral("missingFilesBrowseButton")),
        Outlet::of<QPushButton>(QStringLiteral("missingFilesDeleteButton")),
        Outlet::of<QPushButton>(QStringLiteral("missingFilesCancelButton")),
    };
    return outlets;
}

namespace {

// The missing-files table's rows come from the window's missing list; it goes with the table.
class MissingFilesTableSource final : public QObject, public platform::kit::TableDataSource {
  public:
    // The table is the QObject parent, so Qt deletes this object along with it and nobody else may
    // delete it.
    MissingFilesTableSource(BaseLayoutWinCtlr& owner, platform::kit::TableView& table)
        : QObject(&table), owner_(owner) {
        // Passing the table as the sender limits this to its own selection changes; other tables
        // post the same notification name.
        platform::kit::NotificationCenter::defaultCenter().addObserver(
            this, platform::kit::kTableViewSelectionDidChangeNotification, &table,
            [this](const platform::kit::Notification&) {
                owner_.missingFilesSelectionDidChange();
            });
    }
    ~MissingFilesTableSource() override {
        // The observer's lambda captures this, so it has to be gone before the object is, or a
        // later selection change would call into freed memory. The table is already being
        // destroyed by then and must not be touched here.
        platform::kit::NotificationCenter::defaultCenter().removeObserver(this);
    }
    // Count and values are asked of the owner on every call and nothing is cached, so both answers
    // have to come from the same state of the owner's list.
    int numberOfRowsInTableView(platform::kit::TableView& /*view*/) override {
        return owner_.missingFilesRowCount();
    }
    QVariant tableViewObjectValueForTableColumnRow(platform::kit::TableView& /*view*/,
                                                   const QString& column, int row) override {
        return owner_.missingFilesObjectValue(column, row);
    }

  private:
    // Held by reference, so the controller has to outlive the table that owns this object.
    BaseLayoutWinCtlr& owner_;
};

// Needs a sheet that already has a layout, since the bar is appended to it without a check. The
// sheet is also the bar's parent and so frees it.
QProgressBar* NewBar(QWidget* sheet, const QString& outlet, const QString& title) {
    auto* bar = platform::kit::named(new QProgressBar(sheet), outlet, title);
    sheet->layout()->addWidget(bar);
    return bar;
}

// The ring goes in first, then six text fields, the two cache bars and Cancel. All but the button
// receive the sheet title as their title argument.
void BuildProgressSheet(BaseLayoutWinCtlr& owner, QWidget* nib) {
    const QString title = GuiString(GuiKey("Burn Progress Title"));
    QDialog* sheet = newSheet(nib, QStringLiteral("progressSheet"), title);
    auto* ring =
        platform::kit::named(new BurnCustomProgress(sheet), QStringLiteral("PSburnProgBar"), title);
    sheet->layout()->addWidget(ring);
    // These strings are the outlet names themselves, which is why a new field also needs its
    // QLabel entry in burnRunSheetsOutlets.
    for (const char* field :
         {"PSburnDstDriveField", "PSburnModeField", "PSburnSpeedField", "PSburnTimeLapsedField",
          "PSappCacheSizeField", "PSrecorderCacheSizeField"})
        newField(sheet, QString::fromLatin1(field), title);
    NewBar(sheet, QStringLiteral("PSappCacheProgBar"), title);
    NewBar(sheet, QStringLiteral("PSrecorderCacheProgBar"), title);
    newButton(sheet, QStringLiteral("PSburnProgressCancelButton"), GuiString(GuiKey("Cancel")),
              projectAction(owner, &BaseLayoutWinCtlr::PSburnCancel));
}

// Holds both the outcome texts and the verify bar, so one sheet serves while verifying and when
// reporting the result.
void BuildResultSheet(BaseLayoutWinCtlr& owner, QWidget* nib) {
    const QString title = GuiString(GuiKey("Burn Result Title"));
    QDialog* sheet = newSheet(nib, QStringLiteral("alertSheet"), title);
    for (const char* field : {"ASMsgField", "ASErrorTitleField", "ASErrorMsgField"})
        newField(sheet, QString::fromLatin1(field), title);
    NewBar(sheet, QStringLiteral("verifyProgress"), title);
    // This button and the next are created without an action; of the three, only OK is bound to an
    // owner method here.
    newButton(sheet, QStringLiteral("verifyCancelButton"), GuiString(GuiKey("Cancel")));
    newButton(sheet, QStringLiteral("ASLabelSoftwareButton"), GuiString(GuiKey("Label Software")));
    newButton(sheet, QStringLiteral("ASOkButton"), GuiString(GuiKey("OK")),
              projectAction(owner, &BaseLayoutWinCtlr::ASalertOk));
}

void BuildOverburnQuestion(BaseLayoutWinCtlr& owner, QWidget* nib) {
    const QString title = GuiString(GuiKey("Overburn Title"));
    QDialog* sheet = newSheet(nib, QStringLiteral("overburnWindow"), title);
    auto* question = newField(sheet, QStringLiteral("overburnQuestionField"), title);
    question->setText(GuiString(GuiKey("Overburn Question")));
    // A QLabel that does not wrap asks for the width of its whole text, so a long translation
    // would stretch the sheet.
    question->setWordWrap(true);
    newButton(sheet, QStringLiteral("overburnCancelButton"), GuiString(GuiKey("Cancel")),
              projectAction(owner, &BaseLayoutWinCtlr::overburnCancel));
    newButton(sheet, QStringLiteral("overburnOKButton"), GuiString(GuiKey("OK")),
              projectAction(owner, &BaseLayoutWinCtlr::overburnOK));
}

void BuildProcessProgressSheet(BaseLayoutWinCtlr& owner, QWidget* nib) {
    const QString title = GuiString(GuiKey("Process Progress Title"));
    QDialog* sheet = newSheet(nib, QStringLiteral("PSWindow"), title);
    newField(sheet, QStringLiteral("PSTitleField"), title);
    newField(sheet, QStringLiteral("PStextField"), title);
    NewBar(sheet, QStringLiteral("PSprogressBar"), title);
    QPushButton* cancel =
        newButton(sheet, QStringLiteral("PSImageCancelButton"), GuiString(GuiKey("Cancel")),
                  projectAction(owner, &BaseLayoutWinCtlr::PSImageCancel));
    // Gives the Escape character to Cancel, so that the key takes the same path as a click,
    // through PSImageCancel, which also stops the work behind the sheet. QDialog's own answer to
    // Escape merely rejects the dialog.
    platform::kit::setKeyEquivalent(cancel, QStringLiteral("\x1b"));
}

void BuildMissingFilesSheet(BaseLayoutWinCtlr& owner, QWidget* nib) {
    const QString title = GuiString(GuiKey("Missing Files Title"));
    QDialog* sheet = newSheet(nib, QStringLiteral("missingFilesSheet"), title);
    auto* explanation = newField(sheet, QStringLiteral("missingFilesExplanationField"), title);
    explanation->setText(GuiString(GuiKey("Missing Files Explanation")));
    explanation->setWordWrap(true);
    auto* table = platform::kit::named(new platform::kit::TableView(sheet),
                                       QStringLiteral("missingFilesView"), title);
    // FileName is the fixed column key, while the visible heading comes from the string table, so
    // translating the heading leaves the key alone.
    table->addTableColumn({QStringLiteral("FileName"), GuiString(GuiKey("Missing File Column"))});
    // With a single column, stretching the last section makes it fill the table's whole width.
    table->horizontalHeader()->setStretchLastSection(true);
    // The bare new does not leak: the constructor makes the table the parent of the source.
    table->setDataSource(new MissingFilesTableSource(owner, *table));
    sheet->layout()->addWidget(table);
    // Only a starting size; the layout still arranges the contents when the sheet is resized.
    sheet->resize(560, 320);
    newButton(sheet, QStringLiteral("missingFilesBrowseButton"), GuiString(GuiKey("Browse")),
              projectAction(owner, &BaseLayoutWinCtlr::missingFilesBrowse));
    newButton(sheet, QStringLiteral("missingFilesDeleteButton"), GuiString(GuiKey("Delete")),
              projectAction(owner, &BaseLayoutWinCtlr::missingFilesDelete));
    newButton(sheet, QStringLiteral("missingFilesCancelButton"), GuiString(GuiKey("Cancel")),
              projectAction(owner, &BaseLayoutWinCtlr::missingFilesCancel));
}

}  // namespace

// Every sheet is created under nib and none refers to another, so the order of these calls carries
// no dependency. The owner is captured for the button actions and the table source and has to
// outlive them.
void buildBurnRunSheets(BaseLayoutWinCtlr& owner, QWidget* nib) {
    BuildProgressSheet(owner, nib);
    BuildResultSheet(owner, nib);
    BuildOverburnQuestion(owner, nib);
    BuildProcessProgressSheet(owner, nib);
    BuildMissingFilesSheet(owner, nib);
}

}  // namespace gui
