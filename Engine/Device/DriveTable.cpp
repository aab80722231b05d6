#include "Engine/Device/DriveTable.h"

namespace engine::device {
namespace {
constexpr uint64_t kLastIssuable = 0xFFFFFFFDu;  // above: the two pseudo devices
}

deviceRef DeviceRefSequence::Next() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (next_ > kLastIssuable)
        return kNoDeviceRef;
    return static_cast<deviceRef>(next_++);
}

bool DriveTable::InsertIfNew(DriveRecordPtr record) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (const auto& [ref, present] : drives_) {
        if (present->identity.id == record->identity.id)
            return false;
    }
    const deviceRef ref = record->device.ref;
    drives_.emplace(ref, std::move(record));
    return true;
}

std::vector<DriveRecordPtr> DriveTable::RemoveById(const std::string& id) {
    std::vector<DriveRecordPtr> removed;
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto it = drives_.begin(); it != drives_.end();) {
        if (it->second->identity.id == id) {
            removed.push_back(std::move(it->second));
            it = drives_.erase(it);
        } else {
            ++it;
        }
    }
    return removed;
}

std::vector<DriveRecordPtr> DriveTable::RemoveAll() {
    std::vector<DriveRecordPtr> removed;
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto& [ref, record] : drives_)
        removed.push_back(std::move(record));
    drives_.clear();
    return removed;
}

DriveRecordPtr DriveTable::Find(deviceRef ref) const {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = drives_.find(ref);
    return it == drives_.end() ? nullptr : it->second;
}

template <typename Predicate>
deviceRef DriveTable::RefWhere(Predicate matches) const {
    std::lock_guard<std::mutex> guard(mutex_);
    for (const auto& [ref, record] : drives_) {
        if (matches(*record))
            return ref;
    }
    return kNoDeviceRef;
}

deviceRef DriveTable::RefOfId(const std::string& id) const {
    return RefWhere([&id](const DriveRecord& r) { return r.identity.id == id; });
}

deviceRef DriveTable::RefOfDevicePath(const std::string& path) const {
    return RefWhere([&path](const DriveRecord& r) { return r.identity.devicePath == path; });
}

std::vector<DC_Device> DriveTable::Descriptors() const {
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<DC_Device> descriptors;
    descriptors.reserve(drives_.size());
    for (const auto& [ref, record] : drives_)
        descriptors.push_back(record->device);
    return descriptors;
}

}  // namespace engine::device
