#include "Engine/Device/DeviceList.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/Device/DeviceEnvironment.h"
#include "Engine/Device/DeviceLayerState.h"
#include "Engine/Device/DriveDescription.h"
#include "Engine/Device/DriveLookup.h"
#include "Engine/Device/DriveTable.h"
#include "Platform/Drive/DriveDiscovery.h"

namespace engine::device {
namespace {

using platform::drive::DriveEvent;
using platform::drive::DriveEventKind;
using platform::drive::DriveIdentity;
using platform::mainloop::MainLoop;

// Callbacks in ascending order of their address, one entry per function.
template <typename Proc>
class CallbackList {
  public:
    void Install(Proc fn, void* refcon) {
        std::lock_guard<std::mutex> guard(mutex_);
        entries_.emplace(fn, refcon);
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(mutex_);
        entries_.clear();
    }
    // A copy, so that callbacks run without the lock and may call back into the layer.
    std::vector<std::pair<Proc, void*>> Snapshot() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return {entries_.begin(), entries_.end()};
    }

  private:
    mutable std::mutex mutex_;
    std::map<Proc, void*> entries_;
};

struct Layer {
    DriveTable table;
    DeviceRefSequence refs;  // survives DC_Term: a value is never issued twice in a run
    CallbackList<DC_ListUpdateCBProc> listCallbacks;
    CallbackList<DC_DiscChangedCBProc> discCallbacks;
    std::atomic<bool> listUpdatePending{false};
    std::atomic<double> appKitVersion{0};

    std::mutex setupMutex;  // guards the members below
    DeviceEnvironment environment;
    bool running = false;
    MainLoop* loop = nullptr;
    std::shared_ptr<platform::drive::DriveSource> source;
    std::shared_ptr<platform::drive::MountService> mounts;
};

Layer& L() {
    static Layer layer;
    return layer;
}

MainLoop* CurrentLoop() {
    std::lock_guard<std::mutex> guard(L().setupMutex);
    return L().loop;
}

std::shared_ptr<platform::drive::DriveSource> CurrentSource() {
    std::lock_guard<std::mutex> guard(L().setupMutex);
    return L().source;
}

void NotifyDeviceChanged() {
    L().listUpdatePending.store(false);
    for (auto [fn, refcon] : L().listCallbacks.Snapshot())
        fn(refcon);
}

// Every change of a batch lands in the table at once; the callbacks run once afterwards, on
// the main loop.
void ScheduleListUpdate() {
    MainLoop* loop = CurrentLoop();
    if (loop == nullptr || L().listUpdatePending.exchange(true))
        return;
    loop->Post(NotifyDeviceChanged);
}

void EnterDrive(platform::drive::DriveSource& source, const DriveIdentity& identity) {
    if (L().table.RefOfId(identity.id) != kNoDeviceRef)
        return;
    const deviceRef ref = L().refs.Next();
    if (ref == kNoDeviceRef) {
        DiagLine("device: no drive handle left for %s; drive ignored", identity.id.c_str());
        return;
    }
    auto record = std::make_shared<DriveRecord>();
    record->identity = identity;
    record->transport = source.Open(identity);
    DriveDescription description = DescribeDrive(identity, ref, record->transport != nullptr);
    record->device = description.device;
    record->scsiAttached = description.scsiAttached;
    if (record->transport)
        record->device.cacheSizeInKB = ReadCacheSizeKB(*record->transport);
    L().table.InsertIfNew(std::move(record));  // an event and the start-up scan may both bring it
}

void OnDriveEvent(const DriveEvent& event) {
    switch (event.kind) {
        case DriveEventKind::Appeared:
            if (auto source = CurrentSource())
                EnterDrive(*source, event.drive);
            ScheduleListUpdate();
            break;
        case DriveEventKind::Disappeared:
            // Records still used by a command stay alive until it ends. Other disks going
            // away are no change of the drive list.
            if (!L().table.RemoveById(event.drive.id).empty())
                ScheduleListUpdate();
            break;
        case DriveEventKind::MediumChanged: {
            const deviceRef ref = L().table.RefOfId(event.drive.id);
            if (MainLoop* loop = CurrentLoop())
                loop->Post([ref] { DC_NotifyDiscChanged(ref, 0); });
            break;
        }
    }
}

}  // namespace

void InstallDeviceEnvironment(DeviceEnvironment environment) {
    std::lock_guard<std::mutex> guard(L().setupMutex);
    L().environment = std::move(environment);
}

DriveRecordPtr FindDrive(deviceRef ref) {
    return L().table.Find(ref);
}

std::shared_ptr<platform::drive::MountService> Mounts() {
    std::lock_guard<std::mutex> guard(L().setupMutex);
    if (L().mounts)
        return L().mounts;
    return std::make_shared<platform::drive::SystemMountService>();
}

namespace {

// The drive whose device node is `path` (a link such as /dev/cdrom names its target's drive).
DriveRecordPtr DriveOfDevicePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    return FindDrive(L().table.RefOfDevicePath(ec ? path : resolved.string()));
}

}  // namespace

