#include "GUI/Services/TempFolderMgr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cstdlib>

#include "GUI/Services/VYRUtils.h"
#include "Platform/Files/PrivateFolder.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Files/NativePaths.h"

using platform::files::Created;
using platform::kit::Volume;

namespace {

const QString kUnselectedDrivesKey = QStringLiteral("Array of Unselected Drives");
// Room kept free beside every request.
constexpr uint64_t kSpareBytes = 524288;
constexpr int kNamedTries = 10000;
constexpr int kPlainTries = 100;

std::string Local(const QString& path) {
    return platform::kit::nativePath(path).toStdString();
}

// The free bytes a request of `bytes` needs; saturates instead of wrapping round to a small
// need.
uint64_t NeedFor(uint64_t bytes) {
    return bytes > UINT64_MAX - kSpareBytes ? UINT64_MAX : bytes + kSpareBytes;
}

// A desired name must stay one item inside its sub-folder.
bool IsPlainName(const QString& name) {
    return name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

// The user's cache folder for this program; temporary folders of the home volume lie in it.
QString CacheFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/quillmar");
}

// The nearest folder of `path` that exists: the cache may not have been made yet.
QString NearestExisting(QString path) {
    while (!QFileInfo::exists(path) && path != QFileInfo(path).path())
        path = QFileInfo(path).path();
    return path;
}

// The volume holding the root or the user's cache keeps its folder in the cache, never at
// the volume's top, where the user may not write.
bool IsHomeVolume(const Volume& volume) {
    return volume.rootPath == u"/" || CacheFolder().startsWith(volume.rootPath + u'/');
}

QString Canonical(const QString& path) {
    char* resolved = ::realpath(platform::kit::nativePath(path).constData(), nullptr);
    if (!resolved)
        return {};
    const QString result = platform::kit::pathText(resolved);
    std::free(resolved);
    return result;
}

}  // namespace

TempFolderMgr::TempFolderMgr(const QString& folderName,
                             std::shared_ptr<platform::kit::VolumeProvider> volumes,
                             platform::kit::UserDefaults& defaults, NameSource names)
    : m_tempFolderName(folderName),
      volumes_(std::move(volumes)),
      names_(std::move(names)),
      generator_(std::random_device{}()) {
    refresh();
    const std::optional<QStringList> unselected = defaults.stringArrayForKey(kUnselectedDrivesKey);
    if (unselected && !unselected->isEmpty())
        updateVolumesWithUnselectedArray(*unselected);
    std::vector<std::string> folders;
    for (const Entry& entry : Table()) {
        const QString path = PathIn(entry.volume);
        // Several volumes may keep their folder in the user's cache.
        if (!path.isEmpty() &&
            std::find(folders.begin(), folders.end(), Local(path)) == folders.end())
            folders.push_back(Local(path));
    }
    leftovers_ = std::make_unique<TempLeftovers>(std::move(folders));
}

TempFolderMgr::TempFolderMgr(const QString& folderName)
    : TempFolderMgr(folderName, std::make_shared<platform::kit::MountedVolumes>(),
                    platform::kit::UserDefaults::standard()) {}

TempFolderMgr::~TempFolderMgr() {
    // What is left of killed runs stays set aside for the next start.
    leftovers_.reset();
    removeAllTempFolders();
}

