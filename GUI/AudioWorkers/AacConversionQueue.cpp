#include "GUI/AudioWorkers/AacConversionQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "GUI/LeftOut/CancelledConversion.h"
#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Core/Threads/Timer.h"

namespace gui {

using platform::kit::NotificationCenter;
using platform::kit::performOnMainThread;

namespace {

constexpr double kMarkerSeconds = 1.0;
// How often results waiting for an adding's end look again.
constexpr double kAddingPollSeconds = 0.1;
constexpr uint64_t kReservedBytes = 4096;
constexpr uint32_t kMostRowsBeforeAnother = 98;

std::string LocalPath(const QString& path) {
    return platform::kit::nativePath(path).toStdString();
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
        bool cancelled = false;  // by the user's Cancel, before or while it was converted
        AudioMeasure measure{};  // of the converted file, taken on the worker
        // Why it makes no track, when it was not converted.
        LeftOutReason problem = LeftOutReason::kNotConverted;
        // What the result follows in the list: a track, or an entry queued before it (its
        // ticket); neither puts it first. Results of one drop thus keep the drop's order
        // whatever goes in around them before the batch ends.
        uint64_t ticket = 0;
        FS_Node* afterNode = nullptr;
        uint64_t afterTicket = 0;
    };
    // Where a ticket's result went: its node, or (not inserted) what it would have followed.
    struct Placed {
        FS_Node* node = nullptr;
        uint64_t ticket = 0;
    };

    Converter convert;
    std::atomic<bool> windowWillBeClosed{false};
    // Stops the conversion under way; set by a Cancel (until the next file starts) and once
    // the list goes. Written under the mutex.
    std::atomic<bool> cancel{false};

    // Guards the queue, the run marker, the current file's name and the last ticket
    // cancelled.
    mutable std::mutex mutex;
    uint64_t cancelledThrough = 0;  // entries of this ticket and before were cancelled
    std::vector<Entry> queue;
    size_t converting = 0;  // entries before this one are done
    bool running = false;
    QString aacCurrentFileString;
    // A batch taken out of the queue and not yet inserted.
    std::vector<Entry> handedOver;

    // Main thread only.
    AudioWorkerHost* host = nullptr;
    QPointer<platform::kit::Timer> aacConversionTimer;
    uint64_t lastTicket = 0;
    std::map<uint64_t, Placed> placed;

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
    void Post(const QString& name, const QVariantMap& userInfo = {}) {
        NotificationCenter::defaultCenter().post(name, host->tracksTable(), userInfo);
    }

