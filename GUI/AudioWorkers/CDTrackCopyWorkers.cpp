/*
 * Copies CD tracks to disk on one detached thread per drive and brings each result back to the
 * track list on the main thread. Jobs enter a per-drive queue in a state shared by the list's
 * object and the workers; a drive's entry there, even an empty one, means that a worker has the
 * drive. The worker takes jobs until the queue is empty, then has its entry removed on the main
 * thread, where jobs are also handed over, so the two cannot cross. Its end raises a flag that a
 * repeating timer turns into the notification for the CDDB lookup.
 */
#include "GUI/AudioWorkers/CDTrackCopyWorkers.h"

#include <QFile>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>

#include "GUI/AudioWorkers/CDTrackFiles.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Core/Threads/Timer.h"

namespace gui {

using platform::kit::NotificationCenter;
using platform::kit::performOnMainThread;

namespace {

constexpr double kPollSeconds = 2.0;

// Plain values taken from the job's map at handover, so the worker never reads the map itself.
// `node` is not owned and may leave the list while the job waits; it is looked up in the list
// before each use.
struct CopyJob {
    QString originalTitle;
    std::string source;
    std::string destination;
    FS_Node* node = nullptr;
};

// The node travels as an unsigned 64-bit number in the map and is cast back to a pointer here; a
// job without that key gives a null node.
CopyJob JobOf(const CDTrackCopyJob& job) {
    return {
        job.value(QStringLiteral("OriginalTrackTitle")).toString(),
        platform::kit::nativePath(job.value(QStringLiteral("SourceTrackPath")).toString())
            .toStdString(),
        platform::kit::nativePath(job.value(QStringLiteral("DestinationTrackPath")).toString())
            .toStdString(),
        reinterpret_cast<FS_Node*>(job.value(QStringLiteral("TargetNodeRef")).value<qulonglong>())};
}

// The notification goes out even when there is no device list to update.
void SetDriveStatus(deviceRef drive, uint16_t status) {
    if (DeviceListManager* drives = updatedDeviceList())
        drives->updateStatusStatus(drive, status);
    NotificationCenter::defaultCenter().post(PYQ_DeviceStatusChangedNotification);
}

// A failed copy leaves no file behind; only files of our temporary folders are removed.
void RemoveReservedFile(const std::string& path) {
    const QString name = platform::kit::pathText(QByteArray::fromStdString(path));
    if (tmpFolderMgr != nullptr && tmpFolderMgr->isInsideTempFolder(name))
        QFile::remove(name);
}

}  // namespace

QString CopyStateTitle(const char* stateKey, const QString& originalTitle) {
    // Both places are filled by one arg() call, so a "%1" or "%2" inside a track title stays as it
    // is; two chained calls would replace it.
    return QStringLiteral("(%1): %2").arg(GuiString(stateKey), originalTitle);
}

// Held by shared_ptr on both sides, so a worker can finish after the list's object is gone. The
// atomics are used from both sides, the map under the mutex, and `host` on the main thread alone,
// which is why it is a plain pointer. `copy` is set before a worker can start and then just
// called, possibly by the workers of several drives at once.
struct CDTrackCopyWorkers::Shared {
    CopyFunction copy;
    std::atomic<bool> windowWillBeClosed{false};
    // One flag for all drives: a worker sets it as its last act and the poll takes it back.
    std::atomic<bool> audioSwapFinished{false};
    std::atomic<int> workersStarted{0};

    // Guards the job lists: a drive with an entry has a worker.
    mutable std::mutex mutex;
    std::map<deviceRef, std::deque<CopyJob>> curDrivesSwapping;

    // Main thread only; null once the list is gone.
    AudioWorkerHost* host = nullptr;

    // Runs `step` on the main thread while the list lives, and waits for it.
    void OnList(const std::function<void(AudioWorkerHost&)>& step) {
        // Waiting makes it possible to pass `step` by reference along with the locals it captures.
        // `host` is tested on the main thread, where the destructor clears it, so it cannot vanish
        // between the test and the step.
        performOnMainThread(
            [this, &step] {
                if (host != nullptr)
                    step(*host);
            },
            true);
    }
    void Post(AudioWorkerHost& list, const QString& name) {
        NotificationCenter::defaultCenter().post(name, list.tracksTable());
    }
    void Retitle(AudioWorkerHost& list, FS_Node* node, const QString& title) {
        if (RowOfTrack(list.trackList(), node) < 0)
            return;
        SetTitleNode(node, title.toUtf8().constData(), false);
        list.reloadTracks();
    }

