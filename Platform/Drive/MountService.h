#pragma once
// Unmounting, mounting and ejecting the medium of a drive through the desktop's disk service
// (udisksctl) or the classic tools (umount, mount, eject).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Drive/MountTable.h"

namespace platform::drive {

// How a request ended. NoAnswer: it failed, and a tool it tried ran out of its time (a dead disk
// service, a stuck drive), which the user is told apart from a plain refusal.
enum class MountAnswer : uint8_t { Done, Failed, NoAnswer };

class MountService {
  public:
    virtual ~MountService() = default;
    // Done when nothing of `devicePath` is mounted afterwards ("nothing mounted" is success).
    virtual MountAnswer Unmount(const std::string& devicePath) = 0;
    virtual MountAnswer Mount(const std::string& devicePath) = 0;
    virtual MountAnswer Eject(const std::string& devicePath) = 0;
    // Whether anything of `devicePath` is mounted, asked without running a tool; false when the
    // service cannot tell.
    virtual bool IsMounted(const std::string& /*devicePath*/) { return false; }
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
    MountAnswer Unmount(const std::string& devicePath) override;
    MountAnswer Mount(const std::string& devicePath) override;
    MountAnswer Eject(const std::string& devicePath) override;
    bool IsMounted(const std::string& devicePath) override;

  private:
    MountPointsQuery mountPointsOf_;
};

}  // namespace platform::drive
