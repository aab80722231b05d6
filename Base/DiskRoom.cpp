/*
 * Reads a size limit from an environment variable and applies it to paths beneath one folder;
 * whatever does not parse means no limit.
 */
#include "Base/DiskRoom.h"

#include <cstdlib>
#include <string_view>

namespace platform {

uint64_t RoomForFileFrom(const char* setting, const std::string& path) {
    if (setting == nullptr)
        return kUnlimitedRoom;
    const std::string_view text(setting);
    const size_t colon = text.find(':');
    // An empty number has to be caught here, since strtoull would read it as 0 without complaint.
    if (colon == 0 || colon == std::string_view::npos)
        return kUnlimitedRoom;
    const std::string number(text.substr(0, colon));
    char* end = nullptr;
    const unsigned long long bytes = std::strtoull(number.c_str(), &end, 10);
    if (*end != '\0')
        return kUnlimitedRoom;
    std::string folder(text.substr(colon + 1));
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return kUnlimitedRoom;
    // The added slash keeps a limit on /tmp/a from covering /tmp/ab. The root is tested apart
    // because it would otherwise become "//".
    const bool beneath = folder == "/" ? path.starts_with('/') : path.starts_with(folder + "/");
    return beneath ? bytes : kUnlimitedRoom;
}

uint64_t RoomForFile(const std::string& path) {
    return RoomForFileFrom(std::getenv(kTestDiskRoomVariable), path);
}

}  // namespace platform
