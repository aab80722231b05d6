#pragma once
// One drive of the table. Shared ownership: a command that found the record keeps it alive
// even when the drive is unplugged meanwhile.

#include <memory>
#include <mutex>

#include "Engine/Device/DeviceTypes.h"
#include "Platform/Drive/ScsiTransport.h"

namespace engine::device {

struct DriveRecord {
    platform::drive::DriveIdentity identity;
    DC_Device device{};
    bool scsiAttached = false;
    // Null for a pure reader (no command channel could be opened).
    std::unique_ptr<platform::drive::ScsiTransport> transport;

    // Held for each lock, release, command and query: commands on one drive never overlap.
    std::mutex commandLock;
    bool locked = false;  // guarded by commandLock
};

using DriveRecordPtr = std::shared_ptr<DriveRecord>;

}  // namespace engine::device
