// The data file-type filter: the pop-up, and the sheet that edits its list. The list is the
// user default "Data Filter List": "All", the extensions, then "Edit..."; the sheet's table
// shows the extensions (row r is entry r + 1), "???" marking one not named yet.

#include <QDialog>
#include <QItemSelectionModel>
#include <QPushButton>

#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Editing/DataOutlineHelpers.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {

using platform::kit::PopUpButton;
using platform::kit::TableView;

namespace {

// The window's dataFilterArray is the state behind the pop-up, the sheet's table and the stored
// default: adding, removing and renaming change it, then call ListChanged to bring the three into
// line. The table reads and edits it through a source that forwards to the window's row methods,
// which shift by one to skip the first entry. A choice in the pop-up becomes the data model's
// filter or opens the sheet. Closing the sheet drops an entry still unnamed and goes back to
// "All".
const QString kUnnamed = QStringLiteral("???");
const QString kFileTypesColumn = QStringLiteral("FileTypes");

// The window answers for its filter table through this source, so that the table's rows stay
// with the filter list.
class DataFilterTableSource final : public QObject, public platform::kit::TableDataSource {
  public:
    // The table is the QObject parent and deletes the source with itself; the window is held by
    // reference and must outlive it.
    DataFilterTableSource(BaseLayoutWinCtlr& owner, TableView& table)
        : QObject(&table), owner_(owner) {}
    int numberOfRowsInTableView(TableView& /*view*/) override {
        return owner_.dataFilterRowCount();
    }
    QVariant tableViewObjectValueForTableColumnRow(TableView& /*view*/, const QString& column,
                                                   int row) override {
        return column == kFileTypesColumn ? QVariant(owner_.dataFilterValueAtRow(row)) : QVariant();
    }
    void tableViewSetObjectValueForTableColumnRow(TableView& /*view*/, const QVariant& value,
                                                  const QString& column, int row) override {
        if (column == kFileTypesColumn)
            owner_.dataFilterRenameRow(value.toString(), row);
    }
    // Rows are not dragged: answered as written, with nothing on the pasteboard.
    bool tableViewWriteRowsToPasteboard(TableView&, const QList<int>&,
                                        platform::kit::Pasteboard&) override {
        return true;
    }

  private:
    BaseLayoutWinCtlr& owner_;
};

TableView* FilterTable(BaseLayoutWinCtlr& window) {
    return window.outlet<TableView>(QStringLiteral("dataFilterView"));
}

// Rebuilds the pop-up, reloads the table and stores the list. While the table commits an
// edit its cells stay until the commit is done: `afterEdit` reloads it then.
void ListChanged(BaseLayoutWinCtlr& window, bool afterEdit = false) {
    if (auto* popUp = window.outlet<PopUpButton>(QStringLiteral("dataFilterButton"))) {
        // Clearing and refilling moves the current index; with signals blocked, no listener takes
        // that for a choice.
        const QSignalBlocker quiet(popUp);
        popUp->removeAllItems();
        for (const QString& name : window.dataFilterArray)
            popUp->addItemWithTitle(name);
        // Sets the last entry apart: with "All", "txt", "Edit..." the count is 3, so the separator
        // goes in at index 2, just before "Edit...".
        if (popUp->count() > 0)
            popUp->insertSeparator(popUp->count() - 1);
    }
    if (TableView* table = FilterTable(window)) {
        // The table is the context object of the queued call, so the call is dropped if the table
        // is destroyed first.
        if (afterEdit)
            QMetaObject::invokeMethod(
                table,
                [table] {
                    table->deselectAll();
                    table->reloadData();
                },
                Qt::QueuedConnection);
        else
            table->reloadData();
    }
    platform::kit::UserDefaults& defaults = platform::kit::UserDefaults::standard();
    defaults.removeObjectForKey(PYQDataFilterKey);
    // An unnamed entry is stored as well, until it is renamed or removed.
    defaults.setObjectForKey(QVariant(window.dataFilterArray), PYQDataFilterKey);
    defaults.synchronize();
}

bool EndsWithUnnamed(const QStringList& list) {
    return list.size() >= 2 && list.at(list.size() - 2) == kUnnamed;
}

void ChooseFilter(BaseLayoutWinCtlr& window, const QString& filter) {
    // Kept even without a model, since a busy layout puts the pop-up back to this value.
    window.dataFilterType = filter;
    if (DataTreeModel* model = window.dataModel())
        model->setNewFilter(filter);
}

}  // namespace

namespace dataoutline {

void InstallDataFilterTable(BaseLayoutWinCtlr& owner, TableView& table) {
    table.addTableColumn({kFileTypesColumn, GuiString(GuiKey("Data Filter Title")),
                          platform::kit::ColumnKind::Text, true});
    table.setDataSource(new DataFilterTableSource(owner, table));
    QObject::connect(table.selectionModel(), &QItemSelectionModel::selectionChanged, &table,
                     [&owner] { owner.dataFilterSelectionDidChange(); });
}

}  // namespace dataoutline

