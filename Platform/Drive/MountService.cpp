#include "Platform/Drive/MountService.h"

#include "Platform/Drive/MountTable.h"
#include "Platform/Drive/ProgramRunner.h"

namespace platform::drive {
namespace {

bool RunFirstSucceeding(const std::vector<ArgumentVector>& commands) {
    for (const ArgumentVector& argv : commands) {
        if (ProgramOnPath(argv[0]) && RunProgram(argv) == 0)
            return true;
    }
    return false;
}

bool HaveUdisks() {
    return ProgramOnPath("udisksctl");
}

}  // namespace

std::vector<ArgumentVector> UnmountCommands(const std::string& devicePath, bool haveUdisks) {
    std::vector<ArgumentVector> commands;
    if (haveUdisks)
        commands.push_back(
            {"udisksctl", "unmount", "--no-user-interaction", "--block-device", devicePath});
    commands.push_back({"umount", "--", devicePath});
    return commands;
}

std::vector<ArgumentVector> MountCommands(const std::string& devicePath, bool haveUdisks) {
    std::vector<ArgumentVector> commands;
    if (haveUdisks)
        commands.push_back(
            {"udisksctl", "mount", "--no-user-interaction", "--block-device", devicePath});
    commands.push_back({"mount", "--", devicePath});
    return commands;
}

std::vector<ArgumentVector> EjectCommands(const std::string& devicePath) {
    return {{"eject", "--", devicePath}};
}

bool SystemMountService::Unmount(const std::string& devicePath) {
    if (devicePath.empty() || CurrentMountPointsOf(devicePath).empty())
        return true;
    RunFirstSucceeding(UnmountCommands(devicePath, HaveUdisks()));
    return CurrentMountPointsOf(devicePath).empty();
}

bool SystemMountService::Mount(const std::string& devicePath) {
    if (devicePath.empty())
        return false;
    if (!CurrentMountPointsOf(devicePath).empty())
        return true;
    return RunFirstSucceeding(MountCommands(devicePath, HaveUdisks()));
}

bool SystemMountService::Eject(const std::string& devicePath) {
    if (devicePath.empty())
        return false;
    return RunFirstSucceeding(EjectCommands(devicePath));
}

}  // namespace platform::drive
