// Unmounting, mounting and ejecting the medium of a drive through the device layer, whose
// mount service runs the system's tools.

#include <cstdlib>
#include <cstring>
#include <memory>

#include "Base/EngineErrors.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/Services/DiskRequests.h"
#include "GUI/Services/VYRUtils.h"
#include "Platform/Kit/Core/Threads/MainThread.h"

namespace {

constexpr uint16_t kBSDNameBytes = 256;

// These two refs have no medium to mount or unmount here, so the callers answer for them before
// any device call.
bool IsPseudoDrive(uint32_t ref) {
    return ref == kImageFileDeviceRef || ref == kIsoWriterDeviceRef;
}

// The device name of the drive's medium without "/dev/"; empty without a medium.
std::string MediumName(deviceRef ref) {
    char name[kBSDNameBytes] = {};
    if (GDT_GetBSDPath(ref, name, sizeof name, false) != 0)
        return {};
    return name;
}

// The drive whose medium has this name; kNoDeviceRef for any other name.
deviceRef DriveOfMediumName(const char* bsdName) {
    // An empty name must be refused here: MediumName is empty for a drive without a medium, so it
    // would match the first empty drive.
    if (bsdName == nullptr || *bsdName == '\0')
        return kNoDeviceRef;
    DC_Device* list = nullptr;
    const uint16_t count = DC_GetConnectedDeviceList(&list);
    // Frees the list on each way out, including the return from inside the loop.
    const std::unique_ptr<DC_Device, decltype(&std::free)> owned(list, &std::free);
    for (uint16_t i = 0; i < count; ++i)
        if (MediumName(list[i].ref) == bsdName)
            return list[i].ref;
    return kNoDeviceRef;
}

using gui::DiskAnswer;

DiskAnswer AnswerOf(int result) {
    // 1 is success. kPlatformCommandFailed is told apart as NoAnswer, and any other result is a
    // plain No.
    if (result == 1)
        return DiskAnswer::Yes;
    return result == engine_error::kPlatformCommandFailed ? DiskAnswer::NoAnswer : DiskAnswer::No;
}

DiskAnswer Unmount(deviceRef ref) {
    return AnswerOf(DC_MacX_UnmountMedia(ref));
}

DiskAnswer UnmountAndEject(deviceRef ref) {
    const DiskAnswer unmounted = Unmount(ref);
    // The eject is sent whatever the unmount gave, but the answer reports the unmount alone.
    GDT_Eject(ref, nullptr, false);
    return unmounted;
}

DiskAnswer Mount(deviceRef ref) {
    return AnswerOf(DC_MacX_MountMedia(ref));
}

DiskAnswer UnmountDiskWithRef(uint32_t ref, bool eject) {
    if (IsPseudoDrive(ref))
        return DiskAnswer::No;
    if (!MediumName(ref).empty())
        return eject ? UnmountAndEject(ref) : Unmount(ref);
    if (!eject)
        return DiskAnswer::No;
    // Without a medium there is nothing to unmount, so the eject just moves the tray and the
    // answer is Yes whatever the eject returns.
    GDT_Eject(ref, nullptr, false);
    return DiskAnswer::Yes;
}

DiskAnswer MountDiskWithRef(uint32_t ref) {
    // Without a medium the answer is No, and the mount service is not asked.
    if (IsPseudoDrive(ref) || MediumName(ref).empty())
        return DiskAnswer::No;
    return Mount(ref);
}

}  // namespace

gui::DiskAnswer gui::RunDiskRequest(uint32_t ref, DiskRequest request) {
    switch (request) {
        case DiskRequest::Unmount:
            return UnmountDiskWithRef(ref, false);
        case DiskRequest::UnmountAndEject:
            return UnmountDiskWithRef(ref, true);
        case DiskRequest::Mount:
            return MountDiskWithRef(ref);
    }
    // Reached only by a value outside the enumeration.
    return DiskAnswer::No;
}

void gui::MoveTrayOnWorker(uint32_t ref, bool load, std::shared_ptr<bool> alive,
                           std::function<void()> done) {
    // The worker takes its own copies, so the caller may return at once. The shared pointer keeps
    // the flag itself readable after its owner has gone; it must not be null.
    platform::kit::detachThread([ref, load, alive = std::move(alive), done = std::move(done)] {
        if (load)
            GDT_Load(ref, nullptr);
        else
            VYRUtils::unmountDiskWithRefEject(ref, true);
        platform::kit::performOnMainThread(
            [alive, done] {
                // Read on the main thread right before the call, so an owner that clears the flag
                // there earlier is not called back.
                if (*alive)
                    done();
            },
            false);
    });
}

bool gui::DiskRequestIsQuick(uint32_t ref, DiskRequest request) {
    if (IsPseudoDrive(ref))
        return true;
    if (request == DiskRequest::UnmountAndEject)
        return false;  // the tray moves even without a disc
    if (MediumName(ref).empty())
        return true;
    // Quick means the medium is already in the wanted state: an unmount when it is not mounted, a
    // mount when it is.
    const bool mounted = DC_MacX_IsMediaMounted(ref) == 1;
    return request == DiskRequest::Unmount ? !mounted : mounted;
}

bool VYRUtils::unmountDiskWithRefEject(uint32_t ref, bool eject) {
    // NoAnswer becomes false here, so callers that need to tell it from a No use RunDiskRequest.
    return UnmountDiskWithRef(ref, eject) == DiskAnswer::Yes;
}

bool VYRUtils::mountDiskWithRef(uint32_t ref) {
    return MountDiskWithRef(ref) == DiskAnswer::Yes;
}

bool VYRUtils::unmountDisk(const char* bsdName) {
    // The name is without "/dev/", as MediumName returns it. An unknown name gives false without
    // any request.
    const deviceRef ref = DriveOfMediumName(bsdName);
    return ref != kNoDeviceRef && Unmount(ref) == DiskAnswer::Yes;
}

bool VYRUtils::mountDisk(const char* bsdName) {
    const deviceRef ref = DriveOfMediumName(bsdName);
    return ref != kNoDeviceRef && Mount(ref) == DiskAnswer::Yes;
}

bool VYRUtils::unmountNEjectVolume(const char* bsdName) {
    // The lookup needs a medium, so the empty-tray case of UnmountDiskWithRef does not arise here.
    const deviceRef ref = DriveOfMediumName(bsdName);
    return ref != kNoDeviceRef && UnmountAndEject(ref) == DiskAnswer::Yes;
}
