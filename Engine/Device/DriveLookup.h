#pragma once
// What track producers need to know of a drive beyond its commands.

#include <cstdint>
#include <memory>
#include <string>

#include "Engine/Device/DeviceTypes.h"
#include "Platform/Drive/MediumNode.h"

namespace engine::device {

// The drive that takes commands and whose device node is `path` (links followed); 0 for none.
deviceRef RefOfDevicePath(const std::string& path);

// The drive whose device node is `path`, whether it takes commands or not; 0 for none.
deviceRef RefOfAnyDevicePath(const std::string& path);

// The medium of the drive that takes no commands and whose device node is `path`, as the
// system's block driver knows it; null for any other path.
std::unique_ptr<platform::drive::MediumNode> OpenPlainReaderMedium(const std::string& path);

// The largest single transfer the drive takes, in bytes; 0 when no such drive takes commands.
uint32_t MaxTransferBytes(deviceRef ref);
// The same as a bound on each command: UINT32_MAX (none) when the drive does not say.
uint32_t TransferLimit(deviceRef ref);

}  // namespace engine::device
