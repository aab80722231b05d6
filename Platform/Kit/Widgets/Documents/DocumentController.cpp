#include "Platform/Kit/Widgets/Documents/DocumentController.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Documents/DocumentTexts.h"
#include "Platform/Kit/Widgets/Documents/DocumentWork.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Windows/WindowController.h"

namespace platform::kit {
namespace {

void ReportOpenFailure(const QString& what) {
    Alert::runModal(AlertStyle::Critical, documentText("The document could not be opened."), what,
                    {});
}

// Why a document file of a known type did not open: its size when that is the reason, else
// the document's own reason when it gives one.
QString UnreadText(const QString& path, const QString& absolute, const Document& document) {
    const QFileInfo file(absolute);
    if (file.isFile() && file.size() > kMaxDocumentBytes)
        return documentText("\"%@\" could not be read: it is larger than %@ MB, the largest "
                            "document this program opens.",
                            {path, kMaxDocumentBytes / 1'000'000});
    if (!document.readRefusal().isEmpty())
        return documentText("\"%@\" could not be read: %@", {path, document.readRefusal()});
    return documentText("\"%@\" could not be read.", {path});
}

}  // namespace

DocumentController& DocumentController::shared() {
    static DocumentController controller;
    return controller;
}

void DocumentController::registerType(const QString& name, const QStringList& extensions,
                                      Factory factory) {
    types_.insert_or_assign(name, Type{extensions, std::move(factory)});
}

QString DocumentController::typeForFile(const QString& path) const {
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return {};
    for (const auto& [name, type] : types_) {
        if (type.extensions.contains(suffix, Qt::CaseInsensitive))
            return name;
    }
    return {};
}

QStringList DocumentController::extensionsForType(const QString& name) const {
    const auto it = types_.find(name);
    return it != types_.end() ? it->second.extensions : QStringList();
}

Document* DocumentController::Adopt(std::unique_ptr<Document> document, bool display) {
    Document* adopted = document.get();
    documents_.push_back(std::move(document));
    current_ = adopted;
    adopted->makeWindowControllers();
    if (display)
        adopted->showWindows();
    return adopted;
}

Document* DocumentController::openUntitledDocumentOfType(const QString& name, bool display) {
    const auto it = types_.find(name);
    if (it == types_.end()) {
        ReportOpenFailure(documentText("No document type \"%@\" is known.", {name}));
        return nullptr;
    }
    std::unique_ptr<Document> document = it->second.factory();
    if (document == nullptr)
        return nullptr;
    document->setFileType(name);
    document->setUntitledNumber(++untitledCount_);
    return Adopt(std::move(document), display);
}

Document* DocumentController::AlreadyOpen(const QString& absolute, bool display) {
    for (const auto& open : documents_) {
        if (open->fileName() == absolute) {
            current_ = open.get();
            if (display)
                open->showWindows();
            return open.get();
        }
    }
    return nullptr;
}

std::unique_ptr<Document> DocumentController::NewDocumentForFile(const QString& path,
                                                                 const QString& absolute) {
    const QString type = typeForFile(absolute);
    if (type.isEmpty()) {
        ReportOpenFailure(
            documentText("\"%@\" is not a kind of document this program opens.", {path}));
        return nullptr;
    }
    std::unique_ptr<Document> document = types_.at(type).factory();
    if (document == nullptr)
        return nullptr;
    document->setFileType(type);
    document->setFileName(absolute);
    return document;
}

Document* DocumentController::openDocumentWithContentsOfFile(const QString& path, bool display) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (Document* open = AlreadyOpen(absolute, display))
        return open;
    std::unique_ptr<Document> document = NewDocumentForFile(path, absolute);
    if (document == nullptr)
        return nullptr;
    // A copy: a document may change its own type while it reads.
    const QString type = document->fileType();
    if (!document->readFromFile(absolute, type)) {
        ReportOpenFailure(UnreadText(path, absolute, *document));
        return nullptr;
    }
    return Adopt(std::move(document), display);
}

// A large document's window takes long to build and to show: its window is built (and the
// document's contents put in it) in this turn, and shown in the next.
Document* DocumentController::AdoptRead(std::unique_ptr<Document> document, bool display) {
    Document* adopted = Adopt(std::move(document), false);
    if (!display)
        return adopted;
    adopted->window();
    QTimer::singleShot(0, qApp, [this, adopted] {
        const std::vector<Document*> open = documents();
        if (std::find(open.begin(), open.end(), adopted) != open.end())
            adopted->showWindows();
    });
    return adopted;
}

struct DocumentController::Opening {
    QString path;
    QString absolute;
    bool display = false;
    std::function<void(Document*)> done;
    std::unique_ptr<Document> document;
    std::unique_ptr<DocumentWork> work;
    bool read = false;
    bool cancelled = false;
};

