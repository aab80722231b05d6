/*
 * Finds optical drives through udev and reports their coming, going and medium changes. Enumerate
 * gives the drives present now, while Watch sets up a monitor whose descriptor the main loop
 * follows; each readable signal takes one device, classes it and passes it to the listener. Both
 * ways build identities with the same function, so an id from a scan can be compared with one from
 * an event. Without a udev context scanning finds nothing and watching does nothing.
 */
#include "Platform/Drive/DriveDiscovery.h"

#include <libudev.h>

#include <cstring>

#include "Platform/Drive/Interconnect.h"
#include "Platform/Drive/MediumStatus.h"
#include "Platform/Drive/SgIoTransport.h"

namespace platform::drive {
namespace {

struct DeviceDeleter {
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
struct EnumerateDeleter {
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
};
using DevicePtr = std::unique_ptr<udev_device, DeviceDeleter>;

// udev answers null for a missing value, and building a std::string from null is undefined.
std::string Text(const char* value) {
    return value != nullptr ? value : "";
}

bool IsCdrom(udev_device* device) {
    const char* flag = udev_device_get_property_value(device, "ID_CDROM");
    return flag != nullptr && std::strcmp(flag, "1") == 0;
}

// Lists the ancestors from the nearest outwards. Their texts are copied into strings, so the
// result may outlive `device`.
std::vector<ParentDevice> ParentsOf(udev_device* device) {
    std::vector<ParentDevice> parents;
    // Parents belong to the child: they need no unref of their own.
    for (udev_device* p = udev_device_get_parent(device); p != nullptr;
         p = udev_device_get_parent(p)) {
        parents.push_back({Text(udev_device_get_sysname(p)), Text(udev_device_get_subsystem(p)),
                           Text(udev_device_get_devtype(p)), Text(udev_device_get_driver(p)),
                           TrimTrailingBlanks(Text(udev_device_get_sysattr_value(p, "speed")))});
    }
    return parents;
}

// Classes a udev action. When `wanted` comes back false, the event's kind means nothing and the
// caller must drop it.
DriveEvent EventOf(const char* action, udev_device* device, bool& wanted) {
    DriveEvent event{DriveEventKind::MediumChanged, IdentityOfUdevDevice(device)};
    const std::string what = Text(action);
    wanted = true;
    if (what == "add" && IsCdrom(device)) {
        // A removal is passed on without the ID_CDROM test, so the listener can hear of disks it
        // was never told about and has to match by id.
        event.kind = DriveEventKind::Appeared;
    } else if (what == "remove") {
        event.kind = DriveEventKind::Disappeared;
    } else if (what == "change" && IsCdrom(device) &&
               udev_device_get_property_value(device, "DISK_EJECT_REQUEST") == nullptr) {
        event.kind = DriveEventKind::MediumChanged;
    } else {
        wanted = false;
    }
    return event;
}

}  // namespace

void DriveDiscovery::UdevDeleter::operator()(udev* u) const {
    udev_unref(u);
}
void DriveDiscovery::UdevDeleter::operator()(udev_monitor* m) const {
    udev_monitor_unref(m);
}

// The syspath serves as id. Vendor, model and revision stay empty when there is no SCSI parent or
// its attributes cannot be read, so they are no key to match on.
DriveIdentity IdentityOfUdevDevice(udev_device* device) {
    DriveIdentity identity;
    identity.id = Text(udev_device_get_syspath(device));
    identity.devicePath = Text(udev_device_get_devnode(device));
    // The parent is borrowed from `device` and must not be released here.
    udev_device* scsi =
        udev_device_get_parent_with_subsystem_devtype(device, "scsi", "scsi_device");
    if (scsi != nullptr) {
        identity.vendor = TrimTrailingBlanks(Text(udev_device_get_sysattr_value(scsi, "vendor")));
        identity.model = TrimTrailingBlanks(Text(udev_device_get_sysattr_value(scsi, "model")));
        identity.revision = TrimTrailingBlanks(Text(udev_device_get_sysattr_value(scsi, "rev")));
    }
    identity.interconnect = InterconnectFromParents(ParentsOf(device));
    return identity;
}

// udev_new() may return null; the methods that use the context test for that.
DriveDiscovery::DriveDiscovery(mainloop::MainLoop& loop) : DriveDiscovery(loop, udev_new()) {}

// Takes over the caller's reference to the context, which is released with this object.
DriveDiscovery::DriveDiscovery(mainloop::MainLoop& loop, udev* context)
    : loop_(loop), udev_(context) {}

DriveDiscovery::~DriveDiscovery() {
    // The loop's callback holds `this`, so it has to be withdrawn before the members go.
    StopMonitor();
}

std::vector<DriveIdentity> DriveDiscovery::Enumerate() {
    std::vector<DriveIdentity> drives;
    if (!udev_)
        return drives;
    std::unique_ptr<udev_enumerate, EnumerateDeleter> scan(udev_enumerate_new(udev_.get()));
    if (!scan)
        return drives;
    udev_enumerate_add_match_subsystem(scan.get(), "block");
    udev_enumerate_add_match_property(scan.get(), "ID_CDROM", "1");
    if (udev_enumerate_scan_devices(scan.get()) < 0)
        return drives;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(scan.get())) {
        DevicePtr device(
            udev_device_new_from_syspath(udev_.get(), udev_list_entry_get_name(entry)));
        // A drive can vanish between the scan and this lookup, which gives null. The "disk" type
        // keeps partitions out.
        if (!device || Text(udev_device_get_devtype(device.get())) != "disk")
            continue;
        if (!IsCdrom(device.get()) || udev_device_get_devnode(device.get()) == nullptr)
            continue;
        drives.push_back(IdentityOfUdevDevice(device.get()));
    }
    return drives;
}

std::unique_ptr<ScsiTransport> DriveDiscovery::Open(const DriveIdentity& drive) {
    return SgIoTransport::Open(drive.devicePath);
}

bool DriveDiscovery::HoldsMedium(const DriveIdentity& drive) {
    return DriveNodeHoldsMedium(drive.devicePath);
}

std::unique_ptr<MediumNode> DriveDiscovery::OpenMedium(const DriveIdentity& drive) {
    return OpenBlockNodeMedium(drive.devicePath);
}

// Replaces the former listener. The old monitor stops first, and an empty listener just ends the
// watching.
void DriveDiscovery::Watch(Listener listener) {
    StopMonitor();
    listener_ = std::move(listener);
    if (listener_)
        StartMonitor();
}

void DriveDiscovery::StartMonitor() {
    if (!udev_)
        return;
    // The "udev" source delivers events after the rules have run, so ID_CDROM is already set when
    // EventOf reads it.
    monitor_.reset(udev_monitor_new_from_netlink(udev_.get(), "udev"));
    if (!monitor_)
        return;
    // The filter has to be in place before receiving is enabled, or other devices' events could
    // still queue up.
    udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "block", "disk");
    if (udev_monitor_enable_receiving(monitor_.get()) < 0) {
        monitor_.reset();
        return;
    }
    watch_ =
        loop_.WatchReadable(udev_monitor_get_fd(monitor_.get()), [this] { OnMonitorReadable(); });
}

// Can be called at any time, also with nothing running. The watch goes before the monitor, because
// the monitor owns the descriptor the loop is watching.
void DriveDiscovery::StopMonitor() {
    if (watch_ != 0)
        loop_.Unwatch(watch_);
    watch_ = 0;
    monitor_.reset();
}

void DriveDiscovery::OnMonitorReadable() {
    if (!monitor_)
        return;
    // Nothing may be waiting in spite of the signal; the null device is then ignored.
    DevicePtr device(udev_monitor_receive_device(monitor_.get()));
    if (!device || !listener_)
        return;
    bool wanted = false;
    DriveEvent event = EventOf(udev_device_get_action(device.get()), device.get(), wanted);
    if (wanted)
        listener_(event);
}

}  // namespace platform::drive
