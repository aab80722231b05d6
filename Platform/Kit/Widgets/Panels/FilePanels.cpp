#include "Platform/Kit/Widgets/Panels/FilePanels.h"

#include <algorithm>
#include <mutex>

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QSettings>
#include <QTimer>
#include <QTreeView>

#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Panels/PanelFileIcons.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace platform::kit {

namespace {

// QFileDialog's open modes go into a folder the user chose instead of answering it: a panel
// that may choose folders answers them as it does files.
class PanelDialog final : public QFileDialog {
  public:
    bool choosesFolders = false;

    void accept() override {
        const QStringList chosen = selectedFiles();
        const bool answer = choosesFolders && acceptMode() == AcceptOpen && !chosen.isEmpty() &&
                            std::all_of(chosen.begin(), chosen.end(), [](const QString& path) {
                                return QFileInfo::exists(path);
                            });
        if (answer)
            QDialog::accept();
        else
            QFileDialog::accept();
    }
};

// Qt's file dialog saves its own state (sidebar, history, view) to its settings file as it
// is deleted, synced to disc on the main thread: up to a second on a busy disc. Its settings
// get a place that cannot be made, so each save fails at once; the panels set their folder
// themselves and lose only Qt's memory of the last one between runs.
void KeepQtPanelSettingsOffDisc() {
    static std::once_flag once;
    std::call_once(once, [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStringLiteral("/dev/null"));
    });
}

QFileDialog* NewPanelDialog() {
    KeepQtPanelSettingsOffDisc();
    auto* dialog = new PanelDialog;
    dialog->setIconProvider(PanelFileIcons::shared());
    return dialog;
}

}  // namespace

SavePanel::SavePanel() : SavePanel(QFileDialog::AcceptSave) {}

SavePanel::SavePanel(QFileDialog::AcceptMode mode) : mode_(mode), dialog_(NewPanelDialog()) {
    dialogGone_ = QObject::connect(dialog_, &QObject::destroyed, [this] { dialog_ = nullptr; });
    dialog_->setOption(QFileDialog::DontUseNativeDialog, true);
    // Every row of a folder is one line high: the detail view lays out tens of thousands of
    // them without asking each for its height.
    for (auto* view : dialog_->findChildren<QTreeView*>())
        view->setUniformRowHeights(true);
    dialog_->setAcceptMode(mode);
    named(dialog_, mode == QFileDialog::AcceptSave ? QStringLiteral("savePanel")
                                                   : QStringLiteral("openPanel"));
    dialog_->setDirectory(QDir::homePath());
}

SavePanel::~SavePanel() {
    QObject::disconnect(dialogGone_);
    if (dialog_ != nullptr) {
        Sheet::end(dialog_, kCancelButton);
        // The panel may go while its dialog is still emitting finished().
        dialog_->deleteLater();
    }
}

void SavePanel::setAllowedFileTypes(const QStringList& extensions) {
    allowedTypes_ = extensions;
    if (extensions.isEmpty()) {
        dialog_->setNameFilter(QString());
        return;
    }
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    dialog_->setNameFilter(patterns.join(u' '));
}

void SavePanel::setDirectory(const QString& path) {
    dialog_->setDirectory(path);
}

void SavePanel::setNameFieldStringValue(const QString& name) {
    defaultName_ = name;
    dialog_->selectFile(name);
}

void SavePanel::setTitle(const QString& title) {
    dialog_->setWindowTitle(title);
}

PopUpButton* SavePanel::setAccessoryTypes(const QStringList& titles,
                                          std::function<void(int)> onChoice) {
    auto* popUp = named(new PopUpButton(dialog_), QStringLiteral("accessoryTypes"));
    for (const QString& title : titles)
        popUp->addItemWithTitle(title);
    setAction(popUp, [popUp, onChoice = std::move(onChoice)](QObject*) {
        if (onChoice)
            onChoice(popUp->indexOfSelectedItem());
    });
    if (auto* grid = qobject_cast<QGridLayout*>(dialog_->layout()))
        grid->addWidget(popUp, grid->rowCount(), 0, 1, grid->columnCount());
    return popUp;
}

void SavePanel::setAccessoryView(QWidget* view) {
    auto* grid = qobject_cast<QGridLayout*>(dialog_->layout());
    if (view == nullptr || grid == nullptr)
        return;
    view->setParent(dialog_);
    grid->addWidget(view, grid->rowCount(), 0, 1, grid->columnCount());
    view->show();
}

ShownPanel SavePanel::Shown() const {
    return {mode_ == QFileDialog::AcceptSave, allowedTypes_, defaultName_};
}

QString SavePanel::WithRequiredType(const QString& path) const {
    if (requiredType_.isEmpty() || mode_ != QFileDialog::AcceptSave)
        return path;
    // A name that already ends in the required type, or in an allowed one, keeps it.
    const QString suffix = QFileInfo(path).suffix();
    if (!suffix.isEmpty() && (suffix.compare(requiredType_, Qt::CaseInsensitive) == 0 ||
                              allowedTypes_.contains(suffix, Qt::CaseInsensitive)))
        return path;
    return path + u'.' + requiredType_;
}

void SavePanel::Finish(int code, const QStringList& paths) {
    filenames_.clear();
    if (code != kOKButton)
        return;
    for (const QString& path : paths)
        filenames_ << WithRequiredType(path);
}

bool SavePanel::beginSheetForDirectory(Window* window, Sheet::EndHandler onEnd) {
    if (window == nullptr || window->attachedSheet() != nullptr)
        return false;
    if (PanelResponder* responder = PanelResponder::installed()) {
        const PanelAnswer answer = responder->answer(Shown());
        QTimer::singleShot(0, dialog_, [this, answer, onEnd = std::move(onEnd)] {
            Finish(answer.code, answer.paths);
            if (onEnd)
                onEnd(answer.code);
        });
        return true;
    }
    return Sheet::begin(dialog_, window, [this, onEnd = std::move(onEnd)](int code) {
        Finish(code, dialog_->selectedFiles());
        if (onEnd)
            onEnd(code);
    });
}

int SavePanel::runModal() {
    if (PanelResponder* responder = PanelResponder::installed()) {
        const PanelAnswer answer = responder->answer(Shown());
        Finish(answer.code, answer.paths);
        return answer.code;
    }
    dialog_->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    int code = kCancelButton;
    const auto connection = QObject::connect(dialog_, &QDialog::finished, &loop, [&](int result) {
        code = result == QDialog::Accepted ? kOKButton : kCancelButton;
        loop.quit();
    });
    dialog_->show();
    loop.exec();
    QObject::disconnect(connection);
    Finish(code, dialog_->selectedFiles());
    return code;
}

OpenPanel::OpenPanel() : SavePanel(QFileDialog::AcceptOpen) {
    ApplyMode();
}

void OpenPanel::setCanChooseFiles(bool files) {
    files_ = files;
    ApplyMode();
}

void OpenPanel::setCanChooseDirectories(bool folders) {
    folders_ = folders;
    ApplyMode();
}

void OpenPanel::setAllowsMultipleSelection(bool multiple) {
    multiple_ = multiple;
    ApplyMode();
}

void OpenPanel::ApplyMode() {
    QFileDialog* d = dialog();
    static_cast<PanelDialog*>(d)->choosesFolders = folders_;
    if (folders_ && !files_) {
        d->setFileMode(QFileDialog::Directory);
        d->setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        d->setFileMode(multiple_ ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        d->setOption(QFileDialog::ShowDirsOnly, false);
    }
}

}  // namespace platform::kit
