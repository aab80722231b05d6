#pragma once
// A document: its file, its type, its windows and its edited state. Subclasses read and
// write through readFromData/dataOfType, or replace readFromFile/writeToFile.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::kit {

class DocumentWork;
class Window;
class WindowController;

// The largest document file read, and written: a save that would pass it is refused, so
// that every file the program writes opens again. A data layout at its item limit (2^20
// items) under long paths takes about 380 MB (LayoutFileSize test); the rest is margin. Not
// larger, because opening a file takes memory of a few times its size.
inline constexpr qint64 kMaxDocumentBytes = 500'000'000;

class Document {
  public:
    enum class Change { Done, Cleared };

    Document();
    virtual ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const QString& fileName() const { return fileName_; }
    void setFileName(const QString& path);
    const QString& fileType() const { return fileType_; }
    void setFileType(const QString& type) { fileType_ = type; }
    // The file's name, or "Untitled", "Untitled 2", ... for a new document.
    QString displayName() const;

    virtual void makeWindowControllers() {}
    void addWindowController(std::unique_ptr<WindowController> controller);
    const std::vector<std::unique_ptr<WindowController>>& windowControllers() const {
        return controllers_;
    }
    // The first window controller's window; null when there is none.
    Window* window() const;
    void showWindows();

    virtual bool readFromData(const QByteArray&, const QString&) { return false; }
    virtual std::optional<QByteArray> dataOfType(const QString&) { return std::nullopt; }
    // Reads the file through readDocumentFile, then readFromData.
    virtual bool readFromFile(const QString& path, const QString& type);
    // A document file's bytes: a regular file of at most kMaxDocumentBytes only, so that a
    // pipe or a link to an endless device neither hangs nor fills memory. Nothing otherwise.
    static std::optional<QByteArray> readDocumentFile(const QString& path);
    // Why the last read refused its file, as the open alert words it after the file's name
    // ("it is ..."); empty when the document gives no reason.
    const QString& readRefusal() const { return readRefusal_; }
    // Writes through a temporary file renamed over `path`: a failure leaves the old file whole.
    // A document that writes elsewhere (another extension) says so with noteWrittenPath().
    // Data larger than kMaxDocumentBytes is not written (writeToFileThen ends TooLarge).
    virtual bool writeToFile(const QString& path, const QString& type);
    // TooLarge: refused, the file would pass kMaxDocumentBytes.
    enum class WriteEnd { Written, Failed, Cancelled, TooLarge };
    // Writes as writeToFile does and tells `done`, on the main thread, how it ended. The
    // bytes are made here; the file is written, synced and renamed over `path` on a worker,
    // since a sync to disc alone may take longer than a window may wait. A document whose
    // encoding takes long too does all of it on a worker.
    virtual void writeToFileThen(const QString& path, const QString& type,
                                 std::function<void(WriteEnd end)> done);

    void updateChangeCount(Change change);
    bool isDocumentEdited() const { return changeCount_ != 0; }

    // Saves to the document's file, or asks for one with a save sheet; `done` learns whether
    // it was saved. A failed write is reported in an alert.
    // A document that opened short asks for a file with the save sheet rather than write over
    // the file it came from.
    void saveDocument(std::function<void(bool saved)> done = {});
    void saveDocumentAs(std::function<void(bool saved)> done = {});
    // The file opened without all it held (damaged, or past what its window keeps), and the
    // window said so: until it is saved under a name the user chose, a save never replaces it.
    void setOpenedShort() { openedShort_ = true; }
    bool openedShort() const { return openedShort_; }
    // The extensions offered by the save panel; the registered ones of the type.
    virtual QStringList writableExtensions() const;

    // False while a window is busy and must not close; quitting then stops and shows
    // busyReason().
    virtual bool canClose() { return true; }
    virtual QString busyReason() const;
    // A quit asks a document at work to give its work up, as a window is asked
    // (WindowController::stopWorkForQuit); by default nothing is given up.
    virtual bool stopWorkForQuit(std::function<void()> /*stopped*/) { return false; }
    // Shows busyReason() at once: on the window, or free-standing while it has a sheet.
    void showBusyReason();
    // Closes the windows and leaves the document controller; the document goes away later.
    void close();
    // Asks to save an edited document (Save, Cancel, Don't Save); `done` learns whether the
    // document may close.
    void canCloseDocument(std::function<void(bool mayClose)> done);

    // Called by the window controllers. A window closed while its document is written closes
    // once the writing ended.
    bool shouldCloseWindowController(WindowController& controller);
    // While the document is written, notes that its window is to close when the writing ends;
    // false when nothing is written.
    bool closeOnceWritten();
    // While the document is written, keeps `then` to run (in a later turn of the event loop)
    // once the writing has ended: after its window closed when asked to, after the alert of a
    // failed write. A later call replaces an earlier one. False, and nothing kept, when
    // nothing is written.
    bool afterWriting(std::function<void()> then);
    void windowControllerWillClose(WindowController& controller);

    void setUntitledNumber(int number) { untitledNumber_ = number; }

  protected:
    // Called by writeToFile when the file went to `path` instead of the one asked for.
    void noteWrittenPath(const QString& path) { writtenPath_ = path; }
    // Called by a read that refuses its file and can say why.
    void setReadRefusal(const QString& reason) { readRefusal_ = reason; }

  private:
    void UpdateTitles();
    // Tells `then` the path really written on success; null after a reported failure or a
    // cancel. A save asked for while one is under way is refused at once (null).
    void WriteAndReport(const QString& path, std::function<void(const QString& written)> then);
    QString ExtensionForSave() const;

    QString fileName_;
    QString fileType_;
    QString writtenPath_;
    QString readRefusal_;
    int untitledNumber_ = 1;
    int changeCount_ = 0;
    bool closing_ = false;
    bool writing_ = false;
    bool closeWhenWritten_ = false;
    bool refusedTooLarge_ = false;  // the last writeToFile's data passed the limit
    bool openedShort_ = false;
    // Set while writeToFileThen asks writeToFile for its file: the bytes and the path to
    // write them to are kept here for the worker instead of being written.
    struct DeferredWrite {
        QString path;
        QByteArray bytes;
        bool taken;
    };
    std::optional<DeferredWrite> deferredWrite_;
    std::unique_ptr<DocumentWork> fileWrite_;
    // Why the last write failed, as the system tells it; filled by the writing worker.
    std::shared_ptr<QString> writeFailure_;
    std::function<void()> afterWriting_;
    std::vector<std::unique_ptr<WindowController>> controllers_;
    // Work queued for a later turn of the event loop holds it weakly and skips a document
    // gone meanwhile.
    const std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};

}  // namespace platform::kit