    static void Run(const std::shared_ptr<Shared>& self);
    // The next entry to convert, or the whole batch (the run's end) when none is left.
    bool Next(Entry* next, std::vector<Entry>* batch);
    // Inserts the batch once no adding puts tracks in any more.
    static void InsertWhenIdle(const std::shared_ptr<Shared>& self, std::vector<Entry> batch);
    void Insert(std::vector<Entry> batch);
    FS_Node* InsertOne(const Entry& entry);
    // What a result queued at `row` follows: the track before that row, or the last entry
    // still waiting to follow it.
    void Anchor(Entry& entry);
    // The row the entry's result goes in at now.
    uint32_t RowFor(const Entry& entry);
};

void AacConversionQueue::Shared::Anchor(Entry& entry) {
    FS_List* list = host->trackList();
    const uint32_t count = list != nullptr ? TrackCount(list) : 0;
    const uint32_t row = entry.row < 0 || static_cast<uint32_t>(entry.row) >= count
                             ? count
                             : static_cast<uint32_t>(entry.row);
    FS_Node* before = row > 0 ? NodeAtIndex(list, static_cast<uint32_t>(row - 1)) : nullptr;
    entry.afterNode = before;
    entry.afterTicket = 0;
    const std::lock_guard lock(mutex);
    std::map<uint64_t, Placed> waiting;
    for (const std::vector<Entry>* entries : {&handedOver, &queue})
        for (const Entry& other : *entries)
            waiting[other.ticket] = {other.afterNode, other.afterTicket};
    // The track an entry ends up behind once the entries before it are in.
    auto root = [&](Placed at) {
        while (at.ticket != 0) {
            auto it = waiting.find(at.ticket);
            if (it == waiting.end() && (it = placed.find(at.ticket)) == placed.end())
                return static_cast<FS_Node*>(nullptr);
            at = it->second;
        }
        return at.node;
    };
    for (const auto& [ticket, other] : waiting) {
        if (root(other) == before) {
            entry.afterNode = nullptr;
            entry.afterTicket = ticket;
        }
    }
}

uint32_t AacConversionQueue::Shared::RowFor(const Entry& entry) {
    FS_List* list = host->trackList();
    const uint32_t count = TrackCount(list);
    Placed at{entry.afterNode, entry.afterTicket};
    while (at.ticket != 0) {
        const auto it = placed.find(at.ticket);
        if (it == placed.end())
            break;
        at = it->second;
    }
    if (at.ticket == 0 && at.node == nullptr)
        return 0;
    if (const int row = RowOfTrack(list, at.node); at.ticket == 0 && row >= 0)
        return static_cast<uint32_t>(row) + 1;
    // What it followed is gone: the remembered row.
    return entry.row < 0 ? count : std::min(static_cast<uint32_t>(entry.row), count);
}

bool AacConversionQueue::Shared::Next(Entry* next, std::vector<Entry>* batch) {
    const std::lock_guard lock(mutex);
    // Entries cancelled before their turn are passed by unconverted.
    while (converting < queue.size() && queue[converting].ticket <= cancelledThrough)
        queue[converting++].cancelled = true;
    if (converting < queue.size() && !windowWillBeClosed.load()) {
        *next = queue[converting];
        aacCurrentFileString = QFileInfo(next->source).fileName();
        cancel.store(false);
        return true;
    }
    // A closing window converts nothing more; its batch is dropped whole.
    *batch = std::move(queue);
    queue.clear();
    handedOver.insert(handedOver.end(), batch->begin(), batch->end());
    converting = 0;
    running = false;
    aacCurrentFileString.clear();
    return false;
}

void AacConversionQueue::Shared::Run(const std::shared_ptr<Shared>& self) {
    Entry entry;
    std::vector<Entry> batch;
    while (self->Next(&entry, &batch)) {
        // Measured here, so that the record built on the main thread opens nothing.
        AudioMeasure measure;
        const std::optional<LeftOutReason> problem = convertedTrackProblem(
            entry.source, entry.destination,
            [&] {
                return self->convert(LocalPath(entry.source), LocalPath(entry.destination),
                                     &self->cancel) == AudioBMP_Mgr::Result::kDone;
            },
            &measure);
        const std::lock_guard lock(self->mutex);
        Entry& done = self->queue[self->converting];
        done.cancelled = done.ticket <= self->cancelledThrough;
        done.converted = !problem && !done.cancelled;
        done.measure = measure;
        done.problem = problem.value_or(done.problem);
        ++self->converting;
    }
    performOnMainThread([self, &batch] { InsertWhenIdle(self, std::move(batch)); }, true);
}

void AacConversionQueue::Shared::InsertWhenIdle(const std::shared_ptr<Shared>& self,
                                                std::vector<Entry> batch) {
    if (self->host == nullptr || self->windowWillBeClosed.load() ||
        !self->host->addingUnderWay()) {
        self->Insert(std::move(batch));
        return;
    }
    platform::kit::Timer::scheduled(
        kAddingPollSeconds, false,
        [self, batch = std::move(batch)](platform::kit::Timer&) { InsertWhenIdle(self, batch); });
}

FS_Node* AacConversionQueue::Shared::InsertOne(const Entry& entry) {
    FS_List* list = host->trackList();
    // A play list's entry keeps its name in the list, as the entries beside it do.
    const QString title =
        entry.title.isEmpty() ? QFileInfo(entry.destination).fileName() : entry.title;
    FS_Node* node = initNode(platform::kit::nativePath(entry.destination).constData(),
                             platform::kit::nativePath(title).constData(), nullptr, false);
    if (list == nullptr || node == nullptr) {
        termNode(node);
        return nullptr;
    }
    // The project keeps the user's file: the conversion goes with the temporary folder.
    SetOriginPathNode(node, platform::kit::nativePath(entry.source).constData());
    const uint32_t row = RowFor(entry);
    if (row >= TrackCount(list))
        AppendItem(list, node);
    else
        InsertItemAt(list, static_cast<uint32_t>(row), node);
    host->rebuildTrackRecord(node);
    if (AudioTrackInfo* info = TrackRecord(node)) {
        StoreCDTextField(info->cdTextTitle, entry.title);
        StoreCDTextField(info->cdTextPerformer, entry.artist);
    }
    host->reloadTracks();
    return node;
}

void AacConversionQueue::Shared::Insert(std::vector<Entry> batch) {
    StopMarker();
    {
        const std::lock_guard lock(mutex);
        // A batch that waited for an adding to end is cancelled too.
        for (Entry& entry : batch)
            entry.cancelled = entry.cancelled || entry.ticket <= cancelledThrough;
        std::erase_if(handedOver, [&](const Entry& waiting) {
            return std::any_of(batch.begin(), batch.end(),
                               [&](const Entry& taken) { return taken.ticket == waiting.ticket; });
        });
    }
    const bool listGone = host == nullptr || windowWillBeClosed.load();
    LeftOutFiles invalid;
    LeftOutFiles overLimit;
    LeftOutFiles cancelled;
    bool inserted = false;
    auto measures = std::make_shared<AudioMeasureOffer::Measures>();
    for (const Entry& entry : batch)
        if (entry.converted)
            (*measures)[entry.destination] = entry.measure;
    const AudioMeasureOffer offer(measures);
    for (const Entry& entry : batch) {
        // Not inserted: what follows it takes its place.
        placed[entry.ticket] = {entry.afterNode, entry.afterTicket};
        if (listGone || !entry.converted || entry.cancelled) {
            RemoveReservedFile(entry.destination);
            if (entry.cancelled)
                cancelled.push_back(cancelledConversion(entry.source));
            else if (!entry.converted)
                invalid.push_back({entry.source, entry.problem});
            continue;
        }
        if (!overLimit.empty() || TrackCount(host->trackList()) > kMostRowsBeforeAnother) {
            RemoveReservedFile(entry.destination);
            overLimit.push_back({entry.source, LeftOutReason::kTrackLimit});
            continue;
        }
        if (FS_Node* node = InsertOne(entry)) {
            placed[entry.ticket] = {node, 0};
            inserted = true;
        }
    }
    if (listGone)
        return;
    if (!overLimit.empty())
        Post(PYQ_AudioTooManyTracksNotification, leftOutUserInfo(overLimit));
    if (!invalid.empty())
        Post(PYQ_InvalidAudioFileDroppedNotification, leftOutUserInfo(invalid));
    host->reloadTracks();
    // A run cancelled whole changed nothing.
    if (inserted || cancelled.empty()) {
        Post(PYQ_TracksAddedNotification);
        Post(PYQ_LayoutChangedNotification);
    }
    Post(PYQ_FinishedConvertingAACToAIFFNotification, cancelledConversionUserInfo(cancelled));
}

AacConversionQueue::AacConversionQueue(AudioWorkerHost& host, Converter convert)
    : shared_(std::make_shared<Shared>()) {
    shared_->convert = convert ? std::move(convert) : Converter(ConvertOneAudioFile);
    shared_->host = &host;
}

AacConversionQueue::~AacConversionQueue() {
    shared_->StopMarker();
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->windowWillBeClosed.store(true);
        shared_->cancel.store(true);
    }
    shared_->host = nullptr;
}

void AacConversionQueue::cancel() {
    const std::lock_guard lock(shared_->mutex);
    shared_->cancelledThrough = shared_->lastTicket;
    if (shared_->running)
        shared_->cancel.store(true);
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
    Shared::Entry entry{destination, source, title, artist, position < 0 ? -1 : position};
    entry.ticket = ++shared_->lastTicket;
    shared_->Anchor(entry);
    bool start = false;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back(std::move(entry));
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
    return shared_->running || !shared_->handedOver.empty();
}

}  // namespace gui
