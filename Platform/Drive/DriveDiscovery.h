#pragma once
// The system's optical drives through libudev: enumeration of block disks with ID_CDROM=1 and
// a monitor for drives appearing and disappearing and for media changes, delivered on the main
// loop. Without udev (a container, a chroot) there are no drives and nothing fails.

#include <memory>

#include "Platform/Drive/DriveSource.h"
#include "Platform/MainLoop/MainLoop.h"

struct udev;
struct udev_device;
struct udev_monitor;

namespace platform::drive {

class DriveDiscovery final : public DriveSource {
  public:
    explicit DriveDiscovery(mainloop::MainLoop& loop);
    // Over `context`, which it takes over; null stands for a system without udev.
    DriveDiscovery(mainloop::MainLoop& loop, udev* context);
    ~DriveDiscovery() override;
    DriveDiscovery(const DriveDiscovery&) = delete;
    DriveDiscovery& operator=(const DriveDiscovery&) = delete;

    std::vector<DriveIdentity> Enumerate() override;
    std::unique_ptr<ScsiTransport> Open(const DriveIdentity& drive) override;
    bool HoldsMedium(const DriveIdentity& drive) override;
    std::unique_ptr<MediumNode> OpenMedium(const DriveIdentity& drive) override;
    // Call on the loop's thread.
    void Watch(Listener listener) override;

  private:
    struct UdevDeleter {
        void operator()(udev* u) const;
        void operator()(udev_monitor* m) const;
    };

    void StartMonitor();
    void StopMonitor();
    void OnMonitorReadable();

    mainloop::MainLoop& loop_;
    std::unique_ptr<udev, UdevDeleter> udev_;
    std::unique_ptr<udev_monitor, UdevDeleter> monitor_;
    mainloop::MainLoop::WatchId watch_ = 0;
    Listener listener_;
};

// What udev tells of one block device, as an identity; the parents decide the interconnect.
DriveIdentity IdentityOfUdevDevice(udev_device* device);

}  // namespace platform::drive
