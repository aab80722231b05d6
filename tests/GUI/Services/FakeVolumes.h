#pragma once
// Volumes of the temporary-folder tests: folders below a scratch folder, free space set by
// the test.

#include <map>
#include <vector>

#include "Platform/Kit/Core/Volumes/Volumes.h"

namespace testsupport {

class FakeVolumes : public platform::kit::VolumeProvider {
  public:
    void Add(int16_t id, const QString& name, const QString& root, uint64_t freeBytes) {
        volumes_.push_back({id, name, root});
        free_[id] = freeBytes;
    }
    std::vector<platform::kit::Volume> mountedVolumes() const override { return volumes_; }
    uint64_t freeBytes(int16_t id) const override {
        const auto it = free_.find(id);
        return it == free_.end() ? 0 : it->second;
    }
    uint64_t totalBytes(int16_t id) const override { return freeBytes(id) * 2; }

  private:
    std::vector<platform::kit::Volume> volumes_;
    std::map<int16_t, uint64_t> free_;
};

}  // namespace testsupport
