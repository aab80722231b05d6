/*
 * Builds the five dialogs a burn run shows: burn progress, result, overburn question, process
 * progress and missing files. buildBurnRunSheets hands the window controller and the parent widget
 * to one builder per dialog, and that builder creates the widgets under fixed object names and
 * ties the buttons to methods of the controller. burnRunSheetsOutlets lists those names with the
 * widget class expected under each, so builders and list have to agree in both name and class. The
 * rows of the missing-files table are not stored here: a small data source asks the controller for
 * them and reports selection changes back to it.
 */
#include <QBoxLayout>
#include <QDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/ReusableComponents/BurnCustomProgress.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {

using platform::kit::Outlet;

// The list is made on the first call and shared by reference afterwards. A widget renamed or given
// another class in a builder needs the same change here. The overburn question and the
// missing-files explanation have no entry: their text is set once while the sheet is built.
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
    // The table becomes the QObject parent, so Qt deletes the source together with the table and
    // nobody else may delete it.
    MissingFilesTableSource(BaseLayoutWinCtlr& owner, platform::kit::TableView& table)
        : QObject(&table), owner_(owner) {
        // Passing the table as the observed object limits the callback to this table's selection;
        // other tables post the same notification name.
        platform::kit::NotificationCenter::defaultCenter().addObserver(
            this, platform::kit::kTableViewSelectionDidChangeNotification, &table,
            [this](const platform::kit::Notification&) {
                owner_.missingFilesSelectionDidChange();
            });
    }
    // The callback holds `this`, so the registration has to end before the object does; a later
    // notification would otherwise call into freed memory.
    ~MissingFilesTableSource() override {
        platform::kit::NotificationCenter::defaultCenter().removeObserver(this);
    }
    // Count and cell values are asked from the owner at each call and nothing is cached, so a
    // change in the owner's list shows as soon as the table asks again.
    int numberOfRowsInTableView(platform::kit::TableView& /*view*/) override {
        return owner_.missingFilesRowCount();
    }
    QVariant tableViewObjectValueForTableColumnRow(platform::kit::TableView& /*view*/,
                                                   const QString& column, int row) override {
        return owner_.missingFilesObjectValue(column, row);
    }

  private:
    // A plain reference: the window controller has to outlive the table.
    BaseLayoutWinCtlr& owner_;
};

// A sheet with a layout gets the bar at the end of that layout; without one the bar is only a
// child of the sheet. A caller that wants it in a row adds it there afterwards, and Qt then takes
// it out of the sheet's layout, so the bar never sits in both.
QProgressBar* NewBar(QWidget* sheet, const QString& outlet, const QString& title) {
    auto* bar = platform::kit::named(new QProgressBar(sheet), outlet, title);
    if (sheet->layout() != nullptr)
        sheet->layout()->addWidget(bar);
    return bar;
}

// A text people read as it stands (its value is its name); `caption` describes it.
QLabel* ValueField(QLabel* field, const QString& caption) {
    // With an empty accessible name Qt falls back to the label's own text, so a screen reader
    // speaks the current value, not the caption. The caption moves to the description, which keeps
    // the meaning available. Leaving a name set here would hide each new value.
    field->setAccessibleName(QString());
    field->setAccessibleDescription(caption);
    return field;
}

// A field of a form row beside its caption.
QLabel* FormField(QWidget* parent, QFormLayout* form, const QString& outlet,
                  const QString& caption) {
    // The caption serves twice: as the visible label of the row, and through ValueField as the
    // field's description. ValueField has to come after named, since it clears the name that was
    // set from the caption.
    auto* field = platform::kit::named(new QLabel(parent), outlet, caption);
    // Lets the user select the value with the mouse and copy it.
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(caption, ValueField(field, caption));
    return field;
}

// A row of buttons: those given first on the left, the closing ones on the right.
QHBoxLayout* ButtonRow(QWidget* sheet) {
    // The row starts without a parent; addLayout hands it to the sheet's layout, which owns it
    // from then on. The cast is unchecked, so the sheet must already have a QBoxLayout. Rows
    // appear in the order of the calls, and the left and right sides come from a stretch the
    // caller adds between the buttons.
    auto* row = new QHBoxLayout;
    static_cast<QBoxLayout*>(sheet->layout())->addLayout(row);
    return row;
}

