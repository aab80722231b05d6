#pragma once
// What the command and query functions need of the drive list's state.

#include <memory>

#include "Engine/Device/DriveRecord.h"
#include "Platform/Drive/MediumNode.h"
#include "Platform/Drive/MountService.h"

namespace engine::device {

// The drive's record, kept alive for as long as the caller holds it; null when not in the table.
DriveRecordPtr FindDrive(deviceRef ref);

// The mount tools in force (the system's when the layer is not running).
std::shared_ptr<platform::drive::MountService> Mounts();

double AppKitVersion();

// Whether the drive holds a medium, asked of its discovery (no command is sent).
bool HoldsMedium(const DriveRecord& record);

// The medium as the system's block driver knows it (for drives that take no commands); null
// when it cannot be asked.
std::unique_ptr<platform::drive::MediumNode> OpenMediumNode(const DriveRecord& record);

}  // namespace engine::device
