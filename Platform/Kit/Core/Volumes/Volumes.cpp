#include "Platform/Kit/Core/Volumes/Volumes.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QStorageInfo>

#include <algorithm>
#include <limits>

namespace platform::kit {
namespace {

std::optional<uint64_t> DeviceOf(const QString& path) {
    struct stat info {};
    if (::stat(path.toLocal8Bit().constData(), &info) != 0)
        return std::nullopt;
    return static_cast<uint64_t>(info.st_dev);
}

// A volume the user can put files on: a writable folder on a writable mount. The root's
// folder lives in the user's documents, so the root itself need not be writable.
bool Usable(const QStorageInfo& storage) {
    if (!storage.isValid() || !storage.isReady() || storage.isReadOnly())
        return false;
    if (storage.isRoot())
        return true;
    const QByteArray root = storage.rootPath().toLocal8Bit();
    struct stat info {};
    return ::stat(root.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(root.constData(), W_OK | X_OK) == 0;
}

}  // namespace

MountedVolumes::MountedVolumes() {
    QList<QStorageInfo> all = QStorageInfo::mountedVolumes();
    // The root first, so that its volume is tried first.
    std::stable_partition(all.begin(), all.end(), [](const QStorageInfo& s) { return s.isRoot(); });
    int16_t next = 1;
    for (const QStorageInfo& storage : all) {
        if (next == std::numeric_limits<int16_t>::max() || !Usable(storage))
            continue;
        const std::optional<uint64_t> device = DeviceOf(storage.rootPath());
        if (!device)
            continue;
        Volume volume{next++, storage.displayName(), storage.rootPath()};
        volumes_.push_back(volume);
        mounts_.push_back({volume, *device});
    }
}

const MountedVolumes::Mount* MountedVolumes::Find(int16_t id) const {
    for (const Mount& mount : mounts_) {
        // A folder whose device changed is no longer the mount that was listed.
        if (mount.volume.id == id)
            return DeviceOf(mount.volume.rootPath) == mount.device ? &mount : nullptr;
    }
    return nullptr;
}

std::optional<struct statvfs> MountedVolumes::Space(int16_t id) const {
    const Mount* mount = Find(id);
    struct statvfs info {};
    if (!mount || ::statvfs(mount->volume.rootPath.toLocal8Bit().constData(), &info) != 0)
        return std::nullopt;
    return info;
}

uint64_t MountedVolumes::freeBytes(int16_t id) const {
    const std::optional<struct statvfs> space = Space(id);
    return space ? static_cast<uint64_t>(space->f_bavail) * space->f_frsize : 0;
}

uint64_t MountedVolumes::totalBytes(int16_t id) const {
    const std::optional<struct statvfs> space = Space(id);
    return space ? static_cast<uint64_t>(space->f_blocks) * space->f_frsize : 0;
}

}  // namespace platform::kit