// The ring stands on the left and a form on the right, with four text rows and then two cache
// rows; Cancel has its own row below. The returned fields are dropped because the window finds
// them later by object name.
void BuildProgressSheet(BaseLayoutWinCtlr& owner, QWidget* nib) {
    const QString title = GuiString(GuiKey("Burn Progress Title"));
    QDialog* sheet = newSheet(nib, QStringLiteral("progressSheet"), title);
    auto* top = new QHBoxLayout;
    static_cast<QBoxLayout*>(sheet->layout())->addLayout(top);
    auto* ring =
        platform::kit::named(new BurnCustomProgress(sheet), QStringLiteral("PSburnProgBar"), title);
    ring->setFixedSize(120, 120);
    ring->awakeFromNib();
    // Aligned to the top, the ring stays level with the first form row when the form is taller
    // than its 120 pixels.
    top->addWidget(ring, 0, Qt::AlignTop);
    auto* form = new QFormLayout;
    // The ring has a fixed size and no stretch, so the form takes the width that is left.
    top->addLayout(form, 1);
    FormField(sheet, form, QStringLiteral("PSburnDstDriveField"),
              GuiString(GuiKey("Progress Drive Label")));
    FormField(sheet, form, QStringLiteral("PSburnModeField"),
              GuiString(GuiKey("Progress Mode Label")));
    FormField(sheet, form, QStringLiteral("PSburnSpeedField"),
              GuiString(GuiKey("Progress Speed Label")));
    FormField(sheet, form, QStringLiteral("PSburnTimeLapsedField"),
              GuiString(GuiKey("Progress Time Label")));
    // Each cache: its bar with its size beside it.
    const struct {
        // Both names are plain ASCII literals turned into QStrings in the loop. The caption is
        // used for the bar's title, the size field's description and the row's label.
        const char* bar;
        const char* size;
        QString caption;
    } caches[] = {
        {"PSappCacheProgBar", "PSappCacheSizeField", GuiString(GuiKey("Progress Cache Label"))},
        {"PSrecorderCacheProgBar", "PSrecorderCacheSizeField",
         GuiString(GuiKey("Progress Buffer Label"))},
    };
    for (const auto& cache : caches) {
        auto* row = new QHBoxLayout;
        // NewBar has just put the bar into the sheet's own layout; adding it to this row moves it.
        // Stretch 1 lets it fill the row beside the size.
        row->addWidget(NewBar(sheet, QString::fromLatin1(cache.bar), cache.caption), 1);
        auto* size = ValueField(
            platform::kit::named(new QLabel(sheet), QString::fromLatin1(cache.size), cache.caption),
            cache.caption);
        // A minimum width keeps the bar's length steady while the size text changes, as long as
        // the text fits in 90 pixels.
        size->setMinimumWidth(90);
        row->addWidget(size);
        form->addRow(cache.caption, row);
    }
    QHBoxLayout* buttons = ButtonRow(sheet);
    // The stretch before the button pushes Cancel to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(newButton(sheet, QStringLiteral("PSburnProgressCancelButton"),
                                 GuiString(GuiKey("Cancel")),
                                 projectAction(owner, &BaseLayoutWinCtlr::PSburnCancel)));
    sheet->setMinimumWidth(460);
}

// From top to bottom: the message, an error title, an error text, a row for verifying, and the
// closing buttons. All three texts go through ValueField, so they are read out as they stand with
// the sheet title as description.
void BuildResultSheet(BaseLayoutWinCtlr& owner, QWidget* nib) {
    const QString title = GuiString(GuiKey("Burn Result Title"));
    QDialog* sheet = newSheet(nib, QStringLiteral("alertSheet"), title);
    QLabel* message = ValueField(newField(sheet, QStringLiteral("ASMsgField"), title), title);
    // The label's font is copied, changed and set again, which keeps its family and size and
    // alters the weight alone.
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    ValueField(newField(sheet, QStringLiteral("ASErrorTitleField"), title), title);
    ValueField(newField(sheet, QStringLiteral("ASErrorMsgField"), title), title)->setWordWrap(true);
    // Verifying has its own bar and Cancel inside this sheet; that button calls verifyCancel,
    // apart from the progress sheet's PSburnCancel.
    QHBoxLayout* verify = ButtonRow(sheet);
    verify->addWidget(NewBar(sheet, QStringLiteral("verifyProgress"), title), 1);
    verify->addWidget(newButton(sheet, QStringLiteral("verifyCancelButton"),
                                GuiString(GuiKey("Cancel")),
                                projectAction(owner, &BaseLayoutWinCtlr::verifyCancel)));
    QHBoxLayout* buttons = ButtonRow(sheet);
    buttons->addWidget(newButton(sheet, QStringLiteral("ASLabelSoftwareButton"),
                                 GuiString(GuiKey("Label Software")),
                                 projectAction(owner, &BaseLayoutWinCtlr::ASStartLabel)));
    // Placed between the two buttons, the stretch keeps the label button on the left and OK on the
    // right.
    buttons->addStretch(1);
    buttons->addWidget(newButton(sheet, QStringLiteral("ASOkButton"), GuiString(GuiKey("OK")),
                                 projectAction(owner, &BaseLayoutWinCtlr::ASalertOk)));
    sheet->setMinimumWidth(400);
}

