#include "Platform/Kit/Widgets/Panels/FilePanelDialog.h"

#include <QAccessible>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Accessibility/TableCells.h"
#include "Platform/Kit/Widgets/Panels/FolderModel.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"

namespace platform::kit {
namespace {

// The panel's list. Its rows are flat, so every row chosen is one range: the tree's own Select
// All walks each row, which held the window over a folder of 200,000 files. Return is the
// panel's to answer: the view's own activates the current row alone.
QAccessibleInterface* RowListAccessible(const QString& className, QObject* object);

class RowList final : public QTreeView {
  public:
    explicit RowList(std::function<void()> onReturn) : onReturn_(std::move(onReturn)) {
        // Asked before Qt's own, which lists every chosen index to count them.
        QAccessible::removeFactory(RowListAccessible);
        QAccessible::installFactory(RowListAccessible);
    }

    void selectAll() override {
        const QAbstractItemModel* rows = model();
        const SelectionMode mode = selectionMode();
        if (rows == nullptr || selectionModel() == nullptr || rows->rowCount() == 0 ||
            mode == SingleSelection || mode == NoSelection)
            return;
        selectionModel()->select(
            QItemSelection(rows->index(0, 0),
                           rows->index(rows->rowCount() - 1, rows->columnCount() - 1)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

  protected:
    // Qt's tree lists every index of a change to tell assistive technology of its first one:
    // Ctrl+A over 200,000 rows held the window a quarter of a second. A range's corner is
    // that index.
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override {
        QAbstractItemView::selectionChanged(selected, deselected);
        if (!QAccessible::isActive())
            return;
        TellFirst(selected, QAccessible::SelectionAdd);
        TellFirst(deselected, QAccessible::SelectionRemove);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            state() != EditingState) {
            onReturn_();
            return;
        }
        QTreeView::keyPressEvent(event);
    }

  private:
    void TellFirst(const QItemSelection& change, QAccessible::Event kind) {
        if (change.isEmpty())
            return;
        const QModelIndex first = change.first().topLeft();
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
        QAccessibleTableInterface* table = list != nullptr ? list->tableInterface() : nullptr;
        QAccessibleInterface* cell =
            table != nullptr ? table->cellAt(first.row(), first.column()) : nullptr;
        if (cell == nullptr)
            return;
        QAccessibleEvent event(this, kind);
        event.setChild(list->indexOfChild(cell));
        QAccessible::updateAccessibility(&event);
    }

    std::function<void()> onReturn_;
};

QAccessibleInterface* RowListAccessible(const QString&, QObject* object) {
    return itemViewAccessible(dynamic_cast<RowList*>(object));
}

}  // namespace

FilePanelDialog::FilePanelDialog(bool save, QWidget* parent)
    : QDialog(parent), save_(save), model_(new FolderModel(this)) {
    setWindowTitle(save ? QStringLiteral("Save As") : QStringLiteral("Open"));
    BuildControls();
    model_->setOnLoaded([this] {
        unreadable_->setVisible(!model_->isReadable());
        UpdateAnswerButton();
    });
    setMinimumSize(480, 340);
}

QSize FilePanelDialog::sizeHint() const {
    return QDialog::sizeHint().expandedTo(QSize(640, 440));
}

void FilePanelDialog::BuildControls() {
    folderChain_ = new QComboBox;
    folderChain_->setAccessibleName(QStringLiteral("Look in"));
    auto* up = new QToolButton;
    up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    up->setToolTip(QStringLiteral("Parent Folder"));
    up->setAccessibleName(QStringLiteral("Parent Folder"));
    view_ = new RowList([this] { ReturnInList(); });
    view_->setModel(model_);
    view_->setRootIsDecorated(false);
    view_->setItemsExpandable(false);
    view_->setUniformRowHeights(true);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setAllColumnsShowFocus(true);
    view_->setColumnWidth(FolderModel::kName, 260);
    view_->setColumnWidth(FolderModel::kSize, 80);
    view_->setColumnWidth(FolderModel::kKind, 130);
    name_ = new QLineEdit;
    name_->setAccessibleName(QStringLiteral("File name"));
    types_ = new QLabel;
    unreadable_ = new QLabel(QStringLiteral("This folder cannot be read."));
    unreadable_->hide();

    auto* grid = new QGridLayout;
    const auto label = [](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("Look &in:"), folderChain_), 0, 0);
    grid->addWidget(folderChain_, 0, 1);
    grid->addWidget(up, 0, 2);
    grid->addWidget(view_, 1, 0, 1, 3);
    grid->addWidget(unreadable_, 2, 0, 1, 3);
    grid->addWidget(label(QStringLiteral("File &name:"), name_), 3, 0);
    grid->addWidget(name_, 3, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Files of type:")), 4, 0);
    grid->addWidget(types_, 4, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    buttons_ = new QDialogButtonBox;
    answerButton_ = buttons_->addButton(save_ ? QDialogButtonBox::Save : QDialogButtonBox::Open);
    answerButton_->setDefault(true);
    buttons_->addButton(QDialogButtonBox::Cancel);
    if (save_) {
        auto* newFolder = new QPushButton(QStringLiteral("New &Folder"));
        newFolder->setAutoDefault(false);
        buttons_->addButton(newFolder, QDialogButtonBox::ActionRole);
        connect(newFolder, &QPushButton::clicked, this, [this] { MakeFolder(); });
    }
    accessories_ = new QVBoxLayout;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(accessories_);
    layout->addWidget(buttons_);
    Connect(up);
}

void FilePanelDialog::Connect(QToolButton* up) {
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(up, &QToolButton::clicked, this,
            [this] { setDirectory(QFileInfo(directory_).absolutePath()); });
    connect(folderChain_, &QComboBox::activated, this,
            [this](int at) { setDirectory(folderChain_->itemData(at).toString()); });
    connect(view_, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { Activated(index.row()); });
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { SelectionChanged(); });
    connect(name_, &QLineEdit::textChanged, this, [this] { UpdateAnswerButton(); });
    connect(name_, &QLineEdit::textEdited, this, [this] { typed_ = true; });
    ApplyFilter();
    UpdateAnswerButton();
}

bool FilePanelDialog::tellsUnreadable() const {
    return unreadable_->isVisibleTo(this);
}

void FilePanelDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (directory_.isEmpty())
        setDirectory(QDir::homePath());
    else
        model_->setFolder(directory_);  // read anew at each showing
    name_->setFocus();
}

void FilePanelDialog::setDirectory(const QString& path) {
    directory_ = QDir::cleanPath(QDir(path.isEmpty() ? QDir::homePath() : path).absolutePath());
    ShowFolderChain();
    // A hidden panel reads its folder once shown; one answered by code never does.
    if (isVisible())
        model_->setFolder(directory_);
}

void FilePanelDialog::ShowFolderChain() {
    const QSignalBlocker blocker(folderChain_);
    folderChain_->clear();
    for (QDir dir(directory_);;) {
        folderChain_->addItem(QDir::toNativeSeparators(dir.absolutePath()), dir.absolutePath());
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
}

void FilePanelDialog::setAllowedTypes(const QStringList& extensions) {
    extensions_ = extensions;
    ApplyFilter();
}

void FilePanelDialog::setChoosing(bool files, bool folders, bool multiple) {
    files_ = files || !folders;
    folders_ = folders;
    multiple_ = multiple && !save_;
    view_->setSelectionMode(multiple_ ? QAbstractItemView::ExtendedSelection
                                      : QAbstractItemView::SingleSelection);
    ApplyFilter();
    UpdateAnswerButton();
}

void FilePanelDialog::ApplyFilter() {
    types_->setText(!files_                ? QStringLiteral("Folders")
                    : extensions_.isEmpty() ? QStringLiteral("All files")
                                            : TypesText(extensions_));
    model_->setFilter({extensions_, files_});
}

// The list takes a type whatever its case: each is named once. A few to a line: in one line
// the audio types made the panel wider than the screen. (Wrapped by the label, they would make
// the panel's height follow its width, and it opened at its least height.)
QString FilePanelDialog::TypesText(const QStringList& extensions) {
    constexpr int kTypesPerLine = 10;
    QStringList shown;
    for (const QString& extension : extensions)
        if (!shown.contains(extension.toLower()))
            shown << extension.toLower();
    QString text;
    for (qsizetype at = 0; at < shown.size(); ++at) {
        if (at > 0)
            text += at % kTypesPerLine == 0 ? u'\n' : u' ';
        text += QStringLiteral("*.") + shown[at];
    }
    return text;
}

void FilePanelDialog::selectFile(const QString& nameOrPath) {
    const QFileInfo info(nameOrPath);
    if (info.isAbsolute() && info.absolutePath() != directory_ &&
        QFileInfo(info.absolutePath()).isDir())
        setDirectory(info.absolutePath());
    name_->setText(info.isAbsolute() && info.absolutePath() == directory_ ? info.fileName()
                                                                          : nameOrPath);
    typed_ = false;
}

void FilePanelDialog::addAccessory(QWidget* accessory) {
    accessory->setParent(this);
    accessories_->addWidget(accessory);
    accessory->show();
}

// A folder is gone into; a file is the answer of a panel that takes files.
void FilePanelDialog::Activated(int row) {
    if (model_->isFolderAt(row)) {
        name_->clear();
        typed_ = false;
        setDirectory(model_->pathAt(row));
    } else if (files_) {
        name_->setText(QFileInfo(model_->pathAt(row)).fileName());
        accept();
    }
}

// Return in the list answers the rows chosen, as the answer button does; a folder chosen alone
// is gone into.
void FilePanelDialog::ReturnInList() {
    if (const std::optional<int> folder = FolderChosenAlone())
        Activated(*folder);
    else
        answerButton_->click();
}

std::optional<int> FilePanelDialog::FolderChosenAlone() const {
    const std::vector<int> rows = ChosenRows(false);
    if (rows.size() == 1 && model_->isFolderAt(rows.front()))
        return rows.front();
    return std::nullopt;
}

// The names chosen in the list go into the name field; a save panel takes only a file's.
void FilePanelDialog::SelectionChanged() {
    const std::vector<int> rows = ChosenRows(true);
    if (!rows.empty()) {
        ShowChosenNames(rows);
        typed_ = false;
    }
    UpdateAnswerButton();
}

// The field shows the names while they fit in it; the answer is the rows either way.
void FilePanelDialog::ShowChosenNames(const std::vector<int>& rows) {
    QString text;
    if (rows.size() == 1) {
        text = QFileInfo(model_->pathAt(rows.front())).fileName();
    } else {
        for (const int row : rows) {
            const QString name = QFileInfo(model_->pathAt(row)).fileName();
            if (text.size() + name.size() + 3 > name_->maxLength()) {
                text.clear();
                break;
            }
            if (!text.isEmpty())
                text += u' ';
            text += u'"' + name + u'"';
        }
    }
    shownNames_ = text;
    name_->setText(text);
}

std::vector<int> FilePanelDialog::ChosenRows(bool answered) const {
    // From the selection's ranges: listing its indexes costs a row's columns each, and
    // Select All over a large folder would hold the window.
    const int count = model_->rowCount();
    std::vector<bool> chosen(size_t(count), false);
    for (const QItemSelectionRange& range : view_->selectionModel()->selection()) {
        for (int row = std::max(range.top(), 0); row <= std::min(range.bottom(), count - 1); ++row)
            chosen[size_t(row)] = true;
    }
    std::vector<int> rows;
    for (int row = 0; row < count; ++row) {
        if (!chosen[size_t(row)])
            continue;
        const bool folder = model_->isFolderAt(row);
        if (!answered || (folder ? (folders_ && !save_) : files_))
            rows.push_back(row);
    }
    return rows;
}

void FilePanelDialog::UpdateAnswerButton() {
    const bool named = !name_->text().trimmed().isEmpty();
    const bool chosen = view_->selectionModel()->hasSelection();
    answerButton_->setEnabled(named || chosen || (!save_ && !files_));
}

QStringList FilePanelDialog::typedPaths() const {
    const QString text = name_->text().trimmed();
    QStringList names;
    if (multiple_ && text.startsWith(u'"')) {
        static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
        for (const QRegularExpressionMatch& match : quoted.globalMatch(text))
            names << match.captured(1);
    } else if (!text.isEmpty()) {
        names << text;
    }
    QStringList paths;
    for (QString name : names) {
        if (name == u'~' || name.startsWith(QStringLiteral("~/")))
            name = QDir::homePath() + name.mid(1);
        paths << QDir::cleanPath(QDir(directory_).absoluteFilePath(name));
    }
    return paths;
}

// A folder named by the user, made in the panel's folder and gone into.
void FilePanelDialog::MakeFolder() {
    if (PointsAtQuestion())
        return;
    auto* ask = new QInputDialog(this);
    ask->setWindowTitle(QStringLiteral("New Folder"));
    ask->setLabelText(QStringLiteral("Name of the new folder:"));
    ask->setTextValue(QStringLiteral("New Folder"));
    Ask(ask, [this](QDialog* box) {
        if (box->result() == QDialog::Accepted)
            MakeFolderNamed(static_cast<QInputDialog*>(box)->textValue().trimmed());
    });
}

void FilePanelDialog::MakeFolderNamed(const QString& name) {
    if (name.isEmpty())
        return;
    const QString path = QDir(directory_).absoluteFilePath(name);
    if (name.contains(u'/') || QFileInfo::exists(path) || !QDir().mkdir(path)) {
        Refuse(
            QStringLiteral("The folder %1 could not be made.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    setDirectory(path);
}

void FilePanelDialog::Refuse(const QString& text) {
    Ask(new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this), {});
}

void FilePanelDialog::Ask(QDialog* box, std::function<void(QDialog* box)> onAnswer) {
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    asking_ = box;
    const quint64 check = checks_;
    connect(box, &QDialog::finished, this, [this, box, check, onAnswer = std::move(onAnswer)] {
        if (asking_ == box)
            asking_ = nullptr;
        if (onAnswer && checks_ == check)
            onAnswer(box);
    });
    box->open();
}

// One question at a time: a button pressed under it (a screen reader reaches them) points at
// the one the panel asks.
bool FilePanelDialog::PointsAtQuestion() {
    if (asking_ == nullptr)
        return false;
    Sheet::pointAt(asking_);
    return true;
}

void FilePanelDialog::DropQuestion() {
    if (asking_ == nullptr)
        return;
    QDialog* box = asking_;
    asking_ = nullptr;
    // Not deleted here: the box may be the one emitting what brought the panel here.
    box->disconnect(this);
    box->hide();
    box->deleteLater();
}

void FilePanelDialog::hideEvent(QHideEvent* event) {
    DropQuestion();
    QDialog::hideEvent(event);
}

void FilePanelDialog::setFinalPath(std::function<QString(const QString&)> finalPath) {
    finalPath_ = std::move(finalPath);
}

void FilePanelDialog::accept() {
    if (PointsAtQuestion())
        return;
    // A folder chosen alone, while the field holds no name the user typed, is gone into unless
    // the panel answers folders.
    if (save_ || !folders_) {
        const QString text = name_->text();
        if (text.trimmed().isEmpty() || text == shownNames_) {
            if (const std::optional<int> folder = FolderChosenAlone()) {
                Activated(*folder);
                return;
            }
        }
    }
    // The rows chosen are the answer while the field shows what they wrote there: read back
    // from the field, names would be cut at its length.
    const bool fromRows = !save_ && name_->text() == shownNames_ &&
                          view_->selectionModel()->hasSelection();
    Asked asked;
    std::vector<int> rows;
    if (fromRows) {
        rows = ChosenRows(true);
    } else {
        asked.paths = typedPaths();
        if (asked.paths.isEmpty() && !save_)
            rows = ChosenRows(false);
    }
    if (!rows.empty()) {
        asked.rowFolder = model_->rowFolder();
        asked.names = model_->namesAt(rows);
    } else if (asked.paths.isEmpty() && !files_) {
        asked.paths = QStringList{directory_};
    }
    if (asked.paths.isEmpty() && asked.names.isEmpty())
        return;
    // A path typed to a folder is gone into, as one ending in "/" always is; a folder's row
    // chosen in the list is the answer of a panel that takes folders.
    const QString text = name_->text().trimmed();
    asked.goInto = !fromRows && (typed_ || text.endsWith(u'/'));
    // A save asks about the typed path (a folder is gone into), the file and its folder.
    QStringList saveChecks;
    if (save_) {
        asked.saved = finalPath_ ? finalPath_(asked.paths.first()) : asked.paths.first();
        saveChecks = {asked.paths.first(), asked.saved, QFileInfo(asked.saved).absolutePath()};
    }
    const quint64 check = ++checks_;
    checking_ = true;
    const QPointer<FilePanelDialog> dialog(this);
    detachThread([dialog, check, asked = std::move(asked), saveChecks]() mutable {
        if (!asked.names.isEmpty())
            asked.paths = FolderModel::joinedPaths(asked.rowFolder, std::exchange(asked.names, {}));
        std::vector<PathFacts> facts =
            factsOfPaths(saveChecks.isEmpty() ? asked.paths : saveChecks);
        performOnMainThread(
            [dialog, check, asked = std::move(asked), facts = std::move(facts)] {
                if (dialog == nullptr || dialog->checks_ != check)
                    return;
                dialog->checking_ = false;
                dialog->Answer(asked, facts);
            },
            false);
    });
}

void FilePanelDialog::done(int result) {
    ++checks_;
    checking_ = false;
    DropQuestion();
    QDialog::done(result);
}

void FilePanelDialog::Answer(const Asked& asked, const std::vector<PathFacts>& facts) {
    // A folder named alone is gone into, unless the panel answers folders and it was chosen
    // in the list.
    if (asked.paths.size() == 1 && facts.front().folder && (save_ || !folders_ || asked.goInto)) {
        name_->clear();
        typed_ = false;
        setDirectory(asked.paths.first());
        return;
    }
    if (save_) {
        SaveAnswer(asked.saved, facts[1], facts[2]);
        return;
    }
    if (std::optional<QStringList> answer = OpenAnswer(asked.paths, facts))
        AnswerWith(std::move(*answer));
}

void FilePanelDialog::AnswerWith(QStringList paths) {
    answer_ = std::move(paths);
    QDialog::accept();
}

// A name in an existing folder, its type added; a file there only once the user said so.
void FilePanelDialog::SaveAnswer(const QString& path, PathFacts file, PathFacts folder) {
    const QFileInfo info(path);
    if (!folder.folder) {
        Refuse(QStringLiteral("The folder %1 does not exist.")
                   .arg(QDir::toNativeSeparators(info.absolutePath())));
        return;
    }
    if (!file.exists) {
        AnswerWith({path});
        return;
    }
    const QString question =
        QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(info.fileName());
    auto* box = new QMessageBox(QMessageBox::Question, windowTitle(), question,
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setDefaultButton(QMessageBox::No);
    Ask(box, [this, path](QDialog* shown) {
        auto* asked = static_cast<QMessageBox*>(shown);
        if (asked->standardButton(asked->clickedButton()) == QMessageBox::Yes)
            AnswerWith({path});
    });
}

// Existing items of the kinds the panel takes, as many as it takes.
std::optional<QStringList> FilePanelDialog::OpenAnswer(const QStringList& paths,
                                                       const std::vector<PathFacts>& facts) {
    if (!multiple_ && paths.size() > 1) {
        Refuse(QStringLiteral("Choose one item."));
        return std::nullopt;
    }
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const PathFacts& path = facts[size_t(i)];
        if (!path.exists || (path.folder ? !folders_ : !files_)) {
            Refuse(QStringLiteral("%1\nThis item cannot be opened here: check its name.")
                       .arg(QDir::toNativeSeparators(paths[i])));
            return std::nullopt;
        }
    }
    return paths;
}

}  // namespace platform::kit
