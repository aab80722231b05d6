/*
 * Builds disc spanning's widgets into a data window that already exists: a row in the layout area
 * and two sheets. Each control gets an object name, and the controller later finds it by that
 * name, so a name changed here must change there too. Clicks run the controller's methods through
 * actions that hold it by reference, so it must outlive them. Everything starts as it is with
 * spanning off.
 */
#include "GUI/DataWindow/DataSpanningLayout.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "GUI/DataWindow/DataSpanRules.h"
#include "GUI/DataWindow/DataWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace gui {
namespace {

using platform::kit::Action;

// A window action of the data window.
template <class Member>
Action SpanAction(DataWinCtlr& owner, Member member) {
    // Captures the controller by reference and the method by value, so one helper binds any method
    // of the form void(QObject*).
    return [&owner, member](QObject* sender) { (owner.*member)(sender); };
}

QWidget* SpanningRow(DataWinCtlr& owner, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("discSpanArea"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* span =
        newSwitch(row, QStringLiteral("discSpanSwitch"), GuiString(GuiKey("Disc Spanning")));
    platform::kit::setAction(span, SpanAction(owner, &DataWinCtlr::enableDiscSpan));
    auto* sizes =
        platform::kit::named(new platform::kit::PopUpButton(row), QStringLiteral("discSpanList"),
                             GuiString(GuiKey("Disc Size")));
    // The tag carries the disc's size in 2 KB blocks. The controller passes it to the estimate as
    // the capacity and compares it with the biggest file, so it must stay in that unit.
    for (const DiscSize& size : kDiscSizes)
        sizes->addItemWithTitle(GuiString(size.key), size.blocks);
    sizes->selectItemAtIndex(0);
    sizes->setEnabled(false);
    // Attached after the first size is selected, so building the row cannot set off
    // changeDiscSpanList.
    platform::kit::setAction(sizes, SpanAction(owner, &DataWinCtlr::changeDiscSpanList));
    line->addWidget(sizes);
    const QString count = GuiString(GuiKey("Disc(s)"));
    newField(row, QStringLiteral("discSpanNumber"), count);
    newField(row, QStringLiteral("discSpanText"), count);
    line->addStretch(1);
    auto* log = newButton(row, QStringLiteral("discSpanSaveLogButton"),
                          GuiString(GuiKey("Save Spanning Log")),
                          SpanAction(owner, &DataWinCtlr::discSpanSaveLog));
    // Disabled as well as hidden, so a new window offers no log to save.
    log->setEnabled(false);
    log->hide();
    return row;
}

void WarningSheet(DataWinCtlr& owner, platform::kit::Window& window) {
    const QString title = GuiString(GuiKey("Large Files Title"));
    QDialog* sheet = newSheet(&window, QStringLiteral("warningPanel"), title);
    auto* message = newField(sheet, QStringLiteral("warningTextField"), title);
    message->setWordWrap(true);
    auto* table = platform::kit::named(new platform::kit::TableView(sheet),
                                       QStringLiteral("warningFileList"), title);
    // "FileName" and "Size" are the identifiers the controller compares when it fills a cell; the
    // translated headings are only for show. An identifier without a match there gives empty
    // cells.
    table->addTableColumn({QStringLiteral("FileName"), GuiString(GuiKey("Name Column"))}, 260);
    table->addTableColumn({QStringLiteral("Size"), GuiString(GuiKey("Size Column"))});
    table->horizontalHeader()->setStretchLastSection(true);
    // The controller is the data source of other tables too and knows this one by its object name,
    // so the name is set before this.
    table->setDataSource(&owner);
    sheet->layout()->addWidget(table);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    // addLayout belongs to the box layouts and not to QLayout, so the cast relies on newSheet
    // giving the sheet a QVBoxLayout.
    static_cast<QVBoxLayout*>(sheet->layout())->addLayout(buttons);
    auto* row = new QWidget(sheet);
    buttons->addWidget(row);
    new QHBoxLayout(row);
    row->layout()->setContentsMargins(0, 0, 0, 0);
    // All three buttons are made here, and ShowWarningSheet picks which of them show. OK shares
    // Cancel's action, since both leave without removing the listed files.
    newButton(row, QStringLiteral("warningCancelButton"), GuiString(GuiKey("Cancel")),
              SpanAction(owner, &DataWinCtlr::dismissWarningPanel));
    newButton(row, QStringLiteral("warningContinueButton"), GuiString(GuiKey("Continue")),
              SpanAction(owner, &DataWinCtlr::removeFilesAndContinue));
    newButton(row, QStringLiteral("warningOKButton"), GuiString(GuiKey("OK")),
              SpanAction(owner, &DataWinCtlr::dismissWarningPanel));
    sheet->setMinimumSize(460, 280);
}

void InsertDiscSheet(DataWinCtlr& owner, platform::kit::Window& window) {
    const QString title = GuiString(GuiKey("Insert Next Disc Title"));
    QDialog* sheet = newSheet(&window, QStringLiteral("insertDiscPanel"), title);
    auto* heading = new QLabel(GuiString(GuiKey("Insert Next Disc Message")), sheet);
    heading->setWordWrap(true);
    sheet->layout()->addWidget(heading);
    auto* form = new QFormLayout();
    // Pairs the name a value label is found by with the key of its caption; a new row in the form
    // needs just one more entry.
    struct Field {
        const char* outlet;
        const char* label;
    };
    const Field fields[] = {
        {"insertDiscCurrentDiscTextField", GuiKey("Next Disc Number")},
        {"insertDiscItemsTextField", GuiKey("Items Left")},
        {"insertDiscSizeTextField", GuiKey("MB Left")},
        {"insertDiscMinDiscSizeTextField", GuiKey("Smallest Disc MB")},
    };
    for (const Field& field : fields) {
        const QString label = GuiString(field.label);
        auto* text =
            platform::kit::named(new QLabel(sheet), QString::fromLatin1(field.outlet), label);
        form->addRow(label, text);
    }
    static_cast<QVBoxLayout*>(sheet->layout())->addLayout(form);
    auto* status = newField(sheet, QStringLiteral("insertDiscSizeStatusTextField"), title);
    status->setWordWrap(true);
    auto* cancel =
        newButton(sheet, QStringLiteral("insertDiscCancelButton"), GuiString(GuiKey("Cancel")),
                  SpanAction(owner, &DataWinCtlr::cancelSpanDisc));
    // A layout can align only a widget it already holds, so this has to come after the button is
    // made.
    sheet->layout()->setAlignment(cancel, Qt::AlignRight);
    sheet->setMinimumWidth(380);
}

}  // namespace

// The row needs an area that has a layout and is left out otherwise; the controller then reads
// spanning as off. The sheets are made in either case.
void buildDiscSpanningParts(DataWinCtlr& owner, platform::kit::Window& window) {
    if (auto* area = window.findChild<QWidget*>(QStringLiteral("dataLayoutArea"));
        area != nullptr && area->layout() != nullptr)
        area->layout()->addWidget(SpanningRow(owner, area));
    WarningSheet(owner, window);
    InsertDiscSheet(owner, window);
}

}  // namespace gui
