#pragma once
// The largest single transfer of a Linux block device, from sysfs.

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform::drive {

// Used when sysfs gives no usable answer: every drive and host takes 64 KiB.
inline constexpr uint32_t kFallbackMaxTransferBytes = 64 * 1024;

// Bytes from the text of max_hw_sectors_kb (a decimal KiB count); 0 when it is not one.
uint32_t ParseMaxHwSectorsKb(const std::string& text);

// <sysfsRoot>/block/<name of devicePath>/queue/max_hw_sectors_kb, or the fallback.
uint32_t ReadMaxTransferBytes(const std::filesystem::path& sysfsRoot,
                              const std::string& devicePath);

}  // namespace platform::drive
