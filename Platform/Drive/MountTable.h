#pragma once
// Which mounts use a block device, from /proc/self/mountinfo.

#include <string>
#include <vector>

namespace platform::drive {

// Mount points (octal escapes such as \040 decoded) whose mount source is `devicePath` or a
// link to it.
std::vector<std::string> MountPointsOf(const std::string& mountinfo, const std::string& devicePath);

// The same over this process's mount table.
std::vector<std::string> CurrentMountPointsOf(const std::string& devicePath);

}  // namespace platform::drive
