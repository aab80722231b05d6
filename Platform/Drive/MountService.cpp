#include "Platform/Drive/MountService.h"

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

// The desktop's disk service first (it may unmount what the user mounted), then the tool.
static std::vector<ArgumentVector> DiskCommands(const char* udisksVerb, const char* tool,
                                                const std::string& devicePath, bool haveUdisks) {
    std::vector<ArgumentVector> commands;
    if (haveUdisks)
        commands.push_back(
            {"udisksctl", udisksVerb, "--no-user-interaction", "--block-device", devicePath});
    commands.push_back({tool, "--", devicePath});
    return commands;
}

std::vector<ArgumentVector> UnmountCommands(const std::string& devicePath, bool haveUdisks) {
    return DiskCommands("unmount", "umount", devicePath, haveUdisks);
}

std::vector<ArgumentVector> MountCommands(const std::string& devicePath, bool haveUdisks) {
    return DiskCommands("mount", "mount", devicePath, haveUdisks);
}

std::vector<ArgumentVector> EjectCommands(const std::string& devicePath) {
    return {{"eject", "--", devicePath}};
}

SystemMountService::SystemMountService(MountPointsQuery mountPointsOf)
    : mountPointsOf_(std::move(mountPointsOf)) {}

bool SystemMountService::Unmount(const std::string& devicePath) {
    if (devicePath.empty() || mountPointsOf_(devicePath).empty())
        return true;
    RunFirstSucceeding(UnmountCommands(devicePath, HaveUdisks()));
    return mountPointsOf_(devicePath).empty();
}

bool SystemMountService::Mount(const std::string& devicePath) {
    if (devicePath.empty())
        return false;
    if (!mountPointsOf_(devicePath).empty())
        return true;
    return RunFirstSucceeding(MountCommands(devicePath, HaveUdisks()));
}

bool SystemMountService::Eject(const std::string& devicePath) {
    if (devicePath.empty())
        return false;
    return RunFirstSucceeding(EjectCommands(devicePath));
}

}  // namespace platform::drive
