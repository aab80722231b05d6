/*
 * Moves a document's contents to and from its file, keeps its window titles current and decides
 * when its windows may close. A save runs through WriteAndReport to writeToFileThen, which gets
 * the bytes on the calling thread and lets a worker write them; the result returns through nested
 * callbacks. Saving and closing share writing_: while it is set, another save is refused and a
 * request to close or quit is put off until the write has ended. Closing finishes in close(),
 * which hands the document back to the shared controller.
 */
#include "Platform/Kit/Widgets/Documents/Document.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIODevice>
#include <QPointer>
#include <QTimer>

#include <utility>

#include "Platform/Kit/Core/Files/OutsideFileRead.h"
#include "Platform/Kit/Core/Files/SaveFile.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Documents/DocumentTexts.h"
#include "Platform/Kit/Widgets/Documents/DocumentWork.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "Platform/Kit/Widgets/Windows/WindowController.h"

namespace platform::kit {
namespace {

// Shown on the document's window when it is free, else application-modal.
// The same question already up or waiting on the window is never asked again, nor over it in
// a loop of its own (a second Quit under a panel): the request asking again ends at once with
// `whenAskedAlready`.
void Ask(Window* window, const QString& title, const QString& message, const QStringList& buttons,
         int whenAskedAlready, std::function<void(int)> onEnd) {
    // With a visible window the call returns while the sheet is still up and `onEnd` runs later;
    // otherwise runModal blocks and `onEnd` has run before Ask returns. Callers must work either
    // way.
    if (window != nullptr && window->isVisible()) {
        if (!Alert::beginSheet(window, AlertStyle::Warning, title, message, buttons, onEnd))
            onEnd(whenAskedAlready);
        return;
    }
    onEnd(Alert::runModal(AlertStyle::Warning, title, message, buttons));
}

}  // namespace

// Defined here, not in the header, because the unique_ptr members need the full DocumentWork and
// WindowController types, which the header only declares.
Document::Document() = default;

Document::~Document() = default;

void Document::setFileName(const QString& path) {
    fileName_ = path;
    UpdateTitles();
}

QString Document::displayName() const {
    if (!fileName_.isEmpty())
        return QFileInfo(fileName_).fileName();
    // Numbers up to 1 show no digit, so 1 gives "Untitled" and 2 gives "Untitled 2".
    if (untitledNumber_ <= 1)
        return QStringLiteral("Untitled");
    return QStringLiteral("Untitled %1").arg(untitledNumber_);
}

void Document::addWindowController(std::unique_ptr<WindowController> controller) {
    controller->setDocument(this);
    controllers_.push_back(std::move(controller));
    UpdateTitles();
}

Window* Document::window() const {
    return controllers_.empty() ? nullptr : controllers_.front()->window();
}

void Document::showWindows() {
    for (const auto& controller : controllers_)
        controller->showWindow();
    // Windows first loaded by showWindow() were skipped by earlier title updates, so they get
    // their title and edited mark here.
    UpdateTitles();
}

void Document::UpdateTitles() {
    for (const auto& controller : controllers_) {
        if (!controller->isWindowLoaded())
            continue;
        Window* w = controller->window();
        w->setTitle(displayName());
        w->setDocumentEdited(isDocumentEdited());
    }
}

std::optional<QByteArray> Document::readDocumentFile(const QString& path) {
    return readOutsideFile(path, kMaxDocumentBytes);
}

bool Document::readFromFile(const QString& path, const QString& type) {
    const std::optional<QByteArray> data = readDocumentFile(path);
    // Tests whether there is data, not whether it is empty: a result of zero bytes still reaches
    // readFromData, which decides if that is valid.
    return data && readFromData(*data, type);
}

bool Document::writeToFile(const QString& path, const QString& type) {
    const std::optional<QByteArray> data = dataOfType(type);
    if (!data)
        return false;
    // Exactly 500,000,000 bytes still pass and one more is refused. The flag lets writeToFileThen
    // tell this refusal from other failures, since both return false.
    refusedTooLarge_ = data->size() > kMaxDocumentBytes;
    if (refusedTooLarge_)
        return false;
    // Under writeToFileThen the bytes are only set aside for the worker, so true here means
    // accepted, not yet on disc. Called directly, the function writes before it returns.
    if (deferredWrite_) {
        *deferredWrite_ = {path, std::move(*data), true};
        return true;
    }
    return writeFileAtomically(path, *data);
}

void Document::updateChangeCount(Change change) {
    // Three edits count to 3 and one Cleared brings that back to 0; any nonzero count means
    // edited.
    changeCount_ = change == Change::Cleared ? 0 : changeCount_ + 1;
    UpdateTitles();
}

void Document::writeToFileThen(const QString& path, const QString& type,
                               std::function<void(WriteEnd end)> done) {
    refusedTooLarge_ = false;
    // A new string for each write, so a reason left by an earlier failure can't show up in this
    // one's alert. The worker shares ownership of it.
    writeFailure_ = std::make_shared<QString>();
    // Must be set before the call to writeToFile, which looks at it to choose between setting the
    // bytes aside and writing them. The exchange below empties it again, so that later direct
    // calls write normally.
    deferredWrite_ = DeferredWrite{{}, {}, false};
    const bool made = writeToFile(path, type);
    DeferredWrite write = std::move(*std::exchange(deferredWrite_, std::nullopt));
    if (!made || !write.taken) {
        // A writeToFile of its own that wrote at once has ended too.
        done(made && !write.taken ? WriteEnd::Written
             : refusedTooLarge_   ? WriteEnd::TooLarge
                                  : WriteEnd::Failed);
        return;
    }
    // The worker gets its own path, bytes and reason string and reads no member of the document,
    // which may be edited while the write runs.
    fileWrite_ = std::make_unique<DocumentWork>(
        documentText("Saving \"%@\"\u2026", {QFileInfo(write.path).fileName()}), window(),
        [path = write.path, bytes = std::move(write.bytes),
         reason = writeFailure_](const std::atomic<bool>& cancelled) {
            // A Cancel before the rename leaves the previous file as it was.
            return writeFileAtomically(
                path,
                [&](QIODevice& file) {
                    return !cancelled && file.write(bytes) == bytes.size() && !cancelled;
                },
                reason.get());
        },
        [this, done = std::move(done)](bool written, bool cancelled) {
            fileWrite_.reset();
            // `written` is tested first: a cancel that came too late to stop the rename still
            // counts as Written.
            done(written ? WriteEnd::Written : cancelled ? WriteEnd::Cancelled : WriteEnd::Failed);
        });
}

void Document::WriteAndReport(const QString& path,
                              std::function<void(const QString& written)> then) {
    if (writing_) {
        beep();
        then({});
        return;
    }
    writing_ = true;
    // Starts as the path asked for; a writeToFile that picks another one replaces it through
    // noteWrittenPath(). It is set before the write begins because the callback may run inside
    // writeToFileThen.
    writtenPath_ = path;
    writeToFileThen(path, fileType_, [this, path, then](WriteEnd end) {
        // Cleared before anything else, or performClose() below would reach closeOnceWritten() and
        // be put off again.
        writing_ = false;
        // A close asked for meanwhile goes the usual way now: it closes, or asks about the
        // changes a failed or cancelled save left unsaved.
        const QPointer<Window> w = window();
        // Both requests are taken out and reset here, so they apply to this write only and don't
        // carry over to the next.
        const auto closeIfAsked = [w, asked = std::exchange(closeWhenWritten_, false),
                                   after = std::exchange(afterWriting_, {})] {
            if (asked && w != nullptr && w->isVisible())
                w->performClose();
            if (after)
                QTimer::singleShot(0, qApp, after);
        };
        if (end == WriteEnd::Written) {
            // `then` comes before the close because it clears the change count; in the other order
            // the window would ask about changes that were just saved.
            then(QFileInfo(writtenPath_).absoluteFilePath());
            closeIfAsked();
            return;
        }
        if (end == WriteEnd::Failed || end == WriteEnd::TooLarge) {
            const QString message =
                end == WriteEnd::TooLarge
                    ? documentText("\"%@\" was not written: it would be larger than %@ MB, the "
                                   "largest document this program opens. The previous file, if "
                                   "any, is unchanged.",
                                   {path, kMaxDocumentBytes / 1'000'000})
                : writeFailure_ != nullptr && !writeFailure_->isEmpty()
                    ? documentText("\"%@\" could not be written: %@. The previous file, if any, "
                                   "is unchanged.",
                                   {path, *writeFailure_})
                    : documentText("\"%@\" could not be written; the previous file, if any, is "
                                   "unchanged.",
                                   {path});
            // The postponed close waits for the alert to end, so the window doesn't vanish under
            // its own message. With a sheet, `then` below is told of the failure while the alert
            // is still up.
            Ask(w, documentText("The document could not be saved."), message, {},
                kAlertFirstButtonReturn, [closeIfAsked](int) { closeIfAsked(); });
            then({});
            return;
        }
        then({});
        closeIfAsked();
    });
}

bool Document::closeOnceWritten() {
    if (writing_)
        closeWhenWritten_ = true;
    return writing_;
}

bool Document::afterWriting(std::function<void()> then) {
    if (writing_)
        afterWriting_ = std::move(then);
    return writing_;
}

void Document::saveDocument(std::function<void(bool saved)> done) {
    if (fileName_.isEmpty() || openedShort_) {
        saveDocumentAs(std::move(done));
        return;
    }
    WriteAndReport(fileName_, [this, done](const QString& written) {
        // Failure is signalled by a null string, as passed by `then({})` in WriteAndReport.
        const bool saved = !written.isNull();
        if (saved) {
            if (written != fileName_)
                setFileName(written);
            updateChangeCount(Change::Cleared);
        }
        if (done)
            done(saved);
    });
}

QStringList Document::writableExtensions() const {
    return DocumentController::shared().extensionsForType(fileType_);
}

QString Document::ExtensionForSave() const {
    const QStringList extensions = writableExtensions();
    return extensions.isEmpty() ? QString() : extensions.first();
}

void Document::saveDocumentAs(std::function<void(bool saved)> done) {
    auto panel = std::make_shared<SavePanel>();
    panel->setAllowedFileTypes(writableExtensions());
    panel->setRequiredFileType(ExtensionForSave());
    const QString extension = ExtensionForSave();
    // Only the last suffix is replaced: "Plan.v2.old" with the extension "new" is offered as
    // "Plan.v2.new".
    panel->setNameFieldStringValue(
        extension.isEmpty() ? displayName()
                            : QFileInfo(displayName()).completeBaseName() + u'.' + extension);
    auto finish = [this, panel, done](int code) {
        if (code != kOKButton || panel->filename().isEmpty()) {
            if (done)
                done(false);
            return;
        }
        WriteAndReport(panel->filename(), [this, done](const QString& written) {
            if (!written.isNull()) {
                setFileName(written);
                updateChangeCount(Change::Cleared);
                // Cleared only after a successful write; after a cancel or a failure, a plain save
                // still brings up the panel.
                openedShort_ = false;
            }
            if (done)
                done(!written.isNull());
        });
    };
    Window* w = window();
    if (w != nullptr && w->isVisible()) {
        // One panel at a time on a window: asked for while it shows a sheet, or a dialog holds
        // it (a screen reader's action reaches the menu past them), the save is refused.
        if (Sheet::refusedUnderModal(w)) {
            if (done)
                done(false);
            return;
        }
        if (panel->beginSheetForDirectory(w, finish))
            return;
    }
    // A panel of its own (no window shown) waits in a loop of its own: run inside the asking
    // event, a menu's press, it would hold that event until it closed. The document may go
    // while it waits.
    QTimer::singleShot(0, qApp, [alive = std::weak_ptr<const int>(lifetime_), panel, finish] {
        // Checked before the panel runs and again after it, since runModal() handles events that
        // may destroy the document, and `finish` uses a plain `this`.
        if (alive.expired())
            return;
        const int code = panel->runModal();
        if (!alive.expired())
            finish(code);
    });
}

void Document::canCloseDocument(std::function<void(bool mayClose)> done) {
    if (!isDocumentEdited()) {
        done(true);
        return;
    }
    const QString title =
        documentText("Do you want to save the changes you made in \"%@\"?", {displayName()});
    const QStringList buttons{documentText("Save"), documentText("Cancel"),
                              documentText("Don't Save")};
    // A repeated question ends as Cancel, so the second request is told that the document may not
    // close while the first still waits for its answer.
    Ask(window(), title, documentText("Your changes will be lost if you don't save them."), buttons,
        kAlertSecondButtonReturn, [this, done](int answer) {
            // `done` receives the outcome of the save, so a dismissed save panel or a failed write
            // also keeps the document open.
            if (answer == kAlertFirstButtonReturn)
                saveDocument(done);
            else
                done(answer == kAlertThirdButtonReturn);
        });
}

QString Document::busyReason() const {
    return documentText("\"%@\" is still at work. Wait until it has finished, or stop it.",
                        {displayName()});
}

void Document::showBusyReason() {
    Alert::tellAtOnce(window(), AlertStyle::Warning,
                      documentText("The application cannot quit while a window is at work."),
                      busyReason());
}

bool Document::shouldCloseWindowController(WindowController&) {
    if (closeOnceWritten())
        return false;
    if (!canClose()) {
        beep();
        return false;
    }
    if (!isDocumentEdited())
        return true;
    // The answer may come after this function has returned, so the window is refused now and
    // close() does the closing once the user agrees.
    canCloseDocument([this](bool mayClose) {
        if (mayClose)
            close();
    });
    return false;
}

void Document::windowControllerWillClose(WindowController&) {
    close();
}

void Document::close() {
    // windowControllerWillClose() leads here too, so a document already closing must not be hidden
    // and removed a second time.
    if (closing_)
        return;
    closing_ = true;
    for (const auto& controller : controllers_) {
        if (controller->isWindowLoaded())
            controller->window()->hide();
    }
    // The controller takes the document off its list but frees it in a later turn of the event
    // loop, so callers further up the stack can still return through it.
    DocumentController::shared().removeDocument(this);
}

}  // namespace platform::kit
