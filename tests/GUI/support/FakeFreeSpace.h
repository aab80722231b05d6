#pragma once
// Free space as a test sets it: while it lives, VYRUtils::freeBytesAtPath answers the figure
// of the nearest folder set here that holds the path (the path itself included), else the
// default figure. Safe to ask from workers.

#include <QString>

#include <cstdint>
#include <map>
#include <mutex>

#include "GUI/Services/VYRUtils.h"

namespace testsupport {

class FakeFreeSpace {
  public:
    explicit FakeFreeSpace(uint64_t defaultBytes = 0) : default_(defaultBytes) {
        previous_ = VYRUtils::setFreeSpaceProvider(
            [this](const QString& path) { return answer(path); });
    }
    ~FakeFreeSpace() { VYRUtils::setFreeSpaceProvider(std::move(previous_)); }
    FakeFreeSpace(const FakeFreeSpace&) = delete;
    FakeFreeSpace& operator=(const FakeFreeSpace&) = delete;

    void set(const QString& folder, uint64_t bytes) {
        const std::lock_guard lock(mutex_);
        folders_[folder.endsWith(u'/') && folder.size() > 1 ? folder.chopped(1) : folder] = bytes;
    }
    void setDefault(uint64_t bytes) {
        const std::lock_guard lock(mutex_);
        default_ = bytes;
    }
    int questions() const {
        const std::lock_guard lock(mutex_);
        return questions_;
    }

  private:
    uint64_t answer(const QString& path) {
        const std::lock_guard lock(mutex_);
        ++questions_;
        const std::pair<const QString, uint64_t>* best = nullptr;
        for (const auto& entry : folders_) {
            const QString& folder = entry.first;
            const bool holds = path == folder || path.startsWith(folder == u"/" ? folder : folder + u'/');
            if (holds && (best == nullptr || folder.size() > best->first.size()))
                best = &entry;
        }
        return best != nullptr ? best->second : default_;
    }

    VYRUtils::FreeSpaceProvider previous_;
    mutable std::mutex mutex_;
    std::map<QString, uint64_t> folders_;
    uint64_t default_;
    int questions_ = 0;
};

}  // namespace testsupport
