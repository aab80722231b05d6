#include "GUI/Services/VYRUtils.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <mutex>
#include <utility>

namespace {

bool IsFolder(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode);
}

QString WithSlash(const QString& path) {
    return path.endsWith(u'/') ? path : path + u'/';
}

std::mutex& FreeSpaceMutex() {
    static std::mutex mutex;
    return mutex;
}

VYRUtils::FreeSpaceProvider& InstalledFreeSpace() {
    static VYRUtils::FreeSpaceProvider provider;
    return provider;
}

uint64_t VolumeFreeBytes(const QString& path) {
    struct statvfs info {};
    int result = ::statvfs(QFile::encodeName(path).constData(), &info);
    if (result != 0 && errno == ENOENT) {
        const QString parent = QFileInfo(path).path();
        result = ::statvfs(QFile::encodeName(parent).constData(), &info);
    }
    return result == 0 ? static_cast<uint64_t>(info.f_bavail) * info.f_frsize : 0;
}

}  // namespace

uint64_t VYRUtils::freeBytesAtPath(const QString& path) {
    if (path.isEmpty())
        return 0;
    FreeSpaceProvider provider;
    {
        const std::lock_guard lock(FreeSpaceMutex());
        provider = InstalledFreeSpace();
    }
    return provider ? provider(path) : VolumeFreeBytes(path);
}

VYRUtils::FreeSpaceProvider VYRUtils::setFreeSpaceProvider(FreeSpaceProvider provider) {
    const std::lock_guard lock(FreeSpaceMutex());
    return std::exchange(InstalledFreeSpace(), std::move(provider));
}

QString VYRUtils::getUserDocumentDirectoryPath() {
    // A relative answer would put files in whatever folder the process started in.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (QDir::isAbsolutePath(documents) && IsFolder(documents))
        return WithSlash(documents);
    const QString home = QDir::homePath();
    if (QDir::isAbsolutePath(home) && IsFolder(home))
        return WithSlash(home);
    return {};
}
