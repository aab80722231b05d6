/*
 * Wraps one FilePanelDialog and turns its outcome into a code and a list of paths. A sheet, a
 * modal run and an installed PanelResponder's answer all end in Finish, which drops the previous
 * result and stores paths only for kOKButton. WithRequiredType serves twice, as the dialog's
 * final-path hook and again in Finish, so that a responder's paths get the extension too. The
 * dialog holds callbacks into the panel, so the destructor cuts those before it lets the dialog
 * go.
 */
#include "Platform/Kit/Widgets/Panels/FilePanels.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Panels/FilePanelDialog.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace platform::kit {

SavePanel::SavePanel() : SavePanel(true) {}

SavePanel::SavePanel(bool save) : save_(save), dialog_(new FilePanelDialog(save)) {
    dialogGone_ = QObject::connect(dialog_, &QObject::destroyed, [this] { dialog_ = nullptr; });
    named(dialog_, save ? QStringLiteral("savePanel") : QStringLiteral("openPanel"));
    dialog_->setDirectory(QDir::homePath());
    dialog_->setFinalPath([this](const QString& path) { return WithRequiredType(path); });
}

SavePanel::~SavePanel() {
    // This callback and the final-path hook capture this, and the dialog outlives the panel until
    // its deferred deletion, so both are cut first.
    QObject::disconnect(dialogGone_);
    if (dialog_ != nullptr) {
        dialog_->setFinalPath({});
        Sheet::end(dialog_, kCancelButton);
        // The panel may go while its dialog is still emitting finished().
        dialog_->deleteLater();
    }
}

void SavePanel::setAllowedFileTypes(const QStringList& extensions) {
    allowedTypes_ = extensions;
    dialog_->setAllowedTypes(extensions);
}

void SavePanel::setDirectory(const QString& path) {
    dialog_->setDirectory(path);
}

void SavePanel::setNameFieldStringValue(const QString& name) {
    // Kept here as well because Shown() reports the name to a responder from this copy, not from
    // the dialog.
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
    dialog_->addAccessory(popUp);
    return popUp;
}

void SavePanel::setAccessoryView(QWidget* view) {
    if (view != nullptr)
        dialog_->addAccessory(view);
}

ShownPanel SavePanel::Shown() const {
    return {save_, allowedTypes_, defaultName_};
}

// With required type "txt" and allowed type "md", "notes" becomes "notes.txt" and "notes.MD"
// stays, while "notes.v2" becomes "notes.v2.txt", as its suffix "v2" is neither of them. An open
// panel's paths come back untouched.
QString SavePanel::WithRequiredType(const QString& path) const {
    if (requiredType_.isEmpty() || !save_)
        return path;
    // A name that already ends in the required type, or in an allowed one, keeps it.
    const QString suffix = QFileInfo(path).suffix();
    if (!suffix.isEmpty() && (suffix.compare(requiredType_, Qt::CaseInsensitive) == 0 ||
                              allowedTypes_.contains(suffix, Qt::CaseInsensitive)))
        return path;
    return path + u'.' + requiredType_;
}

void SavePanel::Finish(int code, const QStringList& paths) {
    // Cleared on a cancel too, so that filename() is empty afterwards instead of giving the answer
    // of an earlier run.
    filenames_.clear();
    if (code != kOKButton)
        return;
    for (const QString& path : paths)
        filenames_ << WithRequiredType(path);
}

bool SavePanel::beginSheetForDirectory(Window* window, Sheet::EndHandler onEnd) {
    // One panel at a time on a window, and none under an application-modal one.
    if (window == nullptr || Sheet::modalOver(window) != nullptr)
        return false;
    if (PanelResponder* responder = PanelResponder::installed()) {
        const PanelAnswer answer = responder->answer(Shown());
        // The answer is fixed now but delivered from the event loop, so the handler runs after
        // this call has returned true. With the dialog as context, the call is dropped if the
        // dialog is destroyed first.
        QTimer::singleShot(0, dialog_, [this, answer, onEnd = std::move(onEnd)] {
            Finish(answer.code, answer.paths);
            if (onEnd)
                onEnd(answer.code);
        });
        return true;
    }
    return Sheet::begin(dialog_, window, [this, onEnd = std::move(onEnd)](int code) {
        // The paths are stored first so that the handler can read them; nothing touches the panel
        // after onEnd, which may delete it.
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
    // Never over another modal dialog: asked for past it (a screen reader's action), the
    // panel is refused, as it is on a window showing a sheet.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr) {
        Sheet::pointAt(modal);
        Finish(kCancelButton, {});
        return kCancelButton;
    }
    dialog_->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // Stays the answer if the loop is ended by something other than finished(), such as the
    // application quitting.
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

OpenPanel::OpenPanel() : SavePanel(false) {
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
    // The dialog takes the three flags together, so each setter sends the whole set again.
    dialog()->setChoosing(files_, folders_, multiple_);
}

}  // namespace platform::kit