deviceRef RefOfDevicePath(const std::string& path) {
    const DriveRecordPtr record = DriveOfDevicePath(path);
    return record != nullptr && record->transport != nullptr ? record->device.ref : kNoDeviceRef;
}

deviceRef RefOfAnyDevicePath(const std::string& path) {
    const DriveRecordPtr record = DriveOfDevicePath(path);
    return record != nullptr ? record->device.ref : kNoDeviceRef;
}

std::unique_ptr<platform::drive::MediumNode> OpenPlainReaderMedium(const std::string& path) {
    const DriveRecordPtr record = DriveOfDevicePath(path);
    return record != nullptr && record->transport == nullptr ? OpenMediumNode(*record) : nullptr;
}

uint32_t MaxTransferBytes(deviceRef ref) {
    const DriveRecordPtr record = FindDrive(ref);
    return record != nullptr && record->transport != nullptr ? record->transport->MaxTransferBytes()
                                                             : 0;
}

uint32_t TransferLimit(deviceRef ref) {
    const uint32_t largest = MaxTransferBytes(ref);
    return largest != 0 ? largest : UINT32_MAX;
}

double AppKitVersion() {
    return L().appKitVersion.load();
}

bool HoldsMedium(const DriveRecord& record) {
    auto source = CurrentSource();
    return source != nullptr && source->HoldsMedium(record.identity);
}

std::unique_ptr<platform::drive::MediumNode> OpenMediumNode(const DriveRecord& record) {
    auto source = CurrentSource();
    return source != nullptr ? source->OpenMedium(record.identity) : nullptr;
}

}  // namespace engine::device

using namespace engine::device;

int DC_Init(double appKitVersion) {
    L().appKitVersion.store(appKitVersion);
    std::shared_ptr<platform::drive::DriveSource> source;
    {
        std::lock_guard<std::mutex> guard(L().setupMutex);
        if (L().running)
            return 0;
        const DeviceEnvironment& env = L().environment;
        L().loop = env.loop != nullptr ? env.loop : &platform::mainloop::DefaultMainLoop();
        L().source = env.makeSource ? env.makeSource(*L().loop)
                                    : std::make_shared<platform::drive::DriveDiscovery>(*L().loop);
        L().mounts =
            env.mounts ? env.mounts : std::make_shared<platform::drive::SystemMountService>();
        L().running = true;
        L().listUpdatePending.store(false);
        source = L().source;
    }
    if (!source)
        return 0;
    // Watching first: a drive that appears during the scan is then entered once, not missed.
    source->Watch(OnDriveEvent);
    for (const DriveIdentity& identity : source->Enumerate())
        EnterDrive(*source, identity);
    return 0;
}

void DC_Term() {
    std::shared_ptr<platform::drive::DriveSource> source;
    {
        std::lock_guard<std::mutex> guard(L().setupMutex);
        source = std::move(L().source);
        L().running = false;
        L().loop = nullptr;
        L().mounts.reset();
    }
    if (source)
        source->Watch({});
    L().table.RemoveAll();
    L().listCallbacks.Clear();
    L().discCallbacks.Clear();
}

uint16_t DC_GetConnectedDeviceList(DC_Device** list) {
    if (list == nullptr)
        return 0;
    *list = nullptr;
    std::vector<DC_Device> descriptors = L().table.Descriptors();
    if (descriptors.empty())
        return 0;
    if (descriptors.size() > UINT16_MAX)
        descriptors.resize(UINT16_MAX);
    auto* copy = static_cast<DC_Device*>(std::malloc(descriptors.size() * sizeof(DC_Device)));
    if (copy == nullptr)
        return 0;
    std::memcpy(copy, descriptors.data(), descriptors.size() * sizeof(DC_Device));
    *list = copy;
    return static_cast<uint16_t>(descriptors.size());
}

int16_t DC_GetDrivePlace(deviceRef ref, char* place, uint16_t size) {
    if (place == nullptr || size == 0)
        return engine_error::kBadArgument;
    place[0] = '\0';
    const DriveRecordPtr record = FindDrive(ref);
    if (record == nullptr)
        return engine_error::kNoSuchDrive;
    const std::string& id = record->identity.id;
    if (id.size() >= size)
        return engine_error::kBadArgument;
    std::memcpy(place, id.c_str(), id.size() + 1);
    return 0;
}

int DC_InstallListUpdateCallback(DC_ListUpdateCBProc fn, void* refcon) {
    if (fn != nullptr)
        L().listCallbacks.Install(fn, refcon);
    return 0;
}

int DC_InstallDiscChangedCallback(DC_DiscChangedCBProc fn, void* refcon) {
    if (fn != nullptr)
        L().discCallbacks.Install(fn, refcon);
    return 0;
}

int DC_NotifyDiscChanged(deviceRef ref, int flag) {
    for (auto [fn, refcon] : L().discCallbacks.Snapshot())
        fn(refcon, ref, flag);
    return 0;
}

bool DC_MacX_IsPureReader(deviceRef ref) {
    if (ref == kImageFileDeviceRef)
        return false;
    DriveRecordPtr record = FindDrive(ref);
    return record == nullptr || (record->device.RWCapability & 1) != 0;
}
