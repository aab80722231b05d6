#include "GUI/ProjectWindow/Core/ProjectDocument.h"

#include <QFileInfo>
#include <QIODevice>
#include <QMimeDatabase>

#include <atomic>
#include <memory>
#include <utility>

#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectMapsOnWorker.h"
#include "Platform/Kit/Core/Files/LimitedWrite.h"
#include "Platform/Kit/Core/Files/SaveFile.h"
#include "Platform/Kit/Core/Memory/FreeOffMainThread.h"
#include "Platform/Kit/Widgets/Documents/DocumentTexts.h"
#include "Platform/Kit/Widgets/Documents/DocumentWork.h"

namespace gui {
namespace {

// The words the open alert puts after the file's name.
QString RefusalText(LayoutFileIO::Refusal refusal) {
    using platform::kit::documentText;
    switch (refusal) {
        case LayoutFileIO::Refusal::kTooLarge:
            return documentText(
                "its contents would take far more memory than the file itself; "
                "it is no project this program saved.");
        case LayoutFileIO::Refusal::kLongString:
            return documentText(
                "it holds a text of more than %@ characters, longer than any a "
                "project holds.",
                {LayoutFileIO::kMaxStringChars});
        default:
            return documentText("it is not a project file, or it is damaged.");
    }
}

// A record holds its project's blocks (over 80 MB for 300,000 files): whoever lets it go last,
// the document or its window as it closes, has it freed on the freeing worker.
template <class... From>
std::shared_ptr<LayoutFileIO> MakeRecord(From&&... from) {
    return std::shared_ptr<LayoutFileIO>(
        new LayoutFileIO(std::forward<From>(from)...), [](LayoutFileIO* record) {
            platform::kit::freeOffMainThread(std::unique_ptr<LayoutFileIO>(record));
        });
}

}  // namespace

ProjectDocument::ProjectDocument(WindowFactory makeWindow, LayoutRecordItems recordItems,
                                 std::size_t audioTracksMeasuredAhead, LayoutsAheadStep workAhead,
                                 std::size_t videoTracksScannedAhead)
    : makeWindow_(std::move(makeWindow)),
      recordItems_(recordItems),
      audioTracksMeasuredAhead_(audioTracksMeasuredAhead),
      workAhead_(workAhead),
      videoTracksScannedAhead_(videoTracksScannedAhead) {}

ProjectDocument::~ProjectDocument() = default;

void ProjectDocument::makeWindowControllers() {
    std::unique_ptr<BaseLayoutWinCtlr> controller = makeWindow_();
    if (controller == nullptr)
        return;
    DecodedMaps::offer(decodedMaps_);
    if (layoutFile_ != nullptr)
        controller->setLayoutFile(layoutFile_);
    addWindowController(std::move(controller));
}

// A property list with a dictionary at its top opens, whatever keys it holds or lacks: the
// window decides what missing values mean. Anything else is refused rather than opened as an
// empty project that a save would write over the damaged file.
bool ProjectDocument::readFromData(const QByteArray& data, const QString& /*type*/) {
    auto file = MakeRecord(data);
    if (!file->hasDictionary()) {
        setReadRefusal(RefusalText(file->refusal()));
        return false;
    }
    layoutFile_ = std::move(file);
    return true;
}

bool ProjectDocument::readFromFile(const QString& path, const QString& type) {
    // The file's bytes are let go before the blocks are decoded.
    if (!Document::readFromFile(path, type))
        return false;
    decodedMaps_ = std::make_shared<DecodedMaps>(*layoutFile_, QFileInfo(path).absolutePath(),
                                                 recordItems_, audioTracksMeasuredAhead_,
                                                 workAhead_, videoTracksScannedAhead_);
    // The window's icons ask the MIME database for the kinds of the items; its first loading
    // takes long and is done here, off the main thread when the file is read on a worker.
    (void)QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory"));
    return true;
}

bool ProjectDocument::writeToFile(const QString& asked, const QString& type) {
    const QString path = fileToWrite(asked);
    if (path != asked)
        noteWrittenPath(path);
    return Document::writeToFile(path, type);
}

void ProjectDocument::writeToFileThen(const QString& asked, const QString& type,
                                      std::function<void(WriteEnd end)> done) {
    BaseLayoutWinCtlr* controller = projectWindow();
    if (controller == nullptr) {
        Document::writeToFileThen(asked, type, std::move(done));
        return;
    }
    if (saving_ != nullptr) {
        // Saved in turn on the worker, never at once on the main thread beside it.
        savesWaiting_.push_back(
            [this, asked, type, done = std::move(done)] { writeToFileThen(asked, type, done); });
        return;
    }
    // A Delete under way changes the layout a turn at a time: what is saved is its end.
    if (controller->isWorking(BaseLayoutWinCtlr::Work::Removing)) {
        controller->afterWork(
            BaseLayoutWinCtlr::Work::Removing,
            [this, asked, type, done = std::move(done)] { writeToFileThen(asked, type, done); });
        return;
    }
    const QString path = fileToWrite(asked);
    if (path != asked)
        noteWrittenPath(path);
    auto record = MakeRecord();
    auto maps = std::make_shared<MapsWhenWritten>();
    maps->noteDuring([&] { controller->saveLayout(*record); });
    layoutFile_ = record;
    controller->setWorking(BaseLayoutWinCtlr::Work::Saving, true);
    // The worker reads the layouts: no edit until it is done.
    controller->setLayoutsLockedForSave(true);
    auto tooLarge = std::make_shared<std::atomic<bool>>(false);
    saving_ = std::make_unique<platform::kit::DocumentWork>(
        platform::kit::documentText("Saving \"%@\"\u2026", {QFileInfo(path).fileName()}),
        controller->window(),
        [record, maps, path, tooLarge](const std::atomic<bool>& cancelled) {
            // The file is opened before the tree is encoded, so that a folder that takes no
            // file says so at once; the XML goes to it as it is made, never held whole, and
            // is given up once it would be larger than a document that opens again.
            return platform::kit::writeFileAtomically(path, [&](QIODevice& file) {
                maps->encodeInto(*record);
                platform::kit::LimitedWrite limited(file, platform::kit::kMaxDocumentBytes);
                const bool written = !cancelled && record->writeXMLData(limited) && !cancelled;
                *tooLarge = limited.exceeded();
                return written;
            });
        },
        [this, controller, done, tooLarge](bool written, bool cancelled) {
            controller->setLayoutsLockedForSave(false);
            controller->setWorking(BaseLayoutWinCtlr::Work::Saving, false);
            saving_.reset();
            done(written     ? WriteEnd::Written
                 : cancelled ? WriteEnd::Cancelled
                 : *tooLarge ? WriteEnd::TooLarge
                             : WriteEnd::Failed);
            if (!savesWaiting_.empty()) {
                const std::function<void()> next = std::move(savesWaiting_.front());
                savesWaiting_.pop_front();
                next();
            }
        });
}

// Every save starts from an empty record, which the document keeps: a key the window does
// not write again is gone from the file.
std::optional<QByteArray> ProjectDocument::dataOfType(const QString& /*type*/) {
    BaseLayoutWinCtlr* controller = projectWindow();
    layoutFile_ = MakeRecord();
    if (controller == nullptr)
        return std::nullopt;
    controller->saveLayout(*layoutFile_);
    return layoutFile_->XMLData();
}

bool ProjectDocument::canClose() {
    for (const auto& controller : windowControllers())
        if (const auto* project = dynamic_cast<const BaseLayoutWinCtlr*>(controller.get()))
            if (project->isBusy())
                return false;
    return true;
}

bool ProjectDocument::stopWorkForQuit(std::function<void()> stopped) {
    BaseLayoutWinCtlr* controller = projectWindow();
    return controller != nullptr && controller->stopWorkForQuit(std::move(stopped));
}

BaseLayoutWinCtlr* ProjectDocument::projectWindow() const {
    const auto& controllers = windowControllers();
    return controllers.empty() ? nullptr
                               : dynamic_cast<BaseLayoutWinCtlr*>(controllers.front().get());
}

}  // namespace gui
