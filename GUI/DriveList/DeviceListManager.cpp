/*
 * Holds the list of connected drives, followed by three pseudo entries for image files, and
 * answers questions about them by ref or by index. Disc reading runs on detached threads: a
 * refresh copies what it needs into RefreshJob values, a worker turns them into Found values, and
 * the main thread writes those into the list and posts a notification when something changed.
 * Workers hold a weak reference to the manager and no pointer into the list, so the list may be
 * rebuilt or the manager destroyed while a read is under way. Drives that stay unready are asked
 * again on a separate, slower path.
 */
#include "GUI/DriveList/DeviceListManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Base/Clock.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/Speeds/WriteSpeeds.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DriveCapabilities.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Resources/Format.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Core/Threads/Timer.h"

namespace gui {
namespace {

using platform::kit::NotificationCenter;

// Two pauses before a read: this one runs on the platform's sleep and precedes an ordinary
// refresh, while kReadAgainMs runs on the engine's clock and precedes the repeat for a drive that
// was still becoming ready.
constexpr double kRefreshPauseSeconds = 1.0;
constexpr uint32_t kReadAgainMs = 1000;
// The slow wait looks this often whether the manager is still there.
constexpr uint64_t kSlowStepMs = 250;
// Far beyond any bus place the system names.
constexpr size_t kMaxPlaceBytes = 1024;

// What a newly listed drive is taken to be able to do until a database record or the drive's own
// answer says otherwise. NewEntry copies it into real drives; the pseudo entries do not get it.
DC_DeviceCap DefaultDeviceCap() {
    DC_DeviceCap cap{};
    cap.bReadCDDA = cap.bSwapCDDA = cap.bReadSubChannel = cap.bValueInBCD = 1;
    cap.bReWritable = cap.bTAO = cap.bDAO = cap.bRawDAO = cap.bSAO = 1;
    cap.dwCDRSpeedFlag = cap.dwRWSpeedFlag = 0x77;
    cap.bBurnProof = 1;
    cap.dwDVDRSpeedFlag = cap.dwDVDRWSpeedFlag = 1;
    cap.wOverburn = 1;
    cap.bCDText = 1;
    return cap;
}

template <size_t N>
void CopyText(char (&to)[N], const char (&from)[N]) {
    // The whole field is copied and its last byte forced to zero, so a text that fills the field
    // loses its last character but can still be read as a C string by the lookups and titles
    // below.
    std::memcpy(to, from, N);
    to[N - 1] = '\0';
}

// kDriveBusy passes as well as kDriveReady. Any other status means the drive is taken by a job,
// and its disc state must be left as it is.
bool Workable(uint16_t status) {
    return status == kDriveReady || status == kDriveBusy;
}

// These entries stand for image files, not hardware, so they are kept away from disc reads, the
// drive database and disabling.
bool IsPseudo(uint32_t ref) {
    return ref == kImageFileDeviceRef || ref == kIsoWriterDeviceRef;
}

int TrackEntries(const GDT_DiscInfo& info) {
    // A record with trackCount 0 still counts as one entry, so sameDiscInfo compares tracks[0] for
    // it too.
    return std::max<int>(info.trackCount, 1);
}

bool SameTrack(const GDT_OneTrack& a, const GDT_OneTrack& b) {
    return a.sessionIdx == b.sessionIdx && a.trackIdx == b.trackIdx && a.mode == b.mode &&
           a.startLBA == b.startLBA && a.length == b.length;
}

DiscTypeEnum Classify(const GDT_DiscInfo& info, bool oneDrive) {
    std::vector<uint16_t> modes;
    for (int i = 0; i < info.trackCount; ++i)
        modes.push_back(info.tracks[i].mode);
    return classifyDisc({info.mediaType, info.discStatus, info.dvdSpec, info.discType, modes},
                        oneDrive);
}

// The speeds are read with the disc, off the main thread: a multiple copy settles its speed
// from them when it starts, with no drive to ask then.
MediaWriteSpeeds ReadWriteSpeeds(uint32_t ref) {
    MediaWriteSpeeds speeds;
    // A failed call may have filled in one of the two speeds already, so a fresh pair is returned
    // instead of the local one.
    if (GDT_GetMediaSpeed(ref, nullptr, nullptr, &speeds.lowest, &speeds.highest, nullptr) != 0)
        return {};
    return speeds;
}

// A setting of whole seconds; `fallback` when it is unset or not above 0.
uint32_t SecondsSetting(const QString& key, uint32_t fallback) {
    const qlonglong seconds = platform::kit::UserDefaults::standard().integerForKey(key);
    // Accepts 1 to 86400, one day. A stored 90000 or -5 gives the fallback, and the upper bound
    // also keeps the cast to 32 bits lossless.
    return seconds > 0 && seconds <= 24 * 3600 ? static_cast<uint32_t>(seconds) : fallback;
}

// Waits until `untilMs` of drive time; false as soon as the manager behind `alive` is gone or
// the wait is `ended`.
bool WaitDriveTime(uint64_t untilMs, const std::weak_ptr<DeviceListManager*>& alive,
                   const std::atomic<bool>& ended) {
    while (!alive.expired() && !ended) {
        const uint64_t now = engine::CurrentClock().NowMs();
        if (now >= untilMs)
            return true;
        // Sleeps for the rest of the wait but at most 250 ms at a time: with 600 ms left the steps
        // are 250, 250 and 100. That bounds how long a worker lingers after its question was
        // ended.
        engine::CurrentClock().SleepMs(static_cast<uint32_t>(std::min(untilMs - now, kSlowStepMs)));
    }
    return false;
}

}  // namespace

// Gives the string key of the message for a disc that cannot be described yet. Read has no message
// and yields null, so a caller must test the result before looking the string up.
const char* discReadinessKey(DiscReadiness readiness) {
    switch (readiness) {
        case DiscReadiness::Unread:
        case DiscReadiness::BecomingReady:
            return GuiKey("Reading Disc");
        case DiscReadiness::TrayOpen:
            return GuiKey("Tray Opened");
        case DiscReadiness::NotReady:
            return GuiKey("Disc Not Ready");
        case DiscReadiness::Read:
            break;
    }
    return nullptr;
}

// Wraps the record the engine allocated in a shared pointer whose deleter calls free, which
// matches how it was allocated. The record is const from here on, so list entries and callers can
// share it across threads without copying. Null covers both a failed read and a read that gave no
// record.
SharedDiscInfo readDiscInDrive(uint32_t ref) {
    GDT_DiscInfo* info = nullptr;
    if (GDT_GetDiscInfo(ref, &info, nullptr) != 0 || info == nullptr)
        return nullptr;
    return SharedDiscInfo(info,
                          [](const GDT_DiscInfo* p) { std::free(const_cast<GDT_DiscInfo*>(p)); });
}

bool sameDiscInfo(const GDT_DiscInfo& a, const GDT_DiscInfo& b) {
    if (a.freeBlocks != b.freeBlocks || a.usedBlocks != b.usedBlocks || a.discType != b.discType ||
        a.reserved != b.reserved || a.discStatus != b.discStatus ||
        a.bRewritable != b.bRewritable || a.bOverwritable != b.bOverwritable ||
        a.mediaType != b.mediaType || a.dvdSpec != b.dvdSpec ||
        a.dvdUsedSpaceFlags != b.dvdUsedSpaceFlags || a.audioTrackCount != b.audioTrackCount ||
        a.maxSessionBlocks != b.maxSessionBlocks || a.maxTrackBlocks != b.maxTrackBlocks ||
        a.sessionCount != b.sessionCount || a.trackCount != b.trackCount)
        return false;
    // The track counts were found equal above, so the bound taken from a fits b as well.
    for (int i = 0; i < TrackEntries(a); ++i) {
        if (!SameTrack(a.tracks[i], b.tracks[i]))
            return false;
    }
    return true;
}

// What a worker found for one drive.
struct DeviceListManager::Found {
    // The defaults describe a drive that was not read. When reread is false, ApplyRefresh leaves
    // the disc state alone and looks at the capabilities at most; a null record together with
    // reread true means that no disc was found.
    uint32_t ref = 0;
    bool reread = false;
    bool busy = false;
    DiscReadiness readiness = DiscReadiness::Read;
    SharedDiscInfo record;
    MediaWriteSpeeds speeds;
    // What a drive whose capabilities were awaited told of them.
    std::optional<GDT_DDSInfo> caps;
};

// A snapshot of the entry taken on the main thread. The worker decides from this copy, because
// deviceList_ may be rebuilt while it runs.
struct DeviceListManager::RefreshJob {
    uint32_t ref = 0;
    bool hasRecord = false;
    bool busy = false;
    bool capsAwaited = false;
};

namespace {

DiscReadiness ReadinessOf(int16_t tray, int16_t answer) {
    // An open tray reported by either source wins over a drive that says it is becoming ready.
    if (tray == 1 || answer == kGdtTrayOpen)
        return DiscReadiness::TrayOpen;
    // Any other failure is the read's to tell.
    return answer == kGdtBecomingReady ? DiscReadiness::BecomingReady : DiscReadiness::Read;
}

}  // namespace

// A drive whose status is kDriveBusy is still workable, so the job's busy flag stays false for it;
// the flag marks the other, in-use states.
DeviceListManager::RefreshJob DeviceListManager::JobOf(const DeviceItem& entry) {
    return {entry.ref, entry.discState.discInfo != nullptr, !Workable(entry.status),
            entry.capsAwaited};
}

// One drive's step of a refresh, on the worker. A drive still reading its disc is not read:
// the read would wait half a minute for it, and find nothing when it is slower.
DeviceListManager::Found DeviceListManager::ReadOne(const RefreshJob& job, bool oneDrive,
                                                    bool refresh) {
    const int16_t tray = GDT_TrayStatus(job.ref);
    // A writer that already has a record, with tray status 0 or -1 and no forced refresh, is not
    // read again. Pure readers are read every time, whatever their tray status.
    const bool reread =
        GDT_IsPureReader(job.ref) || refresh || !job.hasRecord || (tray != 0 && tray != -1);
    Found result{job.ref, reread, oneDrive && job.busy, DiscReadiness::Read, nullptr, {}, {}};
    // Set for a drive asked about alone, as refreshes of the whole list leave such drives out
    // beforehand. The drive is not touched beyond the tray query, yet the result still travels
    // back so that ApplyRefresh can notify windows.
    if (result.busy)
        return result;
    if (reread) {
        result.readiness = ReadinessOf(tray, GDT_DiscReadiness(job.ref));
        if (result.readiness == DiscReadiness::Read)
            result.record = readDiscInDrive(job.ref);
        // The speeds depend on the disc, so they are asked for once a record proves there is one.
        if (result.record != nullptr)
            result.speeds = ReadWriteSpeeds(job.ref);
    }
    // Independent of the disc read: a drive that was not reread keeps readiness Read and is still
    // asked. One that is becoming ready is passed over, since its answer would not be final.
    if (job.capsAwaited && result.readiness != DiscReadiness::BecomingReady) {
        const DriveCapsAnswer answer = askDriveCapabilities(job.ref);
        if (answer.code == 0 && !answer.notReady)
            result.caps = answer.info;
    }
    return result;
}

// Lists the drives and applies the database, but reads no disc; that takes a later refresh. self_
// is the one strong reference to the shared pointer workers watch, so it expires together with the
// manager. The timing settings are taken here and keep their values for the manager's lifetime.
DeviceListManager::DeviceListManager()
    : defaultDeviceCap_(DefaultDeviceCap()), self_(std::make_shared<DeviceListManager*>(this)) {
    pace_ = {SecondsSetting(PYQDiscReadyWaitKey, kBecomingReadySeconds),
             SecondsSetting(PYQDiscNotReadyAskKey, kAskAgainSeconds)};
    setupCurrentConnectionDriveList();
    processBDBDatabase();
    CountSupported();
}

DeviceListManager::~DeviceListManager() = default;

DeviceItem DeviceListManager::NewEntry(const DC_Device& device) const {
    DeviceItem entry;
    entry.ref = device.ref;
    entry.RWCapability = device.RWCapability;
    CopyText(entry.interface, device.interface);
    CopyText(entry.vendor, device.vendor);
    CopyText(entry.model, device.model);
    CopyText(entry.rev, device.rev);
    char place[kMaxPlaceBytes];
    // The place stays empty when the system names none, and findDriveByPlaceModelVersion then
    // cannot tell this drive from another of its model by place.
    if (DC_GetDrivePlace(device.ref, place, sizeof place) == 0)
        entry.place = QString::fromUtf8(place);
    entry.cacheSizeInKB = device.cacheSizeInKB;
    // A writer: a drive that takes commands may still be a reader, which a copy reads from but
    // no window may write to.
    entry.supported = device.RWCapability != kReadOnlyDrive && GDT_DriveWrites(device.ref);
    entry.deviceCap = defaultDeviceCap_;
    return entry;
}

// The reader and the writer share kImageFileDeviceRef and differ in the supported flag alone. A
// lookup by that ref stops at the reader because it comes first, so the order matters;
// isCDImageReader and isCDImageWriter tell the two apart by the flag.
void DeviceListManager::AppendPseudoEntries(std::vector<DeviceItem>& entries) {
    DeviceItem reader;
    reader.ref = kImageFileDeviceRef;
    DeviceItem writer = reader;
    writer.supported = true;
    DeviceItem iso = writer;
    iso.ref = kIsoWriterDeviceRef;
    entries.push_back(reader);
    entries.push_back(writer);
    entries.push_back(iso);
}

// With reused given, a drive already in that list is copied with its disc state, status and
// selection, and unknown drives get a new entry. The pseudo entries are made afresh on each call.
// Order follows the device layer, so a drive's index can change between two calls while its ref
// still finds it.
std::vector<DeviceItem> DeviceListManager::ConnectedEntries(std::vector<DeviceItem>* reused) const {
    DC_Device* raw = nullptr;
    const uint16_t count = DC_GetConnectedDeviceList(&raw);
    // Owns the device layer's array from here, so it is freed even when growing the entries
    // throws.
    const std::unique_ptr<DC_Device, decltype(&std::free)> devices(raw, &std::free);
    std::vector<DeviceItem> entries;
    // Room for the drives and the three pseudo entries: two drives reserve five places.
    entries.reserve(count + 3u);
    for (uint16_t i = 0; i < count; ++i) {
        const DC_Device& device = devices.get()[i];
        const DeviceItem* old = nullptr;
        if (reused != nullptr) {
            const auto it = std::find_if(reused->begin(), reused->end(),
                                         [&](const DeviceItem& e) { return e.ref == device.ref; });
            old = it != reused->end() ? &*it : nullptr;
        }
        entries.push_back(old != nullptr ? *old : NewEntry(device));
    }
    AppendPseudoEntries(entries);
    return entries;
}

void DeviceListManager::setupCurrentConnectionDriveList() {
    try {
        deviceList_ = ConnectedEntries(nullptr);
    } catch (const std::bad_alloc&) {
        // Out of memory leaves a wholly empty list, without even the pseudo entries, so the index
        // searches then answer -1.
        deviceList_.clear();
    }
}

void DeviceListManager::CountSupported() {
    numSupportedDevices_ = static_cast<int>(std::count_if(
        deviceList_.begin(), deviceList_.end(), [](const DeviceItem& e) { return e.supported; }));
}

// Rebuilds the list beside the old one, so running out of memory while listing returns false with
// the old entries untouched. With drives A and B listed and C plugged in, A and B are carried over
// as they are and C alone goes through the database.
bool DeviceListManager::updateDeviceList() {
    std::vector<DeviceItem> rebuilt;
    try {
        rebuilt = ConnectedEntries(&deviceList_);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t i = 0; i < rebuilt.size(); ++i) {
        DeviceItem& entry = rebuilt[i];
        // Compares with the old list, so this loop has to finish before the move below replaces
        // it.
        const bool kept = std::any_of(deviceList_.begin(), deviceList_.end(),
                                      [&](const DeviceItem& e) { return e.ref == entry.ref; });
        if (!kept && !IsPseudo(entry.ref))
            processBDBDatabaseForDrive(entry, static_cast<int>(i));
    }
    deviceList_ = std::move(rebuilt);
    CountSupported();
    // Not forced: drives without a record get read, while a writer that has one is left alone
    // unless its tray status suggests a change. The results arrive later, after the notification
    // below has gone out.
    checkDiskStatusProgressRefresh(0, false);
    NotificationCenter::defaultCenter().post(PYQ_DeviceListUpdated, nullptr);
    return true;
}

// A ref of 0 means the whole list. That form skips drives in use, whereas a drive named by ref
// becomes a job even then, so that windows asking about it still hear back. A ref that is not in
// the list starts nothing.
void DeviceListManager::checkDiskStatusProgressRefresh(uint32_t ref, bool refresh) {
    const bool oneDrive = ref != 0;
    std::vector<RefreshJob> jobs;
    for (const DeviceItem& entry : deviceList_) {
        if (IsPseudo(entry.ref) || (oneDrive && entry.ref != ref))
            continue;
        if (!oneDrive && !Workable(entry.status))
            continue;
        jobs.push_back(JobOf(entry));
        if (oneDrive)
            break;
    }
    if (oneDrive && jobs.empty())
        return;
    StartRefresh(std::move(jobs), oneDrive, refresh, false);
}

// Must run on the main thread, like the code that applies the result, because both change pending_
// and reading_ without a lock. reading_ holds one ref per job, so a drive with two reads under way
// is in it twice.
void DeviceListManager::StartRefresh(std::vector<RefreshJob> jobs, bool oneDrive, bool refresh,
                                     bool again) {
    ++pending_;
    for (const RefreshJob& job : jobs)
        reading_.push_back(job.ref);
    // A weak reference, so a slow read does not keep the manager alive. It is locked on the main
    // thread, where the result is dropped if the manager has gone.
    std::weak_ptr<DeviceListManager*> weak = self_;
    // Reading a disc can take half a minute while the drive spins up: never on this thread.
    platform::kit::detachThread([jobs = std::move(jobs), weak, oneDrive, refresh, again] {
        if (again)
            engine::CurrentClock().SleepMs(kReadAgainMs);
        else
            platform::kit::sleepFor(kRefreshPauseSeconds);
        std::vector<Found> found;
        // Drives are read one after another, and nothing is applied until the last is done, so one
        // slow drive delays the results of the whole refresh.
        for (const RefreshJob& job : jobs)
            found.push_back(ReadOne(job, oneDrive, refresh));
        platform::kit::performOnMainThread(
            [weak, found = std::move(found), oneDrive, refresh] {
                if (auto self = weak.lock()) {
                    // The order matters: ApplyRefresh counts this read while it is still in
                    // reading_ and may start the next one, and RefreshDone afterwards takes out a
                    // single occurrence. A drive that is read again goes from one occurrence to
                    // two and back to one, so its waiters are not let go in between.
                    --(*self)->pending_;
                    (*self)->ApplyRefresh(found, oneDrive, refresh);
                    (*self)->RefreshDone(found);
                }
            },
            false);
    });
}

void DeviceListManager::RefreshDone(const std::vector<Found>& found) {
    for (const Found& result : found) {
        // Removes one occurrence per result; a second read of the same drive keeps isReadingDisc
        // true.
        const auto it = std::find(reading_.begin(), reading_.end(), result.ref);
        if (it != reading_.end())
            reading_.erase(it);
    }
    // Taken out first: a waiter may wait again, for a refresh it starts.
    std::vector<std::function<void()>> ready;
    for (auto it = discReadWaiters_.begin(); it != discReadWaiters_.end();) {
        if (isReadingDisc(it->first)) {
            ++it;
            continue;
        }
        ready.push_back(std::move(it->second));
        it = discReadWaiters_.erase(it);
    }
    for (const std::function<void()>& then : ready)
        then();
}

bool DeviceListManager::isReadingDisc(uint32_t ref) const {
    return std::find(reading_.begin(), reading_.end(), ref) != reading_.end();
}

// When no read of the drive is under way, the function runs at once, before this call returns.
// Otherwise it is kept until reading_ no longer holds the ref, and it is discarded unrun if the
// manager is destroyed first. The slow questions from AskWhenGivenUp are not in reading_, so they
// hold nobody up.
void DeviceListManager::whenDiscRead(uint32_t ref, std::function<void()> then) {
    if (!isReadingDisc(ref)) {
        then();
        return;
    }
    discReadWaiters_.emplace_back(ref, std::move(then));
}

// Goes through an ordinary single-drive refresh, which also reads the disc if the entry has no
// record yet. Does nothing once the capabilities are known or while a job has the drive.
void DeviceListManager::askCapabilitiesAgain(uint32_t ref) {
    const DeviceItem* entry = ByRef(ref);
    if (entry != nullptr && entry->capsAwaited && Workable(entry->status))
        StartRefresh({JobOf(*entry)}, true, false, false);
}

bool DeviceListManager::capabilitiesAwaited(uint32_t ref) const {
    const DeviceItem* entry = ByRef(ref);
    return entry != nullptr && entry->capsAwaited;
}

// The entry is checked again on arrival: another refresh may have delivered the capabilities
// meanwhile, or a job may have taken the drive. Returns whether the entry changed.
bool DeviceListManager::TakeToldCapabilities(DeviceItem& entry, const Found& found) {
    if (!found.caps || !entry.capsAwaited || !Workable(entry.status))
        return false;
    takeDriveCapabilities(entry, *found.caps);
    entry.capsAwaited = false;
    return true;
}

void DeviceListManager::ApplyRefresh(const std::vector<Found>& found, bool oneDrive, bool) {
    bool changed = false;
    for (const Found& result : found) {
        // Looked up by ref because the list may have been rebuilt during the read; a result for a
        // drive since unplugged is dropped.
        DeviceItem* entry = ByRef(result.ref);
        if (entry == nullptr)
            continue;
        // Taken before the disc, so that whoever hears of the disc finds them.
        changed = TakeToldCapabilities(*entry, result) || changed;
        if (!result.reread)
            continue;
        // The status is tested as it is now as well as when the job was made, since a write may
        // have begun while the worker was reading.
        if (!Workable(entry->status) || result.busy) {
            // A drive in use keeps its disc state; asking about it alone still tells windows.
            changed = changed || oneDrive;
            continue;
        }
        // The call stands left of the || so that it runs even when an earlier drive already set
        // changed.
        changed = ApplyFound(*entry, result, oneDrive) || changed;
        // Started before this read is taken off the drive: its waiters wait on for the next.
        // Another read of the drive under way reads it again itself.
        if (entry->discState.readiness == DiscReadiness::BecomingReady &&
            std::count(reading_.begin(), reading_.end(), entry->ref) == 1)
            StartRefresh({{entry->ref, false, false, entry->capsAwaited}}, oneDrive, false, true);
        else if (entry->discState.readiness == DiscReadiness::NotReady)
            AskWhenGivenUp(entry->ref);
        // Runs after the new readiness is stored: a drive that is still given up on keeps its
        // pending question, and a drive in another state has it cancelled.
        StopAskingUnlessGivenUp(entry->ref);
    }
    if (changed)
        NotificationCenter::defaultCenter().post(PYQ_DriveInfoUpdated, this);
}

// Given up on is not forgotten: a disc may still become ready long after the give-up, and no
// event tells of it. No window waits on these questions.
void DeviceListManager::AskWhenGivenUp(uint32_t ref) {
    // One pending question per drive is enough; a second call while one waits changes nothing.
    const DeviceItem* entry = ByRef(ref);
    if (entry == nullptr || std::any_of(askingLater_.begin(), askingLater_.end(),
                                        [ref](const auto& asking) { return asking.first == ref; }))
        return;
    // Shared between askingLater_ and the worker. Setting it from the main thread ends the wait
    // within one step of WaitDriveTime, without the worker having to look at the list.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    askingLater_.emplace_back(ref, ended);
    const RefreshJob job{ref, false, false, entry->capsAwaited};
    // Counted from now: the worker may start late.
    const uint64_t untilMs =
        engine::CurrentClock().NowMs() + uint64_t{pace_.askAgainSeconds} * 1000;
    std::weak_ptr<DeviceListManager*> weak = self_;
    platform::kit::detachThread([job, weak, untilMs, ended] {
        if (!WaitDriveTime(untilMs, weak, *ended))
            return;
        // Forced, so the disc is read if the drive has become ready in the meantime.
        const Found found = ReadOne(job, true, true);
        platform::kit::performOnMainThread(
            [weak, found] {
                if (auto self = weak.lock())
                    (*self)->ApplyGivenUpAnswer(found);
            },
            false);
    });
}

void DeviceListManager::StopAskingUnlessGivenUp(uint32_t ref) {
    const DeviceItem* entry = ByRef(ref);
    if (entry != nullptr && entry->discState.readiness == DiscReadiness::NotReady)
        return;
    for (auto it = askingLater_.begin(); it != askingLater_.end();) {
        if (it->first == ref) {
            *it->second = true;
            it = askingLater_.erase(it);
        } else {
            ++it;
        }
    }
}

void DeviceListManager::ApplyGivenUpAnswer(const Found& found) {
    // Removed before anything else, because AskWhenGivenUp refuses a drive that is still listed
    // and the next question could not be queued.
    askingLater_.erase(
        std::remove_if(askingLater_.begin(), askingLater_.end(),
                       [&](const auto& asking) { return asking.first == found.ref; }),
        askingLater_.end());
    DeviceItem* entry = ByRef(found.ref);
    // Anything since (a refresh, a new disc, the drive in use) tells more than this answer.
    if (entry == nullptr || !Workable(entry->status) ||
        entry->discState.readiness != DiscReadiness::NotReady)
        return;
    bool changed = TakeToldCapabilities(*entry, found);
    // The last argument makes a drive that still answers BecomingReady stay NotReady, so windows
    // do not flip back to the reading message and the give-up time does not start over.
    changed = ApplyFound(*entry, found, true, true) || changed;
    if (entry->discState.readiness == DiscReadiness::NotReady)
        AskWhenGivenUp(entry->ref);
    if (changed)
        NotificationCenter::defaultCenter().post(PYQ_DriveInfoUpdated, this);
}

// Stores the readiness, turning BecomingReady into NotReady once it has lasted giveUpSeconds. With
// 30 seconds and a first such answer at 10000 ms, an answer at 39000 ms still counts as becoming
// ready and one at 40000 ms as given up. Returns true when the readiness or the disc record
// changed.
bool DeviceListManager::ApplyFound(DeviceItem& entry, const Found& found, bool oneDrive,
                                   bool givenUp) {
    DiscInDriveInfo& disc = entry.discState;
    DiscReadiness readiness = found.readiness;
    if (readiness == DiscReadiness::BecomingReady && givenUp) {
        readiness = DiscReadiness::NotReady;
    } else if (readiness == DiscReadiness::BecomingReady) {
        const uint64_t now = engine::CurrentClock().NowMs();
        // The start time is set on entering the state, not on repeats; otherwise the time would
        // never run out.
        if (disc.readiness != DiscReadiness::BecomingReady)
            disc.becomingReadySinceMs = now;
        if (now - disc.becomingReadySinceMs >= uint64_t{pace_.giveUpSeconds} * 1000)
            readiness = DiscReadiness::NotReady;
    }
    const bool changed = disc.readiness != readiness;
    disc.readiness = readiness;
    return ApplyRecord(entry, found, oneDrive) || changed;
}

// Stores the record and reports whether the disc differs from the one known before. With no record
// the entry becomes empty with trayStatus 1, even if the drive itself did not call its tray open;
// a record sets it to 0.
bool DeviceListManager::ApplyRecord(DeviceItem& entry, const Found& found, bool oneDrive) {
    DiscInDriveInfo& disc = entry.discState;
    const SharedDiscInfo& record = found.record;
    if (record == nullptr) {
        bool changed = disc.trayStatus != 1 || disc.discInfo != nullptr;
        disc.trayStatus = 1;
        disc.discTypeEnum = kNoDisc;
        disc.discInfo.reset();
        disc.writeSpeeds = {};
        return changed;
    }
    disc.hasAudioTracks = record->audioTrackCount != 0 ? 1 : 0;
    const bool same = disc.discInfo != nullptr && sameDiscInfo(*disc.discInfo, *record);
    // The same disc keeps the speeds it told before when it tells none this time.
    if (found.speeds.highest != 0 || !same)
        disc.writeSpeeds = found.speeds;
    // The old record is kept when the contents are equal, so no notification goes out for a disc
    // that was merely read again.
    if (same)
        return false;
    disc.discTypeEnum = Classify(*record, oneDrive);
    disc.discInfo = record;
    disc.trayStatus = 0;
    return true;
}

const DeviceItem* DeviceListManager::ByRef(uint32_t ref) const {
    const auto it = std::find_if(deviceList_.begin(), deviceList_.end(),
                                 [ref](const DeviceItem& e) { return e.ref == ref; });
    return it != deviceList_.end() ? &*it : nullptr;
}

DeviceItem* DeviceListManager::ByRef(uint32_t ref) {
    // Adds no new rights: the manager is not const here, so neither are its entries.
    return const_cast<DeviceItem*>(std::as_const(*this).ByRef(ref));
}

// Maps an index outside the list, negative ones included, to null, which the index getters below
// turn into an empty or zero answer.
const DeviceItem* DeviceListManager::ByIndex(int index) const {
    return index >= 0 && index < numberOfAllDrives() ? &deviceList_[static_cast<size_t>(index)]
                                                     : nullptr;
}

int DeviceListManager::getIndexOfDeviceByRef(uint32_t ref) const {
    const DeviceItem* entry = ByRef(ref);
    // An unknown ref gives 0, which is also the first drive's index. Where that difference
    // matters, test ByRef first, as titleOfDriveInterface does.
    return entry != nullptr ? static_cast<int>(entry - deviceList_.data()) : 0;
}

// Counts positions among supported entries. For a read-only drive followed by writers W1 and W2,
// W2 stands at list index 2 with one unsupported entry before it, so the answer is 1.
// getWriterRefByIndex goes the other way and finds W2 for 1.
int DeviceListManager::getIndexOfWriterByRef(uint32_t ref) const {
    int unsupported = 0;
    for (int i = 0; i < numberOfAllDrives(); ++i) {
        const DeviceItem& entry = deviceList_[static_cast<size_t>(i)];
        unsupported += entry.supported ? 0 : 1;
        if (entry.ref == ref)
            return i - unsupported;
    }
    return 0;
}

uint32_t DeviceListManager::getDeviceRefByIndex(int index) const {
    const DeviceItem* entry = ByIndex(index);
    return entry != nullptr ? entry->ref : 0;
}

uint32_t DeviceListManager::getWriterRefByIndex(int index) const {
    int counter = -1;
    for (const DeviceItem& entry : deviceList_) {
        counter += entry.supported ? 1 : 0;
        if (counter == index)
            return entry.ref;
    }
    return 0;
}

bool DeviceListManager::isSupportedDrive(int index) const {
    const DeviceItem* entry = ByIndex(index);
    return entry != nullptr && entry->supported;
}

bool DeviceListManager::isCDImageReader(int index) const {
    const DeviceItem* entry = ByIndex(index);
    return entry != nullptr && entry->ref == kImageFileDeviceRef && !entry->supported;
}

bool DeviceListManager::isCDImageWriter(int index) const {
    const DeviceItem* entry = ByIndex(index);
    return entry != nullptr && entry->ref == kImageFileDeviceRef && entry->supported;
}

bool DeviceListManager::isISOImageWriter(int index) const {
    const DeviceItem* entry = ByIndex(index);
    return entry != nullptr && entry->ref == kIsoWriterDeviceRef && entry->supported;
}

namespace {

template <class Test>
int FirstIndex(int count, Test test) {
    for (int i = 0; i < count; ++i) {
        if (test(i))
            return i;
    }
    return -1;
}

}  // namespace

int DeviceListManager::indexOfCDImageReader() const {
    return FirstIndex(numberOfAllDrives(), [this](int i) { return isCDImageReader(i); });
}

int DeviceListManager::indexOfCDImageWriter() const {
    return FirstIndex(numberOfAllDrives(), [this](int i) { return isCDImageWriter(i); });
}

int DeviceListManager::indexOfISOImageWriter() const {
    return FirstIndex(numberOfAllDrives(), [this](int i) { return isISOImageWriter(i); });
}

int DeviceListManager::indexOfDriveByMatchModelVersionIsReader(const QString& vendor,
                                                               const QString& model,
                                                               const QString& version,
                                                               bool isReader,
                                                               const QString& place) const {
    // Null strings, as opposed to empty ones, mean that no drive was named and select an image
    // entry. A named drive that is not connected gives 0 further down.
    if (vendor.isNull() || model.isNull() || version.isNull())
        return isReader ? indexOfCDImageReader() : indexOfCDImageWriter() - 1;
    return findDriveByPlaceModelVersion(place, vendor, model, version).value_or(0);
}

std::optional<int> DeviceListManager::findDriveByMatchModelVersion(const QString& vendor,
                                                                   const QString& model,
                                                                   const QString& version) const {
    if (vendor.isNull() || model.isNull() || version.isNull())
        return std::nullopt;
    const QByteArray v = vendor.toUtf8(), m = model.toUtf8(), r = version.toUtf8();
    const int index = FirstIndex(numberOfAllDrives(), [&](int i) {
        const DeviceItem& e = deviceList_[static_cast<size_t>(i)];
        // Vendor, model and revision must match byte for byte in UTF-8. Of several identical
        // drives the first in the list is found.
        return v == e.vendor && m == e.model && r == e.rev;
    });
    return index >= 0 ? std::optional(index) : std::nullopt;
}

// The place chooses between drives of the same model. With two alike at indexes 0 and 1 and a
// place belonging to the second, the answer is 1; if neither drive is at that place, it is 0, the
// first match. A model that is not connected gives no value, whatever the place.
std::optional<int> DeviceListManager::findDriveByPlaceModelVersion(const QString& place,
                                                                   const QString& vendor,
                                                                   const QString& model,
                                                                   const QString& version) const {
    const std::optional<int> first = findDriveByMatchModelVersion(vendor, model, version);
    if (!first || place.isEmpty())
        return first;
    const QByteArray v = vendor.toUtf8(), m = model.toUtf8(), r = version.toUtf8();
    const int index = FirstIndex(numberOfAllDrives(), [&](int i) {
        const DeviceItem& e = deviceList_[static_cast<size_t>(i)];
        return e.place == place && v == e.vendor && m == e.model && r == e.rev;
    });
    return index >= 0 ? std::optional(index) : first;
}

// Nothing is posted here, but the status decides whether later refresh results are applied to the
// drive or dropped.
void DeviceListManager::updateStatusStatus(uint32_t ref, uint16_t status) {
    if (DeviceItem* entry = ByRef(ref))
        entry->status = status;
}

uint16_t DeviceListManager::statusOfDevice(uint32_t ref) const {
    const DeviceItem* entry = ByRef(ref);
    return entry != nullptr ? entry->status : 0;
}

void DeviceListManager::updateCopyToHDFlagFlag(uint32_t ref, bool flag) {
    if (DeviceItem* entry = ByRef(ref))
        entry->copyToHD = flag;
}

bool DeviceListManager::getCopyToHDFlag(uint32_t ref) const {
    const DeviceItem* entry = ByRef(ref);
    return entry != nullptr && entry->copyToHD;
}

void DeviceListManager::updateSelectedDriveSelect(uint32_t ref, bool select) {
    if (DeviceItem* entry = ByRef(ref))
        entry->selected = select;
}

bool DeviceListManager::isDriveSelected(uint32_t ref) const {
    const DeviceItem* entry = ByRef(ref);
    return entry != nullptr && entry->selected;
}

void DeviceListManager::updateDisabledDriveDisable(uint32_t ref, bool disable) {
    // Cleared across the list first, so at most one drive is disabled at a time. Passing a pseudo
    // ref, an unknown one or a read-only drive therefore just lifts the earlier disabling.
    for (DeviceItem& entry : deviceList_)
        entry.disabled = false;
    DeviceItem* entry = ByRef(ref);
    if (IsPseudo(ref) || entry == nullptr || !entry->supported)
        return;
    entry->disabled = disable;
    entry->selected = false;
}

bool DeviceListManager::isDriveDisabled(uint32_t ref) const {
    const DeviceItem* entry = ByRef(ref);
    return entry != nullptr && entry->disabled;
}

// Stricter than Workable: kDriveBusy counts as in use here.
bool DeviceListManager::OEM_anyDrivesInUse() const {
    return std::any_of(deviceList_.begin(), deviceList_.end(),
                       [](const DeviceItem& e) { return e.status != kDriveReady; });
}

// The caller shares ownership, so the record stays valid after the list replaces it with another
// disc's.
SharedDiscInfo DeviceListManager::DDI_getDiscInfo(uint32_t ref) const {
    const DeviceItem* entry = ByRef(ref);
    return entry != nullptr ? entry->discState.discInfo : nullptr;
}

DiscInDriveInfo DeviceListManager::getDiscInfo(uint32_t ref) const {
    const DeviceItem* entry = ByRef(ref);
    return entry != nullptr ? entry->discState : DiscInDriveInfo{};
}

uint8_t DeviceListManager::DDI_getTrayStatus(uint32_t ref) const {
    return getDiscInfo(ref).trayStatus;
}

DiscReadiness DeviceListManager::DDI_getReadiness(uint32_t ref) const {
    return getDiscInfo(ref).readiness;
}

uint32_t DeviceListManager::DDI_getDiscTypeEnum(uint32_t ref) const {
    return getDiscInfo(ref).discTypeEnum;
}

bool DeviceListManager::DDI_getHasAudioTracks(uint32_t ref) const {
    const DiscInDriveInfo disc = getDiscInfo(ref);
    return disc.discInfo != nullptr && disc.hasAudioTracks != 0;
}

namespace {

// A field of the drive's disc record; 0 without one.
template <class Field>
auto RecordField(const SharedDiscInfo& info, Field field) -> decltype(field(*info)) {
    return info != nullptr ? field(*info) : 0;
}

constexpr uint64_t kBlockBytes = 2048;

}  // namespace

// The block count is widened to 64 bits before multiplying: 2295104 blocks of 2048 bytes are
// 4700372992 bytes, more than 32 bits can hold.
uint64_t DeviceListManager::DDI_getFreeSpace(uint32_t ref) const {
    return RecordField(DDI_getDiscInfo(ref),
                       [](const GDT_DiscInfo& i) { return uint64_t{i.freeBlocks} * kBlockBytes; });
}

uint64_t DeviceListManager::DDI_getUsedSpace(uint32_t ref) const {
    return RecordField(DDI_getDiscInfo(ref),
                       [](const GDT_DiscInfo& i) { return uint64_t{i.usedBlocks} * kBlockBytes; });
}

uint32_t DeviceListManager::DDI_getDiscType(uint32_t ref) const {
    return RecordField(DDI_getDiscInfo(ref),
                       [](const GDT_DiscInfo& i) { return uint32_t{i.discType}; });
}

uint8_t DeviceListManager::DDI_getDiscStatus(uint32_t ref) const {
    return RecordField(DDI_getDiscInfo(ref), [](const GDT_DiscInfo& i) { return i.discStatus; });
}

uint8_t DeviceListManager::DDI_getRewritable(uint32_t ref) const {
    return RecordField(DDI_getDiscInfo(ref), [](const GDT_DiscInfo& i) { return i.bRewritable; });
}

uint32_t DeviceListManager::DDI_getMediaType(uint32_t ref) const {
    return RecordField(DDI_getDiscInfo(ref),
                       [](const GDT_DiscInfo& i) { return uint32_t{i.mediaType}; });
}

uint32_t DeviceListManager::DDI_getDVDSpec(uint32_t ref) const {
    return RecordField(DDI_getDiscInfo(ref),
                       [](const GDT_DiscInfo& i) { return uint32_t{i.dvdSpec}; });
}

uint32_t DeviceListManager::DDI_getFileSystem(uint32_t ref) const {
    return RecordField(DDI_getDiscInfo(ref),
                       [](const GDT_DiscInfo& i) { return i.dvdUsedSpaceFlags; });
}

uint32_t DeviceListManager::DDI_getSessions(uint32_t ref) const {
    return RecordField(DDI_getDiscInfo(ref),
                       [](const GDT_DiscInfo& i) { return uint32_t{i.sessionCount}; });
}

uint32_t DeviceListManager::DDI_getTracks(uint32_t ref) const {
    return RecordField(DDI_getDiscInfo(ref),
                       [](const GDT_DiscInfo& i) { return uint32_t{i.trackCount}; });
}

QString DeviceListManager::titleOfDriveInterface(uint32_t ref, bool withInterface) const {
    // An unknown drive has no title (never the first drive's).
    if (ByRef(ref) == nullptr)
        return {};
    return titleOfDriveByIndexInterface(getIndexOfDeviceByRef(ref), withInterface);
}

QString DeviceListManager::titleOfDriveByIndexInterface(int index, bool withInterface) const {
    const DeviceItem* e = ByIndex(index);
    // Titles count from 1, so the entry at index 0 is given number 1.
    return e != nullptr ? driveTitle(index + 1, e->vendor, e->model, e->interface, withInterface)
                        : QString();
}

QString DeviceListManager::vendorOfDriveByIndex(int index) const {
    const DeviceItem* e = ByIndex(index);
    return e != nullptr ? QString::fromUtf8(e->vendor) : QString();
}

QString DeviceListManager::modelOfDriveByIndex(int index) const {
    const DeviceItem* e = ByIndex(index);
    return e != nullptr ? QString::fromUtf8(e->model) : QString();
}

QString DeviceListManager::placeOfDriveByIndex(int index) const {
    const DeviceItem* e = ByIndex(index);
    return e != nullptr ? e->place : QString();
}

QString DeviceListManager::versionOfDriveByIndex(int index) const {
    const DeviceItem* e = ByIndex(index);
    return e != nullptr ? QString::fromUtf8(e->rev) : QString();
}

QString DeviceListManager::driveInterface(int index) const {
    const DeviceItem* e = ByIndex(index);
    return e != nullptr ? interfaceText(e->interface) : QString();
}

QString DeviceListManager::driveFirmware(int index) const {
    return versionOfDriveByIndex(index);
}

QString DeviceListManager::driveCacheSize(int index) const {
    const DeviceItem* e = ByIndex(index);
    if (e == nullptr)
        return {};
    if (e->cacheSizeInKB == 0)
        return GuiString(GuiKey("Not Available"));
    // Whole division by 1000 still gives the usual figure for sizes in powers of two: 2048 becomes
    // 2 MB and 8192 becomes 8 MB.
    return platform::kit::format(QStringLiteral("%d MB"), e->cacheSizeInKB / 1000);
}

namespace {

// A capability of entry `index`; 0 for an index outside the list.
template <class Field>
uint32_t Cap(const DeviceItem* entry, Field field) {
    return entry != nullptr ? static_cast<uint32_t>(field(entry->deviceCap)) : 0;
}

}  // namespace

bool DeviceListManager::driveSupportCDText(int index) const {
    return Cap(ByIndex(index), [](const DC_DeviceCap& c) { return c.bCDText & 1; });
}

bool DeviceListManager::driveSupportOverburn(int index) const {
    return Cap(ByIndex(index), [](const DC_DeviceCap& c) { return c.wOverburn & 1; });
}

bool DeviceListManager::driveSupportBurnProof(int index) const {
    return Cap(ByIndex(index), [](const DC_DeviceCap& c) { return c.bBurnProof & 1; });
}

bool DeviceListManager::driveSupportJustLink(int index) const {
    // bBurnProof carries two features: bit 0 is read by driveSupportBurnProof and bit 1 here. A
    // value of 2 therefore means this one without the other, and 3 means both.
    return Cap(ByIndex(index), [](const DC_DeviceCap& c) { return (c.bBurnProof >> 1) & 1; });
}

bool DeviceListManager::driveSupportSAO(int index) const {
    return Cap(ByIndex(index), [](const DC_DeviceCap& c) { return c.bSAO == 1; });
}

uint32_t DeviceListManager::driveCDRSpeed(int index) const {
    return Cap(ByIndex(index), [](const DC_DeviceCap& c) { return c.dwCDRSpeedFlag; });
}

uint32_t DeviceListManager::driveCDRWSpeed(int index) const {
    return Cap(ByIndex(index), [](const DC_DeviceCap& c) { return c.dwRWSpeedFlag; });
}

uint32_t DeviceListManager::driveDVDRSpeed(int index) const {
    return Cap(ByIndex(index), [](const DC_DeviceCap& c) { return c.dwDVDRSpeedFlag; });
}

uint32_t DeviceListManager::driveDVDRWSpeed(int index) const {
    return Cap(ByIndex(index), [](const DC_DeviceCap& c) { return c.dwDVDRWSpeedFlag; });
}

QString DeviceListManager::SpeedString(int index, uint32_t mask, int bits) const {
    // An index outside the list gives a null string; a listed drive with an empty mask still goes
    // through speedListText.
    return ByIndex(index) != nullptr ? speedListText(mask, bits) : QString();
}

QString DeviceListManager::driveCDRSpeedString(int index) const {
    return SpeedString(index, driveCDRSpeed(index), kCDSpeedBits);
}

QString DeviceListManager::driveCDRWSpeedString(int index) const {
    return SpeedString(index, driveCDRWSpeed(index), kCDSpeedBits);
}

QString DeviceListManager::driveDVDRSpeedString(int index) const {
    return SpeedString(index, driveDVDRSpeed(index), kDVDSpeedBits);
}

QString DeviceListManager::driveDVDRWSpeedString(int index) const {
    return SpeedString(index, driveDVDRWSpeed(index), kDVDSpeedBits);
}

QString DeviceListManager::driveDDSSupportString(int index) const {
    const DeviceItem* e = ByIndex(index);
    if (e == nullptr)
        return {};
    return e->capsFromDrive ? GuiString(GuiKey("On String")) : GuiString(GuiKey("Off String"));
}

bool DeviceListManager::isSONYWriteContinueDrive(uint32_t ref) const {
    const DeviceItem* e = ByRef(ref);
    return e != nullptr && isWriteContinueModel(e->vendor, e->model);
}

template <class Fn>
void DeviceListManager::ForEachInUse(Fn fn) const {
    // In use means selected and not disabled. The function must not change the list, as it is
    // called while the loop runs over it.
    for (const DeviceItem& entry : deviceList_) {
        if (entry.selected && !entry.disabled)
            fn(entry);
    }
}

int DeviceListManager::numberOfDrivesSelected() const {
    int count = 0;
    ForEachInUse([&](const DeviceItem&) { ++count; });
    return count;
}

uint32_t DeviceListManager::firstSelectedNonWriter() const {
    uint32_t found = 0;
    ForEachInUse([&](const DeviceItem& entry) {
        // The first match is kept by testing for 0, which is also the answer when every selected
        // drive can write.
        if (found == 0 && !entry.supported)
            found = entry.ref;
    });
    return found;
}

namespace {

// True unless a selected entry fails `test`.
template <class Test>
bool EverySelected(const std::vector<DeviceItem>& entries, Test test) {
    // True when nothing is selected, so the checks below cannot stand in for a test that there is
    // a selection. Unlike ForEachInUse, this does not look at the disabled flag.
    return std::all_of(entries.begin(), entries.end(),
                       [&](const DeviceItem& e) { return !e.selected || test(e); });
}

bool HasRecord(const DeviceItem& e) {
    return e.discState.discInfo != nullptr;
}

}  // namespace

bool DeviceListManager::multipleDevicesReady() const {
    return EverySelected(deviceList_, [](const DeviceItem& e) { return e.status == kDriveReady; });
}

bool DeviceListManager::multipleDevicesContainMedia() const {
    return EverySelected(deviceList_, HasRecord);
}

bool DeviceListManager::multipleDeviceMediaCheck(uint32_t mediaType) const {
    return EverySelected(deviceList_, [&](const DeviceItem& e) {
        return HasRecord(e) && e.discState.discInfo->mediaType == mediaType;
    });
}

bool DeviceListManager::multipleDeviceMediaBlankCheck() const {
    return EverySelected(deviceList_, [](const DeviceItem& e) {
        return HasRecord(e) && e.discState.discInfo->discStatus == 0;
    });
}

bool DeviceListManager::multipleDeviceEnoughSpace(uint32_t blocks) const {
    return EverySelected(deviceList_, [&](const DeviceItem& e) {
        return HasRecord(e) && e.discState.discInfo->freeBlocks >= blocks;
    });
}

// A selected drive without a disc record counts as 0 free blocks. Drives with 300000 and 200000
// give 200000, and adding an empty one gives 0. UINT32_MAX marks that no drive was selected and is
// turned into 0 as well.
uint32_t DeviceListManager::multipleDeviceSmallestFreeBlocks() const {
    uint32_t smallest = UINT32_MAX;
    for (const DeviceItem& e : deviceList_) {
        if (e.selected)
            smallest = std::min(smallest, HasRecord(e) ? e.discState.discInfo->freeBlocks : 0u);
    }
    return smallest == UINT32_MAX ? 0 : smallest;
}

void DeviceListManager::multipleDeviceUpdateStatus(uint16_t status) {
    for (DeviceItem& entry : deviceList_) {
        if (entry.selected)
            entry.status = status;
    }
}

// Settles the write speeds for the drives in use, from speeds stored earlier and without asking a
// drive. indexes and ranges grow in step, so the settled value at position k belongs to list entry
// indexes[k]. Entries not in use keep the maxWriteSpeed they had.
void DeviceListManager::multipleDeviceSetupMaxWriteSpeed() {
    std::vector<size_t> indexes;
    std::vector<SpeedRange> ranges;
    for (size_t i = 0; i < deviceList_.size(); ++i) {
        const DeviceItem& entry = deviceList_[i];
        if (!entry.selected || entry.disabled)
            continue;
        // The speeds its disc told when the drive list read it; 0 when it told none.
        const MediaWriteSpeeds& speeds = entry.discState.writeSpeeds;
        indexes.push_back(i);
        ranges.push_back({speeds.lowest, speeds.highest, 0});
    }
    maximumWriteSpeed_ = settleCommonSpeed(ranges);
    for (size_t k = 0; k < indexes.size(); ++k)
        deviceList_[indexes[k]].maxWriteSpeed = ranges[k].settled;
}

uint32_t DeviceListManager::getMaxSpeedOfDevice(uint32_t ref) const {
    const DeviceItem* entry = ByRef(ref);
    return entry != nullptr ? entry->maxWriteSpeed : 1;
}

uint32_t DeviceListManager::multipleDevicesMediatype() const {
    for (const DeviceItem& entry : deviceList_) {
        // The first drive in use decides alone: if it holds no disc the answer is 0, even when a
        // later one has a disc.
        if (entry.selected && !entry.disabled)
            return HasRecord(entry) ? entry.discState.discInfo->mediaType : 0;
    }
    return 0;
}

bool DeviceListManager::multipleDevicesHoldDvd() const {
    bool dvd = false;
    ForEachInUse([&](const DeviceItem& entry) {
        dvd = dvd || (HasRecord(entry) && entry.discState.discInfo->mediaType == kGdtMediaDvd);
    });
    return dvd;
}

// Writes the refs in list order and stops at capacity. It does not report how many were written,
// and the remaining slots keep their contents, so the caller has to preset them or count with
// numberOfDrivesSelected.
void DeviceListManager::initBPDeviceListDevices(uint32_t* refs, int capacity) const {
    if (refs == nullptr)
        return;
    int written = 0;
    ForEachInUse([&](const DeviceItem& entry) {
        if (written < capacity)
            refs[written++] = entry.ref;
    });
}

void DeviceListManager::multipleDeviceEject() {
    // The refs are collected first, so the loop that unmounts and ejects does not depend on
    // deviceList_ staying unchanged meanwhile.
    std::vector<uint32_t> refs;
    ForEachInUse([&](const DeviceItem& entry) { refs.push_back(entry.ref); });
    for (uint32_t ref : refs) {
        // Unmounted before the eject, so that the system has let go of the disc's volumes when the
        // tray is asked to open.
        VYRUtils::unmountDiskWithRefEject(ref, true);
        GDT_Eject(ref, nullptr, true);
    }
}

}  // namespace gui
