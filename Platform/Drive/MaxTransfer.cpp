#include "Platform/Drive/MaxTransfer.h"

#include <charconv>
#include <fstream>
#include <iterator>

namespace platform::drive {

uint32_t ParseMaxHwSectorsKb(const std::string& text) {
    size_t end = text.find_last_not_of(" \t\n");
    if (end == std::string::npos)
        return 0;
    uint64_t kib = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + end + 1, kib);
    if (ec != std::errc() || ptr != text.data() + end + 1)
        return 0;
    if (kib == 0 || kib > UINT32_MAX / 1024)
        return 0;
    return static_cast<uint32_t>(kib * 1024);
}

uint32_t ReadMaxTransferBytes(const std::filesystem::path& sysfsRoot,
                              const std::string& devicePath) {
    const std::string name = std::filesystem::path(devicePath).filename().string();
    std::ifstream in(sysfsRoot / "block" / name / "queue" / "max_hw_sectors_kb");
    std::string text{std::istreambuf_iterator<char>(in), {}};
    uint32_t bytes = ParseMaxHwSectorsKb(text);
    return bytes != 0 ? bytes : kFallbackMaxTransferBytes;
}

}  // namespace platform::drive
