#include "GUI/AudioWorkers/AacConversionQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <map>
#include <mutex>
#include <vector>

#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Core/Threads/Timer.h"

namespace gui {

using platform::kit::NotificationCenter;
using platform::kit::performOnMainThread;

namespace {

constexpr double kMarkerSeconds = 1.0;
constexpr uint64_t kReservedBytes = 4096;
constexpr uint32_t kMostRowsBeforeAnother = 98;

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

void RemoveReservedFile(const QString& path) {
    if (tmpFolderMgr != nullptr && tmpFolderMgr->isInsideTempFolder(path))
        QFile::remove(path);
}

}  // namespace

AudioBMP_Mgr::Result ConvertOneAudioFile(const std::string& source, const std::string& destination,
                                         const std::atomic<bool>* cancel) {
    AudioBMP_Mgr converter({{source, destination}}, {}, cancel);
    return converter.convertFile();
}

struct AacConversionQueue::Shared {
    struct Entry {
        QString destination;  // aacConversionArray
        QString source;       // aacConversionDict
        QString title;        // aacTitleArray
        QString artist;       // aacArtistArray
        int row = -1;         // aacParentRowDict
        bool converted = false;
    };

    Converter convert;
    std::atomic<bool> windowWillBeClosed{false};
    std::atomic<bool> cancel{false};

    // Guards the queue, the run marker and the current file's name.
    mutable std::mutex mutex;
    std::vector<Entry> queue;
    size_t converting = 0;  // entries before this one are done
    bool running = false;
    QString aacCurrentFileString;

    // Main thread only.
    AudioWorkerHost* host = nullptr;
    QPointer<platform::kit::Timer> aacConversionTimer;

    void StartMarker() {
        if (aacConversionTimer == nullptr)
            aacConversionTimer = platform::kit::Timer::scheduled(
                kMarkerSeconds, true, [](platform::kit::Timer&) { /* aacConvertFunction */ });
    }
    void StopMarker() {
        if (aacConversionTimer != nullptr)
            aacConversionTimer->invalidate();
        aacConversionTimer = nullptr;
    }
    void Post(const QString& name) {
        NotificationCenter::defaultCenter().post(name, host->tracksTable());
    }

    static void Run(const std::shared_ptr<Shared>& self);
    // The next entry to convert, or the whole batch (the run's end) when none is left.
    bool Next(Entry* next, std::vector<Entry>* batch);
    void Insert(std::vector<Entry> batch);
    void InsertOne(const Entry& entry);
};

bool AacConversionQueue::Shared::Next(Entry* next, std::vector<Entry>* batch) {
    const std::lock_guard lock(mutex);
    if (converting < queue.size() && !windowWillBeClosed.load()) {
        *next = queue[converting];
        aacCurrentFileString = QFileInfo(next->source).fileName();
        return true;
    }
    // A closing window converts nothing more; its batch is dropped whole.
    *batch = std::move(queue);
    queue.clear();
    converting = 0;
    running = false;
    aacCurrentFileString.clear();
    return false;
}

void AacConversionQueue::Shared::Run(const std::shared_ptr<Shared>& self) {
    Entry entry;
    std::vector<Entry> batch;
    while (self->Next(&entry, &batch)) {
        const AudioBMP_Mgr::Result result =
            self->convert(LocalPath(entry.source), LocalPath(entry.destination), &self->cancel);
        const std::lock_guard lock(self->mutex);
        self->queue[self->converting].converted = result == AudioBMP_Mgr::Result::kDone;
        ++self->converting;
    }
    performOnMainThread([self, &batch] { self->Insert(std::move(batch)); }, true);
}

void AacConversionQueue::Shared::InsertOne(const Entry& entry) {
    FS_List* list = host->trackList();
    FS_Node* node =
        initNode(entry.destination.toUtf8().constData(),
                 QFileInfo(entry.destination).fileName().toUtf8().constData(), nullptr, false);
    if (list == nullptr || node == nullptr) {
        termNode(node);
        return;
    }
    const uint32_t count = TrackCount(list);
    if (entry.row < 0 || static_cast<uint32_t>(entry.row) >= count)
        AppendItem(list, node);
    else
        InsertItemAt(list, static_cast<uint16_t>(entry.row), node);
    host->rebuildTrackRecord(node);
    if (AudioTrackInfo* info = TrackRecord(node)) {
        StoreCDTextField(info->cdTextTitle, entry.title);
        StoreCDTextField(info->cdTextPerformer, entry.artist);
    }
    host->reloadTracks();
}

void AacConversionQueue::Shared::Insert(std::vector<Entry> batch) {
    StopMarker();
    const bool listGone = host == nullptr || windowWillBeClosed.load();
    bool invalid = false;
    bool full = false;
    for (const Entry& entry : batch) {
        if (listGone || !entry.converted) {
            RemoveReservedFile(entry.destination);
            invalid = invalid || !entry.converted;
            continue;
        }
        if (full || TrackCount(host->trackList()) > kMostRowsBeforeAnother) {
            full = true;
            continue;
        }
        InsertOne(entry);
    }
    if (listGone)
        return;
    if (full)
        Post(PYQ_AudioTooManyTracksNotification);
    if (invalid)
        Post(PYQ_InvalidAudioFileDroppedNotification);
    host->reloadTracks();
    Post(PYQ_TracksAddedNotification);
    Post(PYQ_LayoutChangedNotification);
    Post(PYQ_FinishedConvertingAACToAIFFNotification);
}

AacConversionQueue::AacConversionQueue(AudioWorkerHost& host, Converter convert)
    : shared_(std::make_shared<Shared>()) {
    shared_->convert = convert ? std::move(convert) : Converter(ConvertOneAudioFile);
    shared_->host = &host;
}

AacConversionQueue::~AacConversionQueue() {
    shared_->StopMarker();
    shared_->windowWillBeClosed.store(true);
    shared_->cancel.store(true);
    shared_->host = nullptr;
}

void AacConversionQueue::convertAACToAIFFTitleArtistPosition(const QString& source,
                                                             const QString& title,
                                                             const QString& artist, int position) {
    if (source.isEmpty())
        return;
    const QString name = QFileInfo(source).completeBaseName() + QStringLiteral(".aif");
    const QString destination =
        tmpFolderMgr != nullptr
            ? tmpFolderMgr->getTempFilePathBySizeDesiredName(kReservedBytes, name)
            : QString();
    if (destination.isEmpty()) {
        shared_->Post(PYQ_FinishedConvertingAACToAIFFNotification);
        shared_->Post(PYQ_NoFreeSpaceNotification);
        return;
    }
    bool start = false;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back(
            {destination, source, title, artist, position < 0 ? -1 : position});
        start = !shared_->running;
        shared_->running = true;
    }
    if (!start)
        return;
    shared_->StartMarker();
    platform::kit::detachThread([shared = shared_] { Shared::Run(shared); });
}

QString AacConversionQueue::currentAACConvertFile() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->aacCurrentFileString;
}

void AacConversionQueue::setWindowIsClosing(bool closing) {
    shared_->windowWillBeClosed.store(closing);
}

bool AacConversionQueue::isConverting() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->running;
}

}  // namespace gui
