#pragma once
// The mounted volumes that may hold the windows' temporary files, and their space. Volume
// numbers stay the same for the provider's life; a volume unmounted later offers no space.

#include <sys/statvfs.h>

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::kit {

struct Volume {
    int16_t id = 0;
    QString name;
    QString rootPath;  // "/" for the volume mounted at the file-system root
};

class VolumeProvider {
  public:
    virtual ~VolumeProvider() = default;
    virtual std::vector<Volume> mountedVolumes() const = 0;
    // 0 for an unknown number or when the volume cannot be asked.
    virtual uint64_t freeBytes(int16_t id) const = 0;
    virtual uint64_t totalBytes(int16_t id) const = 0;
};

// The file-system root and the writable volumes mounted below it (removable media, shared
// volumes), as the system lists them when the provider is made.
class MountedVolumes : public VolumeProvider {
  public:
    MountedVolumes();
    std::vector<Volume> mountedVolumes() const override { return volumes_; }
    uint64_t freeBytes(int16_t id) const override;
    uint64_t totalBytes(int16_t id) const override;

  private:
    struct Mount {
        Volume volume;
        uint64_t device = 0;
    };
    const Mount* Find(int16_t id) const;
    std::optional<struct statvfs> Space(int16_t id) const;

    std::vector<Volume> volumes_;
    std::vector<Mount> mounts_;
};

}  // namespace platform::kit
