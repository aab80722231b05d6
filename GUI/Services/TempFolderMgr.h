#pragma once
// The one source of temporary file paths for the windows: a temporary folder per volume,
// volumes the user may exclude, and a volume with room picked for each request. Made at
// launch, when what killed runs left in the folders is removed on a worker (TempLeftovers),
// and destroyed at quit, which deletes every temporary folder but those another running
// program holds. The home volume's folder lies in the user's cache folder. Paths may be asked
// for on any thread; the selection changes on the main thread.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "Base/UniqueFd.h"
#include "GUI/Services/TempLeftovers.h"
#include "Platform/Kit/Core/Volumes/Volumes.h"

namespace platform::kit {
class UserDefaults;
}

class TempFolderMgr {
  public:
    // The folder name the application's manager is made with.
    static constexpr char kApplicationFolderName[] = "VYRPYQ_TEMPDIR_1456AHG";
    // Draws the numbers of the "pyqt%u" names.
    using NameSource = std::function<uint32_t()>;

    TempFolderMgr(const QString& folderName, std::shared_ptr<platform::kit::VolumeProvider> volumes,
                  platform::kit::UserDefaults& defaults, NameSource names = {});
    // The application's manager: the mounted volumes and the user's defaults.
    explicit TempFolderMgr(const QString& folderName);
    ~TempFolderMgr();
    TempFolderMgr(const TempFolderMgr&) = delete;
    TempFolderMgr& operator=(const TempFolderMgr&) = delete;

    void refresh();
    void updateVolumesWithUnselectedArray(const QStringList& names);
    void removeAllTempFolders();
    // Test hook: waits until what killed runs left is removed.
    void waitUntilLeftoversRemoved() { leftovers_->waitRemoved(); }

    uint64_t freeSpaceInBytes(int16_t vid) const;
    uint64_t totalSpaceInBytes(int16_t vid) const;
    QString volumeName(int16_t vid) const;  // empty for an unknown volume
    std::vector<int16_t> availableVolumes() const;
    QStringList unselectedVolumesByName() const;
    void markVolumeWithVIDSelect(int16_t vid, bool select);
    void markAllVolumes(bool select);
    bool isVolumeSelected(int16_t vid) const;

    // Empty when the volume is unknown or has no usable root.
    QString generateTempFolderPath(int16_t vid) const;
    // The folder, made when missing; empty when it cannot be had or is not ours.
    QString getTempFolderPathByVID(int16_t vid) const;
    // A new empty file on a selected volume with `bytes` plus 512 KiB free: folder/pyqtN, or
    // folder/pyqtN/desiredName; empty when no volume qualifies or the name is not a plain
    // file name.
    QString getTempFilePathBySizeDesiredName(uint64_t bytes, const QString& desiredName = {});
    // A new empty folder folder/pyqtN on a selected volume with `bytes` plus 512 KiB free, for
    // files made later; empty when no volume qualifies.
    QString getTempFolderPathBySize(uint64_t bytes);
    // Whether a selected volume has `bytes` plus 512 KiB free now; nothing is made.
    bool hasRoomFor(uint64_t bytes) const;

    // Whether `path` lies below one of the temporary folders, links resolved.
    bool isInsideTempFolder(const QString& path) const;
    // Deletes `path` when it lies below one of the temporary folders, and the pyqtN folder that
    // held it once that is empty; anything else is left alone.
    void removeTempFile(const QString& path) const;

  private:
    struct Entry {
        platform::kit::Volume volume;
        bool selected = true;
    };
    // What a request makes: an empty file, an empty folder, or a folder holding an empty file
    // of the desired name.
    enum class Item { kFile, kFolder, kNamedFile };
    std::vector<Entry> Table() const;
    std::optional<platform::kit::Volume> Find(int16_t vid) const;
    QString PathIn(const platform::kit::Volume& volume) const;
    // Whether the entry is selected and its volume has `need` bytes free.
    bool HasRoom(const Entry& entry, uint64_t need) const;
    QString NewItemOnVolumeWithRoom(uint64_t bytes, Item item, const QString& desiredName);
    QString NewItemIn(const QString& folder, Item item, const QString& desiredName);
    uint32_t Draw();
    // Takes the shared lock of the opened `folder` at `path` once; false when it cannot.
    bool HoldFolder(const QString& path, int folder) const;

    const QString m_tempFolderName;
    const std::shared_ptr<platform::kit::VolumeProvider> volumes_;
    NameSource names_;
    std::mutex drawMutex_;
    std::mt19937 generator_;

    mutable std::mutex mutex_;
    std::vector<Entry> m_volumeDict;

    // The locks of the folders this program uses, by path.
    mutable std::mutex lockMutex_;
    mutable std::map<QString, platform::UniqueFd> locks_;

    std::unique_ptr<TempLeftovers> leftovers_;
};