void BaseLayoutWinCtlr::dataFilterChange(QObject* sender) {
    auto* data = outlet<PopUpButton>(QStringLiteral("dataFilterButton"));
    auto* audio = outlet<PopUpButton>(QStringLiteral("audioFilterButton"));
    if (sender == nullptr || (sender != data && sender != audio))
        return;
    // The test above leaves only the two pop-ups as sender, which makes the unchecked cast valid.
    auto* popUp = static_cast<PopUpButton*>(sender);
    // The pop-up already shows the new choice by now, so it is set back to the filter still in
    // force.
    if (layoutIsBusy()) {
        const QSignalBlocker quiet(popUp);
        popUp->setCurrentText(sender == data ? dataFilterType : audioFilterType);
        return;
    }
    const QString title = popUp->titleOfSelectedItem();
    if (sender == audio) {
        audioFilterType = title;
        // In an MP3 layout the audio pop-up filters the data model; in the others it filters the
        // audio model.
        if (currentLayoutType == kLayoutMP3) {
            if (DataTreeModel* model = dataModel())
                model->setNewFilter(title);
        } else if (AudioListModel* model = audioModel()) {
            model->setNewFilter(title);
        }
        return;
    }
    // dataFilterType stays as it was here; dataFilterClose later moves the pop-up off this entry.
    if (title == GuiString(GuiKey("Edit..."))) {
        if (auto* panel = outlet<QDialog>(QStringLiteral("dataFilterPanel")))
            platform::kit::Sheet::begin(panel, window(), [this, panel](int code) {
                sheetDidEndReturnCodeContextInfo(panel, code, nullptr);
            });
        return;
    }
    ChooseFilter(*this, title);
}

void BaseLayoutWinCtlr::dataFilterAdd(QObject* /*sender*/) {
    TableView* table = FilterTable(*this);
    if (table == nullptr || dataFilterArray.size() < 2)
        return;
    table->deselectAll();
    if (!EndsWithUnnamed(dataFilterArray)) {
        dataFilterArray.insert(dataFilterArray.size() - 1, kUnnamed);
        ListChanged(*this);
    }
    const int row = static_cast<int>(dataFilterArray.size()) - 3;
    table->selectRow(row);
    table->editColumnRow(0, row);
}

void BaseLayoutWinCtlr::dataFilterRemove(QObject* /*sender*/) {
    TableView* table = FilterTable(*this);
    if (table == nullptr)
        return;
    // Read before the deselection, which would lose it.
    const int row = table->selectedRow();
    table->deselectAll();
    // Keeps the first and last entries: with "All", "txt", "Edit..." row 0 removes entry 1, while
    // row 1 would be entry 2, the last, and is refused.
    if (row < 0 || row + 1 >= dataFilterArray.size() - 1)
        return;
    dataFilterArray.removeAt(row + 1);
    ListChanged(*this);
}

void BaseLayoutWinCtlr::dataFilterClose(QObject* /*sender*/) {
    if (auto* panel = outlet<QDialog>(QStringLiteral("dataFilterPanel"))) {
        panel->hide();
        platform::kit::Sheet::end(panel, 1);
    }
    if (TableView* table = FilterTable(*this))
        table->deselectAll();
    if (EndsWithUnnamed(dataFilterArray)) {
        dataFilterArray.removeAt(dataFilterArray.size() - 2);
        ListChanged(*this);
    }
    const QString all = GuiString(GuiKey("All"));
    if (auto* popUp = outlet<PopUpButton>(QStringLiteral("dataFilterButton"))) {
        // The filter is set directly below, also when there is no pop-up, so the selection need
        // not announce itself.
        const QSignalBlocker quiet(popUp);
        popUp->selectItemAtIndex(popUp->findText(all));
    }
    ChooseFilter(*this, all);
}

// The first and last entries are not rows; a list of two or fewer gives 0, not a negative count.
int BaseLayoutWinCtlr::dataFilterRowCount() const {
    return dataFilterArray.size() > 2 ? static_cast<int>(dataFilterArray.size()) - 2 : 0;
}

// A row outside the list gives an empty string instead of an out-of-range read.
QString BaseLayoutWinCtlr::dataFilterValueAtRow(int row) const {
    return row >= 0 && row < dataFilterRowCount() ? dataFilterArray.at(row + 1) : QString();
}

void BaseLayoutWinCtlr::dataFilterRenameRow(const QString& text, int row) {
    // An empty name would filter nothing: the entry keeps its name.
    if (row < 0 || row >= dataFilterRowCount() || text.isEmpty())
        return;
    QString name = text;
    const qsizetype at = dataFilterArray.indexOf(text);
    // Finding the text at the row's own entry means the name is unchanged. Elsewhere it is taken
    // and gets the first free number: with "txt" and "txt1" in the list, another row named "txt"
    // becomes "txt2". The search covers the end entries too, so "All" becomes "All1".
    if (at >= 0 && at != row + 1) {
        int counter = 1;
        while (dataFilterArray.contains(text + QString::number(counter)))
            ++counter;
        name = text + QString::number(counter);
    }
    dataFilterArray[row + 1] = name;
    // The table's source calls this while the cell's edit is being committed, hence the delayed
    // reload.
    ListChanged(*this, true);
}

void BaseLayoutWinCtlr::dataFilterSelectionDidChange() {
    TableView* table = FilterTable(*this);
    if (auto* remove = outlet<QPushButton>(QStringLiteral("dataFilterRemoveButton")))
        remove->setEnabled(table != nullptr && table->numberOfSelectedRows() == 1);
}

}  // namespace gui
