#include "GUI/Services/TempFolderMgr.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

#include "GUI/Services/VYRUtils.h"
#include "Platform/Files/PrivateFolder.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"

using platform::files::Created;
using platform::kit::Volume;

namespace {

const QString kUnselectedDrivesKey = QStringLiteral("Array of Unselected Drives");
// Room kept free beside every request.
constexpr uint64_t kSpareBytes = 524288;
constexpr int kNamedTries = 10000;
constexpr int kPlainTries = 100;

std::string Local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// A desired name must stay one item inside its sub-folder.
bool IsPlainName(const QString& name) {
    return name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

QString Canonical(const QString& path) {
    char* resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return {};
    const QString result = QFile::decodeName(resolved);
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
    removeAllTempFolders();
}

TempFolderMgr::TempFolderMgr(const QString& folderName)
    : TempFolderMgr(folderName, std::make_shared<platform::kit::MountedVolumes>(),
                    platform::kit::UserDefaults::standard()) {}

TempFolderMgr::~TempFolderMgr() {
    removeAllTempFolders();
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
    for (const Entry& entry : Table()) {
        const QString path = PathIn(entry.volume);
        if (!path.isEmpty())
            platform::files::RemovePrivateFolder(Local(path));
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
    // The root volume's folder lies in the user's documents, which may be a volume of its own.
    if (volume->rootPath == u"/")
        return VYRUtils::freeBytesAtPath(VYRUtils::getUserDocumentDirectoryPath());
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
    if (volume.rootPath.endsWith(u'/')) {
        if (volume.rootPath != u"/")
            return {};
        // Never relative to the working folder.
        const QString documents = VYRUtils::getUserDocumentDirectoryPath();
        return documents.isEmpty() ? QString() : documents + m_tempFolderName;
    }
    return volume.rootPath + u'/' + m_tempFolderName;
}

QString TempFolderMgr::generateTempFolderPath(int16_t vid) const {
    const std::optional<Volume> volume = Find(vid);
    return volume ? PathIn(*volume) : QString();
}

QString TempFolderMgr::getTempFolderPathByVID(int16_t vid) const {
    const QString path = generateTempFolderPath(vid);
    if (path.isEmpty() || !platform::files::OpenPrivateFolder(Local(path)).IsOpen())
        return {};
    return path;
}

uint32_t TempFolderMgr::Draw() {
    std::lock_guard lock(drawMutex_);
    return names_ ? names_() : static_cast<uint32_t>(generator_());
}

// Every item is created exclusively inside the opened folder, so an item that exists, or
// one planted while we look, is never reused.
QString TempFolderMgr::NewFileIn(const QString& folder, const QString& desiredName) {
    platform::UniqueFd dir = platform::files::OpenPrivateFolder(Local(folder));
    if (!dir.IsOpen())
        return {};
    const bool named = !desiredName.isEmpty();
    for (int tries = 0; tries < (named ? kNamedTries : kPlainTries); ++tries) {
        const QString name = QStringLiteral("pyqt%1").arg(Draw());
        const Created made = named ? platform::files::MakeFolderIn(dir.Get(), Local(name))
                                   : platform::files::MakeEmptyFileIn(dir.Get(), Local(name));
        if (made == Created::kTaken)
            continue;
        if (made == Created::kFailed)
            return {};
        if (!named)
            return folder + u'/' + name;
        platform::UniqueFd sub = platform::files::OpenPrivateFolder(Local(folder + u'/' + name));
        if (!sub.IsOpen() ||
            platform::files::MakeEmptyFileIn(sub.Get(), Local(desiredName)) != Created::kMade)
            return {};
        return folder + u'/' + name + u'/' + desiredName;
    }
    return {};
}

QString TempFolderMgr::getTempFilePathBySizeDesiredName(uint64_t bytes,
                                                        const QString& desiredName) {
    if (!desiredName.isEmpty() && !IsPlainName(desiredName))
        return {};
    // Saturates instead of wrapping round to a small need.
    const uint64_t need = bytes > UINT64_MAX - kSpareBytes ? UINT64_MAX : bytes + kSpareBytes;
    for (const Entry& entry : Table()) {
        if (!entry.selected || freeSpaceInBytes(entry.volume.id) < need)
            continue;
        const QString folder = getTempFolderPathByVID(entry.volume.id);
        if (folder.isEmpty())
            return {};
        const QString path = NewFileIn(folder, desiredName);
        if (!path.isEmpty())
            return path;
    }
    return {};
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
