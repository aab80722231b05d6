#pragma once
// Unmounting, mounting and ejecting the medium of a drive through the desktop's disk service
// (udisksctl) or the classic tools (umount, mount, eject).

#include <functional>
#include <string>
#include <vector>

#include "Platform/Drive/MountTable.h"

namespace platform::drive {

class MountService {
  public:
    virtual ~MountService() = default;
    // True when nothing of `devicePath` is mounted afterwards ("nothing mounted" is success).
    virtual bool Unmount(const std::string& devicePath) = 0;
    virtual bool Mount(const std::string& devicePath) = 0;
    virtual bool Eject(const std::string& devicePath) = 0;
};

using ArgumentVector = std::vector<std::string>;

// The commands tried in order for each request; the first that succeeds ends the request.
std::vector<ArgumentVector> UnmountCommands(const std::string& devicePath, bool haveUdisks);
std::vector<ArgumentVector> MountCommands(const std::string& devicePath, bool haveUdisks);
std::vector<ArgumentVector> EjectCommands(const std::string& devicePath);

// Runs the commands above, each for a bounded time (ProgramRunner.h); answers from the mount
// table.
class SystemMountService final : public MountService {
  public:
    // The mount points of a device; this process's mount table unless a test gives another.
    using MountPointsQuery = std::function<std::vector<std::string>(const std::string&)>;

    explicit SystemMountService(MountPointsQuery mountPointsOf = CurrentMountPointsOf);
    bool Unmount(const std::string& devicePath) override;
    bool Mount(const std::string& devicePath) override;
    bool Eject(const std::string& devicePath) override;

  private:
    MountPointsQuery mountPointsOf_;
};

}  // namespace platform::drive