bool TempFolderMgr::HoldFolder(const QString& path, int folder) const {
    std::lock_guard lock(lockMutex_);
    if (locks_.count(path) != 0)
        return true;
    platform::UniqueFd held(
        ::openat(folder, kTempFolderLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    // Fails only while another program deletes the folder.
    if (!held.IsOpen() || ::flock(held.Get(), LOCK_SH | LOCK_NB) != 0)
        return false;
    locks_.emplace(path, std::move(held));
    return true;
}

void TempFolderMgr::refresh() {
    std::vector<Entry> table;
    for (const Volume& volume : volumes_->mountedVolumes()) {
        // Volumes without room (read-only media, full disks) never hold temporary files.
        if (volume.id != 0 && volumes_->freeBytes(volume.id) != 0)
            table.push_back({volume, true});
    }
    std::lock_guard lock(mutex_);
    m_volumeDict = std::move(table);
}

void TempFolderMgr::updateVolumesWithUnselectedArray(const QStringList& names) {
    std::lock_guard lock(mutex_);
    size_t matches = 0;
    for (Entry& entry : m_volumeDict) {
        for (const QString& name : names) {
            if (name == entry.volume.name) {
                entry.selected = false;
                ++matches;
            }
        }
    }
    // At least one volume stays selected.
    if (!m_volumeDict.empty() && matches == m_volumeDict.size())
        m_volumeDict.front().selected = true;
}

void TempFolderMgr::removeAllTempFolders() {
    if (leftovers_ != nullptr)
        leftovers_->waitSetAside();
    {
        // Our own locks are let go first.
        std::lock_guard lock(lockMutex_);
        locks_.clear();
    }
    for (const Entry& entry : Table()) {
        const QString path = PathIn(entry.volume);
        if (!path.isEmpty())
            removeTempFolderUnlessLocked(Local(path));
    }
}

std::vector<TempFolderMgr::Entry> TempFolderMgr::Table() const {
    std::lock_guard lock(mutex_);
    return m_volumeDict;
}

std::optional<Volume> TempFolderMgr::Find(int16_t vid) const {
    if (vid == 0)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    for (const Entry& entry : m_volumeDict) {
        if (entry.volume.id == vid)
            return entry.volume;
    }
    return std::nullopt;
}

uint64_t TempFolderMgr::freeSpaceInBytes(int16_t vid) const {
    const std::optional<Volume> volume = Find(vid);
    if (!volume)
        return 0;
    // The home volume's folder lies in the user's cache, which may be a volume of its own.
    if (IsHomeVolume(*volume))
        return VYRUtils::freeBytesAtPath(NearestExisting(CacheFolder()));
    return volumes_->freeBytes(vid);
}

uint64_t TempFolderMgr::totalSpaceInBytes(int16_t vid) const {
    return Find(vid) ? volumes_->totalBytes(vid) : 0;
}

QString TempFolderMgr::volumeName(int16_t vid) const {
    const std::optional<Volume> volume = Find(vid);
    return volume ? volume->name : QString();
}

std::vector<int16_t> TempFolderMgr::availableVolumes() const {
    std::vector<int16_t> ids;
    for (const Entry& entry : Table())
        ids.push_back(entry.volume.id);
    return ids;
}

QStringList TempFolderMgr::unselectedVolumesByName() const {
    QStringList names;
    for (const Entry& entry : Table()) {
        if (!entry.selected)
            names.append(entry.volume.name);
    }
    return names;
}

void TempFolderMgr::markVolumeWithVIDSelect(int16_t vid, bool select) {
    std::lock_guard lock(mutex_);
    for (Entry& entry : m_volumeDict) {
        if (entry.volume.id == vid)
            entry.selected = select;
    }
}

void TempFolderMgr::markAllVolumes(bool select) {
    std::lock_guard lock(mutex_);
    for (Entry& entry : m_volumeDict)
        entry.selected = select;
}

bool TempFolderMgr::isVolumeSelected(int16_t vid) const {
    std::lock_guard lock(mutex_);
    for (const Entry& entry : m_volumeDict) {
        if (entry.volume.id == vid)
            return entry.selected;
    }
    return false;
}

QString TempFolderMgr::PathIn(const Volume& volume) const {
    if (volume.rootPath.isEmpty() || !volume.rootPath.startsWith(u'/'))
        return {};
    if (volume.rootPath.endsWith(u'/') && volume.rootPath != u"/")
        return {};
    if (IsHomeVolume(volume)) {
        // Never relative to the working folder.
        const QString cache = CacheFolder();
        return cache.startsWith(u'/') ? cache + u'/' + m_tempFolderName : QString();
    }
    return volume.rootPath + u'/' + m_tempFolderName;
}

QString TempFolderMgr::generateTempFolderPath(int16_t vid) const {
    const std::optional<Volume> volume = Find(vid);
    return volume ? PathIn(*volume) : QString();
}

QString TempFolderMgr::getTempFolderPathByVID(int16_t vid) const {
    const QString path = generateTempFolderPath(vid);
    if (path.isEmpty())
        return {};
    // A folder made before the killed runs' are set aside would be taken for one of them.
    leftovers_->waitSetAside();
    const QString cache = CacheFolder();
    if (path.startsWith(cache + u'/')) {
        // The cache's own folder is made first (the user's cache itself may be missing).
        QDir().mkpath(QFileInfo(cache).path());
        if (!platform::files::OpenPrivateFolder(Local(cache)).IsOpen())
            return {};
    }
    const platform::UniqueFd folder = platform::files::OpenPrivateFolder(Local(path));
    if (!folder.IsOpen() || !HoldFolder(path, folder.Get()))
        return {};
    return path;
}

uint32_t TempFolderMgr::Draw() {
    std::lock_guard lock(drawMutex_);
    return names_ ? names_() : static_cast<uint32_t>(generator_());
}

// Every item is created exclusively inside the opened folder, so that an item that exists, or
// one planted while we look, is never reused.
QString TempFolderMgr::NewItemIn(const QString& folder, Item item, const QString& desiredName) {
    platform::UniqueFd dir = platform::files::OpenPrivateFolder(Local(folder));
    if (!dir.IsOpen())
        return {};
    for (int tries = 0; tries < (item == Item::kFile ? kPlainTries : kNamedTries); ++tries) {
        const QString name = QStringLiteral("pyqt%1").arg(Draw());
        const Created made = item == Item::kFile
                                 ? platform::files::MakeEmptyFileIn(dir.Get(), Local(name))
                                 : platform::files::MakeFolderIn(dir.Get(), Local(name));
        if (made == Created::kTaken)
            continue;
        if (made == Created::kFailed)
            return {};
        if (item != Item::kNamedFile)
            return folder + u'/' + name;
        platform::UniqueFd sub = platform::files::OpenPrivateFolder(Local(folder + u'/' + name));
        if (!sub.IsOpen() ||
            platform::files::MakeEmptyFileIn(sub.Get(), Local(desiredName)) != Created::kMade)
            return {};
        return folder + u'/' + name + u'/' + desiredName;
    }
    return {};
}

bool TempFolderMgr::HasRoom(const Entry& entry, uint64_t need) const {
    return entry.selected && freeSpaceInBytes(entry.volume.id) >= need;
}

QString TempFolderMgr::NewItemOnVolumeWithRoom(uint64_t bytes, Item item,
                                               const QString& desiredName) {
    for (const Entry& entry : Table()) {
        if (!HasRoom(entry, NeedFor(bytes)))
            continue;
        const QString folder = getTempFolderPathByVID(entry.volume.id);
        if (folder.isEmpty())
            return {};
        const QString path = NewItemIn(folder, item, desiredName);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

QString TempFolderMgr::getTempFilePathBySizeDesiredName(uint64_t bytes,
                                                        const QString& desiredName) {
    if (desiredName.isEmpty())
        return NewItemOnVolumeWithRoom(bytes, Item::kFile, {});
    return IsPlainName(desiredName) ? NewItemOnVolumeWithRoom(bytes, Item::kNamedFile, desiredName)
                                    : QString();
}

QString TempFolderMgr::getTempFolderPathBySize(uint64_t bytes) {
    return NewItemOnVolumeWithRoom(bytes, Item::kFolder, {});
}

bool TempFolderMgr::hasRoomFor(uint64_t bytes) const {
    const std::vector<Entry> table = Table();
    return std::any_of(table.begin(), table.end(),
                       [&](const Entry& entry) { return HasRoom(entry, NeedFor(bytes)); });
}

bool TempFolderMgr::isInsideTempFolder(const QString& path) const {
    const QString resolved = Canonical(path);
    if (resolved.isEmpty())
        return false;
    for (const Entry& entry : Table()) {
        const QString folder = Canonical(PathIn(entry.volume));
        if (!folder.isEmpty() && resolved.startsWith(folder + u'/'))
            return true;
    }
    return false;
}

void TempFolderMgr::removeTempFile(const QString& path) const {
    if (isInsideTempFolder(path))
        QFile::remove(path);
    // Also when the file was never made: its folder may have been.
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).fileName().startsWith(QStringLiteral("pyqt")) &&
        isInsideTempFolder(folder))
        QDir().rmdir(folder);
}
