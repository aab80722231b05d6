/*
 * Answers small questions for the windows: the free space of a volume, where the user's folders
 * are, sizes and disc times in other forms, and whether the label program started. Free space is
 * asked of an installed provider first and of the file system only when there is none. That
 * provider is the one piece of shared state here, and a mutex guards each access to it.
 */
#include "GUI/Services/VYRUtils.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Tasks/Task.h"

#include <cerrno>
#include <mutex>
#include <utility>

namespace {

// stat follows links, so a link that leads to a folder passes too.
bool IsFolder(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::stat(platform::kit::nativePath(path).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode);
}

QString WithSlash(const QString& path) {
    return path.endsWith(u'/') ? path : path + u'/';
}

// Built on first use, so a call made while other static objects are still being constructed finds
// it ready.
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
    int result = ::statvfs(platform::kit::nativePath(path).constData(), &info);
    // Only a missing path is retried. For a new "/data/out/disc.iso" the volume of "/data/out"
    // answers; when that folder is missing too, the result is 0.
    if (result != 0 && errno == ENOENT) {
        const QString parent = QFileInfo(path).path();
        result = ::statvfs(platform::kit::nativePath(parent).constData(), &info);
    }
    // f_bavail leaves out blocks reserved for the superuser and counts in units of f_frsize;
    // widening it first keeps the product in 64 bits.
    return result == 0 ? static_cast<uint64_t>(info.f_bavail) * info.f_frsize : 0;
}

}  // namespace

uint64_t VYRUtils::freeBytesAtPath(const QString& path) {
    if (path.isEmpty())
        return 0;
    FreeSpaceProvider provider;
    {
        // The provider is copied under the lock and called after its release, so it may itself
        // call setFreeSpaceProvider without a deadlock.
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

QString VYRUtils::getUserMusicDirectoryPath() {
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // Unlike the Documents lookup, this adds no slash and does not fall back to the home folder.
    return QDir::isAbsolutePath(music) && IsFolder(music) ? music : QString();
}

namespace {

// A whole unit and one decimal; the remainder `rest` (0 to 1023 of the smaller unit) rounds
// half up in hundreds, and from 950 on it makes the next whole unit.
QString WithOneDecimal(uint64_t whole, uint64_t rest, const char* unit) {
    // 949 gives (94 + 5) / 10 = 9, but 950 would give 10, which is no single digit, hence the
    // carry into the whole unit.
    const uint64_t digit = rest >= 950 ? 0 : ((rest / 10) + 5) / 10;
    return QStringLiteral("%1.%2 %3")
        .arg(rest >= 950 ? whole + 1 : whole)
        .arg(digit)
        .arg(QLatin1String(unit));
}

}  // namespace

QString VYRUtils::bytesToString(uint64_t bytes) {
    // 4,700,372,992 bytes make gib 4 and mib 4482; the rest, 4482 - 4096 = 386, rounds to 4, so
    // the text is "4.4 GB".
    const uint64_t gib = bytes >> 30, mib = bytes >> 20, kib = bytes >> 10;
    if (gib > 0)
        return WithOneDecimal(gib, mib - gib * 1024, "GB");
    if (mib > 0)
        return WithOneDecimal(mib, kib - mib * 1024, "MB");
    if (kib > 0)
        return QStringLiteral("%1 KB").arg(kib);
    return QString::number(bytes) + gui::GuiString(gui::GuiKey("Byte(s)"));
}

uint32_t VYRUtils::MSFToSectorsSecondsFrames(int32_t minutes, int32_t seconds, int32_t frames) {
    // Summed in 64 bits so that large minutes cannot overflow a signed int. 2 minutes, 10 seconds
    // and 5 frames give 9000 + 750 + 5 = 9755.
    return static_cast<uint32_t>(int64_t{minutes} * 4500 + int64_t{seconds} * 75 + frames);
}

bool VYRUtils::LaunchApplicationByCreator(uint32_t /*creator*/) {
    // The only caller asks for the label program; the user names it in the settings.
    const QString program =
        platform::kit::UserDefaults::standard().stringForKey(gui::PYQLabelProgramKey).trimmed();
    if (program.isEmpty())
        return false;
    // Left running: the window goes on while the user works in it.
    platform::kit::Task::Options options;
    options.detached = true;
    return platform::kit::Task::run({program}, options).started;
}