// The question is fixed text, so the window needs to reach just the sheet and its two buttons.
// They are made without a ButtonRow, Cancel first, and stay where newButton puts them.
void BuildOverburnQuestion(BaseLayoutWinCtlr& owner, QWidget* nib) {
    const QString title = GuiString(GuiKey("Overburn Title"));
    QDialog* sheet = newSheet(nib, QStringLiteral("overburnWindow"), title);
    auto* question = newField(sheet, QStringLiteral("overburnQuestionField"), title);
    question->setText(GuiString(GuiKey("Overburn Question")));
    question->setWordWrap(true);
    newButton(sheet, QStringLiteral("overburnCancelButton"), GuiString(GuiKey("Cancel")),
              projectAction(owner, &BaseLayoutWinCtlr::overburnCancel));
    newButton(sheet, QStringLiteral("overburnOKButton"), GuiString(GuiKey("OK")),
              projectAction(owner, &BaseLayoutWinCtlr::overburnOK));
}

// One title, one text and one bar under neutral names, with sheet-wide captions; what they say is
// filled in by whoever looks them up by name.
void BuildProcessProgressSheet(BaseLayoutWinCtlr& owner, QWidget* nib) {
    const QString title = GuiString(GuiKey("Process Progress Title"));
    QDialog* sheet = newSheet(nib, QStringLiteral("PSWindow"), title);
    newField(sheet, QStringLiteral("PSTitleField"), title);
    newField(sheet, QStringLiteral("PStextField"), title);
    NewBar(sheet, QStringLiteral("PSprogressBar"), title);
    QPushButton* cancel =
        newButton(sheet, QStringLiteral("PSImageCancelButton"), GuiString(GuiKey("Cancel")),
                  projectAction(owner, &BaseLayoutWinCtlr::PSImageCancel));
    // "\x1b" is the Escape character, so the Escape key presses this Cancel.
    platform::kit::setKeyEquivalent(cancel, QStringLiteral("\x1b"));
}

// The explanation comes first, then the table, then the buttons: the layout keeps the order in
// which widgets are added, so moving a block moves it on screen.
void BuildMissingFilesSheet(BaseLayoutWinCtlr& owner, QWidget* nib) {
    const QString title = GuiString(GuiKey("Missing Files Title"));
    QDialog* sheet = newSheet(nib, QStringLiteral("missingFilesSheet"), title);
    auto* explanation = newField(sheet, QStringLiteral("missingFilesExplanationField"), title);
    explanation->setText(GuiString(GuiKey("Missing Files Explanation")));
    explanation->setWordWrap(true);
    auto* table = platform::kit::named(new platform::kit::TableView(sheet),
                                       QStringLiteral("missingFilesView"), title);
    // "FileName" is the column's fixed identifier, kept apart from the heading text, which may
    // change without touching it.
    table->addTableColumn({QStringLiteral("FileName"), GuiString(GuiKey("Missing File Column"))});
    // With a single column, stretching the last section makes it as wide as the table.
    table->horizontalHeader()->setStretchLastSection(true);
    // The new object is not lost: its constructor makes the table its parent. From here on the
    // table's questions about rows reach the owner.
    table->setDataSource(new MissingFilesTableSource(owner, *table));
    sheet->layout()->addWidget(table);
    QHBoxLayout* buttons = ButtonRow(sheet);
    buttons->addWidget(newButton(sheet, QStringLiteral("missingFilesBrowseButton"),
                                 GuiString(GuiKey("Browse")),
                                 projectAction(owner, &BaseLayoutWinCtlr::missingFilesBrowse)));
    buttons->addWidget(newButton(sheet, QStringLiteral("missingFilesDeleteButton"),
                                 GuiString(GuiKey("Delete")),
                                 projectAction(owner, &BaseLayoutWinCtlr::missingFilesDelete)));
    buttons->addStretch(1);
    buttons->addWidget(newButton(sheet, QStringLiteral("missingFilesCancelButton"),
                                 GuiString(GuiKey("Cancel")),
                                 projectAction(owner, &BaseLayoutWinCtlr::missingFilesCancel)));
    sheet->setMinimumSize(420, 260);
}

}  // namespace

// The builders share nothing but the owner and the parent widget and return nothing, so their
// order does not matter. The widgets are reached afterwards through the outlet names.
void buildBurnRunSheets(BaseLayoutWinCtlr& owner, QWidget* nib) {
    BuildProgressSheet(owner, nib);
    BuildResultSheet(owner, nib);
    BuildOverburnQuestion(owner, nib);
    BuildProcessProgressSheet(owner, nib);
    BuildMissingFilesSheet(owner, nib);
}

}  // namespace gui
