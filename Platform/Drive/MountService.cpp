#include "Platform/Drive/MountService.h"

#include "Platform/Drive/ProgramRunner.h"

namespace platform::drive {
namespace {

MountAnswer RunFirstSucceeding(const std::vector<ArgumentVector>& commands) {
    bool anyTimedOut = false;
    for (const ArgumentVector& argv : commands) {
        if (!ProgramOnPath(argv[0]))
            continue;
        bool timedOut = false;
        if (RunProgram(argv, kProgramTimeoutMs, &timedOut) == 0)
            return MountAnswer::Done;
        anyTimedOut = anyTimedOut || timedOut;
    }
    return anyTimedOut ? MountAnswer::NoAnswer : MountAnswer::Failed;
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

MountAnswer SystemMountService::Unmount(const std::string& devicePath) {
    if (devicePath.empty() || mountPointsOf_(devicePath).empty())
        return MountAnswer::Done;
    const MountAnswer tools = RunFirstSucceeding(UnmountCommands(devicePath, HaveUdisks()));
    if (mountPointsOf_(devicePath).empty())
        return MountAnswer::Done;
    return tools == MountAnswer::NoAnswer ? MountAnswer::NoAnswer : MountAnswer::Failed;
}

MountAnswer SystemMountService::Mount(const std::string& devicePath) {
    if (devicePath.empty())
        return MountAnswer::Failed;
    if (!mountPointsOf_(devicePath).empty())
        return MountAnswer::Done;
    return RunFirstSucceeding(MountCommands(devicePath, HaveUdisks()));
}

MountAnswer SystemMountService::Eject(const std::string& devicePath) {
    if (devicePath.empty())
        return MountAnswer::Failed;
    return RunFirstSucceeding(EjectCommands(devicePath));
}

bool SystemMountService::IsMounted(const std::string& devicePath) {
    return !devicePath.empty() && !mountPointsOf_(devicePath).empty();
}

}  // namespace platform::drive
