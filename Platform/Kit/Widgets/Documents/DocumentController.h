#pragma once
// The application's documents: types registered by name with their extensions and a factory,
// new and opened documents, the current one.

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace platform::kit {

class Document;

// Posted (object: the controller) after a document left the list.
inline const QString kDocumentControllerDidRemoveDocumentNotification =
    QStringLiteral("DocumentControllerDidRemoveDocumentNotification");

class DocumentController {
  public:
    using Factory = std::function<std::unique_ptr<Document>()>;

    static DocumentController& shared();

    void registerType(const QString& name, const QStringList& extensions, Factory factory);
    // The type whose extensions hold `path`'s (ignoring case); empty when none.
    QString typeForFile(const QString& path) const;
    QStringList extensionsForType(const QString& name) const;

    // Null (and an alert) for an unknown type.
    Document* openUntitledDocumentOfType(const QString& name, bool display);
    // Null (and an alert) for a file of no registered type or one that cannot be read. A file
    // that is open already gives its document.
    Document* openDocumentWithContentsOfFile(const QString& path, bool display);
    // The same with the file read on a worker: the main thread goes on, a panel names the
    // file with a Cancel while the reading takes long, and the document joins the others once
    // it is ready. `done` (on the main thread) learns the document, or null when it could not
    // be read (after the alert) or the user cancelled. A file being opened already is left
    // to that opening.
    void openDocumentWithContentsOfFileInBackground(const QString& path, bool display,
                                                    std::function<void(Document*)> done = {});
    // Whether a file is being read for a new document.
    bool isOpeningDocuments() const { return !openings_.empty(); }

    // The document opened or activated last; null when none is open.
    Document* currentDocument() const;
    std::vector<Document*> documents() const;
    void noteActivated(Document* document);

    // Asks every document whether it may close: a busy one stops the review and shows its
    // reason. Then asks about each edited document in turn; `done` learns whether all may
    // close. A document being saved holds the review until its save has ended.
    void reviewUnsavedDocuments(std::function<void(bool proceed)> done);
    // Takes `document` out of the list; it is deleted from the event loop, since its window
    // may be inside its own close event.
    void removeDocument(Document* document);
    // Closes and deletes every document at once (quitting, and between tests).
    void closeAllDocuments();

  private:
    struct Opening;
    struct Type {
        QStringList extensions;
        Factory factory;
    };
    Document* Adopt(std::unique_ptr<Document> document, bool display);
    Document* AdoptRead(std::unique_ptr<Document> document, bool display);
    // The document already open for `absolute`, shown when `display`; null when none.
    Document* AlreadyOpen(const QString& absolute, bool display);
    // A new document for the file `path` of a registered type, named after it; null (and an
    // alert) when no type takes it.
    std::unique_ptr<Document> NewDocumentForFile(const QString& path, const QString& absolute);
    void FinishOpening(Opening* opening, bool read, bool cancelled);
    // Posts the adoption of the next opening whose reading ended, unless it is posted.
    void PostAdoption();
    // Takes the first opening whose reading ended into the documents.
    void AdoptNextRead();
    void ReviewFrom(size_t index, std::vector<Document*> edited, std::function<void(bool)> done);

    std::map<QString, Type> types_;
    std::vector<std::unique_ptr<Document>> documents_;
    std::vector<std::unique_ptr<Document>> closed_;
    std::vector<std::unique_ptr<Opening>> openings_;
    // Openings whose reading ended, in that order: files opened together end together, and
    // each window is built in a turn of its own.
    std::deque<const Opening*> readOpenings_;
    bool adoptionPosted_ = false;
    Document* current_ = nullptr;
    int untitledCount_ = 0;
};

}  // namespace platform::kit
