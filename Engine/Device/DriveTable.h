#pragma once
// The drive table: deviceRef -> record, ascending. One lock guards every lookup and change.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Engine/Device/DriveRecord.h"

namespace engine::device {

// Issues deviceRef values: ascending, never reused in a run, never 0, 0xFFFFFFFE or 0xFFFFFFFF.
class DeviceRefSequence {
  public:
    explicit DeviceRefSequence(uint64_t first = 1) : next_(first == 0 ? 1 : first) {}
    // 0 when every value has been issued.
    deviceRef Next();

  private:
    std::mutex mutex_;
    uint64_t next_;
};

class DriveTable {
  public:
    // False (and nothing changed) when a drive with the same discovery id is in the table.
    bool InsertIfNew(DriveRecordPtr record);
    // The records of the drive with this discovery id, out of the table.
    std::vector<DriveRecordPtr> RemoveById(const std::string& id);
    std::vector<DriveRecordPtr> RemoveAll();
    DriveRecordPtr Find(deviceRef ref) const;
    // 0 when no drive has this id.
    deviceRef RefOfId(const std::string& id) const;
    // 0 when no drive has this device node.
    deviceRef RefOfDevicePath(const std::string& path) const;
    std::vector<DC_Device> Descriptors() const;

  private:
    template <typename Predicate>
    deviceRef RefWhere(Predicate matches) const;

    mutable std::mutex mutex_;
    std::map<deviceRef, DriveRecordPtr> drives_;
};

}  // namespace engine::device
