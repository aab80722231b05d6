// Feeds arbitrary text to the drive description parser.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Emulator/Registry/DescriptionFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<platform::emulator::DriveDescription> drives;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (platform::emulator::ParseDescription(text, &drives, &error)) {
        for (const auto& d : drives) {
            if (d.model.vendor.size() > 64 || d.medium.audioTracks.size() > 99)
                __builtin_trap();
        }
    }
    return 0;
}