    static void Run(const std::shared_ptr<Shared>& self, deviceRef drive);
    bool TakeJob(deviceRef drive, CopyJob* job);
    void CopyOne(const CopyJob& job);
    bool End(deviceRef drive);
};

bool CDTrackCopyWorkers::Shared::TakeJob(deviceRef drive, CopyJob* job) {
    const std::lock_guard lock(mutex);
    // The entry is already there, since it lasts until End erases it. When the window is closing,
    // jobs left in the queue are not taken; End drops them with the entry.
    auto& jobs = curDrivesSwapping[drive];
    if (jobs.empty() || windowWillBeClosed.load())
        return false;
    *job = std::move(jobs.front());
    // A queue emptied here keeps its entry, so jobs handed over during the last copy still join
    // this worker.
    jobs.pop_front();
    return true;
}

void CDTrackCopyWorkers::Shared::CopyOne(const CopyJob& job) {
    OnList([&](AudioWorkerHost& list) {
        Retitle(list, job.node, CopyStateTitle(GuiKey("Copying"), job.originalTitle));
    });
    // Runs on the worker's thread with no lock held, so the main thread can queue more jobs during
    // a long copy.
    const bool copied = copy(job.source, job.destination);
    if (!copied)
        RemoveReservedFile(job.destination);
    // A closing window keeps the rest as it is; the list goes with it.
    if (windowWillBeClosed.load())
        return;
    // The copy is measured here: the record rebuilt on the main thread takes the measure
    // instead of opening the file with the decoder there.
    const QString destination = platform::kit::pathText(job.destination.c_str());
    auto measured = std::make_shared<AudioMeasureOffer::Measures>();
    if (copied)
        (*measured)[destination] = MeasureWithDecoder(destination);
    OnList([&](AudioWorkerHost& list) {
        // Looked up again because the track may have been removed while the copy ran.
        if (RowOfTrack(list.trackList(), job.node) < 0)
            return;
        if (!copied) {
            list.removeTrack(job.node);
            list.reloadTracks();
            Post(list, PYQ_InvalidAudioFileDroppedNotification);
            // The totals are counted again without it.
            Post(list, PYQ_TracksAddedNotification);
            return;
        }
        SetTitleNode(job.node, job.originalTitle.toUtf8().constData(), false);
        // A named object, so that the offer lasts through rebuildTrackRecord; a temporary would be
        // gone before the call.
        const AudioMeasureOffer offered(measured);
        list.rebuildTrackRecord(job.node);
        list.reloadTracks();
        Post(list, PYQ_TracksAddedNotification);
    });
}

// On the main thread, so that jobs handed over meanwhile are either taken by this worker
// or find no entry and start a new one. False when jobs came in and the worker goes on.
bool CDTrackCopyWorkers::Shared::End(deviceRef drive) {
    bool ended = false;
    const auto end = [&] {
        {
            // The inner block releases the mutex before anything is posted. An observer that calls
            // isSwapping or hands over jobs would otherwise lock the same mutex twice on this
            // thread.
            const std::lock_guard lock(mutex);
            const auto entry = curDrivesSwapping.find(drive);
            // Jobs that arrived after TakeJob found the queue empty keep the worker going, unless
            // the window is closing; then they are erased with the entry.
            if (entry != curDrivesSwapping.end() && !entry->second.empty() &&
                !windowWillBeClosed.load())
                return;
            curDrivesSwapping.erase(drive);
            ended = true;
        }
        if (host != nullptr && !windowWillBeClosed.load())
            Post(*host, PYQ_AudioSwappingFinishedNotification);
        // Done whether or not the list still exists, so a closed window does not leave the drive
        // shown as busy.
        SetDriveStatus(drive, kDriveReady);
    };
    if (!performOnMainThread(end, true)) {
        // Quitting: nothing is shown any more.
        const std::lock_guard lock(mutex);
        curDrivesSwapping.erase(drive);
        ended = true;
    }
    return ended;
}

void CDTrackCopyWorkers::Shared::Run(const std::shared_ptr<Shared>& self, deviceRef drive) {
    // The outer loop covers the gap between an empty queue and End: a job added in that gap makes
    // End return false, and the worker takes jobs again.
    for (;;) {
        CopyJob job;
        while (self->TakeJob(drive, &job))
            self->CopyOne(job);
        if (self->End(drive))
            break;
    }
    self->audioSwapFinished.store(true);
}

CDTrackCopyWorkers::CDTrackCopyWorkers(AudioWorkerHost& host, CopyFunction copy)
    : shared_(std::make_shared<Shared>()) {
    shared_->copy = copy ? std::move(copy) : CopyFunction(CopyCDTrackToFile);
    shared_->host = &host;
}

CDTrackCopyWorkers::~CDTrackCopyWorkers() {
    // The timer's callback holds a bare `this`, so it must stop before the object goes. The
    // workers hold the shared state instead and find `host` null when they next reach the main
    // thread.
    stopWaitForAudioSwapTimer();
    shared_->windowWillBeClosed.store(true);
    shared_->host = nullptr;
}

void CDTrackCopyWorkers::startSwapCDTrackToHDThreadFromDriveRef(
    const std::vector<CDTrackCopyJob>& jobs, deviceRef drive) {
    cdRomRef_ = drive;
    if (shared_->host != nullptr)
        shared_->Post(*shared_->host, PYQ_AudioSwappingStartingNotification);
    SetDriveStatus(drive, kDriveBurning);
    updateAudioSwapThreadListDriveRef(jobs, drive);
}

void CDTrackCopyWorkers::updateAudioSwapThreadListDriveRef(const std::vector<CDTrackCopyJob>& jobs,
                                                           deviceRef drive) {
    // Titles are changed before the mutex is taken, so the lock covers no more than the queue. If
    // the drive has 2 jobs queued and 3 come in, the same worker goes on with 5. An empty `jobs`
    // for an idle drive still starts a worker, which ends at once.
    std::deque<CopyJob> added;
    for (const CDTrackCopyJob& job : jobs) {
        added.push_back(JobOf(job));
        if (shared_->host != nullptr)
            shared_->Retitle(*shared_->host, added.back().node,
                             CopyStateTitle(GuiKey("Waiting"), added.back().originalTitle));
    }
    {
        const std::lock_guard lock(shared_->mutex);
        const auto entry = shared_->curDrivesSwapping.find(drive);
        if (entry != shared_->curDrivesSwapping.end()) {
            for (CopyJob& job : added)
                entry->second.push_back(std::move(job));
            return;
        }
        // The entry must exist before the thread starts: it is what makes the next call join this
        // worker instead of starting a second one on the drive.
        shared_->curDrivesSwapping.emplace(drive, std::move(added));
    }
    // Clears a finish the poll has not seen yet; the new worker raises the flag again at its end.
    shared_->audioSwapFinished.store(false);
    startWaitForAudioSwapTimer();
    shared_->workersStarted.fetch_add(1);
    // Captures the shared state and not `this`, as the thread may outlast the object.
    platform::kit::detachThread([shared = shared_, drive] { Shared::Run(shared, drive); });
}

void CDTrackCopyWorkers::setWindowIsClosing(bool closing) {
    shared_->windowWillBeClosed.store(closing);
}

void CDTrackCopyWorkers::startWaitForAudioSwapTimer() {
    if (waitForAudioSwapTimer_ != nullptr && waitForAudioSwapTimer_->isValid())
        return;
    waitForAudioSwapTimer_ = platform::kit::Timer::scheduled(
        kPollSeconds, true, [this](platform::kit::Timer&) { audioSwapProgressFunction(); });
}

void CDTrackCopyWorkers::stopWaitForAudioSwapTimer() {
    if (waitForAudioSwapTimer_ != nullptr)
        waitForAudioSwapTimer_->invalidate();
    waitForAudioSwapTimer_ = nullptr;
}

void CDTrackCopyWorkers::audioSwapProgressFunction() {
    // exchange reads and clears in one step, so a finish is announced once. Two workers that end
    // within the same 2 seconds give one notification.
    if (!shared_->audioSwapFinished.exchange(false) || shared_->host == nullptr)
        return;
    shared_->Post(*shared_->host, PYQ_FinishedDraggingCDDBNotification);
}

bool CDTrackCopyWorkers::isSwapping(deviceRef drive) const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->curDrivesSwapping.count(drive) != 0;
}

int CDTrackCopyWorkers::workersStarted() const {
    return shared_->workersStarted.load();
}

}  // namespace gui