void DocumentController::openDocumentWithContentsOfFileInBackground(
    const QString& path, bool display, std::function<void(Document*)> done) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const auto tell = [&done](Document* document) {
        if (done)
            done(document);
    };
    if (Document* open = AlreadyOpen(absolute, display)) {
        tell(open);
        return;
    }
    if (std::any_of(openings_.begin(), openings_.end(),
                    [&](const auto& opening) { return opening->absolute == absolute; }))
        return;
    std::unique_ptr<Document> document = NewDocumentForFile(path, absolute);
    if (document == nullptr) {
        tell(nullptr);
        return;
    }
    auto opening = std::make_unique<Opening>();
    Opening* raw = opening.get();
    *raw = Opening{path,    absolute, display, std::move(done), std::move(document),
                   nullptr, false,    false};
    Document* reading = raw->document.get();
    const QString type = reading->fileType();
    openings_.push_back(std::move(opening));
    // Nothing else touches the document until the worker has ended.
    raw->work = std::make_unique<DocumentWork>(
        documentText("Opening \"%@\"\u2026", {QFileInfo(absolute).fileName()}), nullptr,
        [reading, absolute, type](const std::atomic<bool>&) {
            return reading->readFromFile(absolute, type);
        },
        [this, raw](bool read, bool cancelled) { FinishOpening(raw, read, cancelled); });
}

// The readings of files opened together end together (their polls come in one turn): each
// window is built later, in a turn of its own, the window before it shown first.
void DocumentController::FinishOpening(Opening* opening, bool read, bool cancelled) {
    opening->read = read;
    opening->cancelled = cancelled;
    readOpenings_.push_back(opening);
    PostAdoption();
}

void DocumentController::PostAdoption() {
    if (adoptionPosted_ || readOpenings_.empty())
        return;
    adoptionPosted_ = true;
    QTimer::singleShot(0, qApp, [this] {
        AdoptNextRead();
        // The next one once this one's window has shown, which its adoption posted.
        QTimer::singleShot(0, qApp, [this] {
            adoptionPosted_ = false;
            PostAdoption();
        });
    });
}

void DocumentController::AdoptNextRead() {
    if (readOpenings_.empty())
        return;
    const Opening* opening = readOpenings_.front();
    readOpenings_.pop_front();
    const auto it = std::find_if(openings_.begin(), openings_.end(),
                                 [opening](const auto& o) { return o.get() == opening; });
    if (it == openings_.end())
        return;
    std::unique_ptr<Opening> ended = std::move(*it);
    openings_.erase(it);
    Document* adopted = nullptr;
    if (!ended->cancelled && !ended->read)
        ReportOpenFailure(UnreadText(ended->path, ended->absolute, *ended->document));
    else if (!ended->cancelled)
        adopted = AdoptRead(std::move(ended->document), ended->display);
    if (ended->done)
        ended->done(adopted);
}

Document* DocumentController::currentDocument() const {
    return current_;
}

std::vector<Document*> DocumentController::documents() const {
    std::vector<Document*> list;
    for (const auto& document : documents_)
        list.push_back(document.get());
    return list;
}

void DocumentController::noteActivated(Document* document) {
    current_ = document;
}

void DocumentController::removeDocument(Document* document) {
    const auto it = std::find_if(documents_.begin(), documents_.end(),
                                 [&](const auto& d) { return d.get() == document; });
    if (it == documents_.end())
        return;
    closed_.push_back(std::move(*it));
    documents_.erase(it);
    if (current_ == document)
        current_ = documents_.empty() ? nullptr : documents_.back().get();
    // Its large parts (a layout's tree) go to the freeing worker, which gives the pages back
    // to the system once they are freed: a trim here would hold the main thread for nothing.
    QTimer::singleShot(0, qApp, [this] { closed_.clear(); });
    NotificationCenter::defaultCenter().post(kDocumentControllerDidRemoveDocumentNotification,
                                             this);
}

void DocumentController::closeAllDocuments() {
    openings_.clear();
    readOpenings_.clear();
    while (!documents_.empty())
        documents_.back()->close();
    closed_.clear();
}

void DocumentController::reviewUnsavedDocuments(std::function<void(bool proceed)> done) {
    // A document being saved is no window at work: the review starts again once the save
    // has ended, when the document has its new name and is saved or tells why not.
    for (const auto& document : documents_) {
        if (document->afterWriting([this, done] { reviewUnsavedDocuments(done); }))
            return;
    }
    // Work that can be given up is, and the review starts again once it has ended.
    const auto again = [this, done] { reviewUnsavedDocuments(done); };
    for (const auto& document : documents_) {
        if (!document->canClose()) {
            if (document->stopWorkForQuit(again))
                return;
            document->showBusyReason();
            done(false);
            return;
        }
    }
    // Windows that belong to no document (utility windows) are asked too.
    for (WindowController* controller : WindowController::living()) {
        if (controller->document() == nullptr && !controller->canClose()) {
            if (controller->stopWorkForQuit(again))
                return;
            controller->showBusyReason();
            done(false);
            return;
        }
    }
    std::vector<Document*> edited;
    for (const auto& document : documents_) {
        if (document->isDocumentEdited())
            edited.push_back(document.get());
    }
    ReviewFrom(0, std::move(edited), std::move(done));
}

void DocumentController::ReviewFrom(size_t index, std::vector<Document*> edited,
                                    std::function<void(bool)> done) {
    if (index >= edited.size()) {
        done(true);
        return;
    }
    Document* document = edited[index];
    document->canCloseDocument([this, index, edited, done](bool mayClose) {
        if (!mayClose)
            done(false);
        else
            ReviewFrom(index + 1, edited, done);
    });
}

}  // namespace platform::kit
