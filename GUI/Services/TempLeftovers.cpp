#include "GUI/Services/TempLeftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string_view>

#include "Base/UniqueFd.h"
#include "Platform/Files/PrivateFolder.h"

namespace {

using platform::UniqueFd;

// A folder set aside is named after the folder it was, then this mark and a random number.
constexpr char kSetAsideMark[] = ".left-";
constexpr int kNameTries = 100;

TempLeftovers::Pause& PauseForTesting() {
    static TempLeftovers::Pause pause;
    return pause;
}

std::mutex& PauseMutex() {
    static std::mutex mutex;
    return mutex;
}

UniqueFd OpenFolder(int parent, const std::string& name, int extra = O_NOFOLLOW) {
    return UniqueFd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | extra));
}

bool OwnedByMe(int fd, struct stat& info) {
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// The folder's lock, taken exclusively; not open when there is none. False when a running
// program holds it.
bool LockUnlessHeld(int folder, UniqueFd& lock) {
    lock = UniqueFd(::openat(folder, kTempFolderLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return !lock.IsOpen() || ::flock(lock.Get(), LOCK_EX | LOCK_NB) == 0;
}

// Deletes the folder `name` in `parent` unless a running program holds its lock; the lock is
// held meanwhile, so that no program starts using the folder.
void RemoveUnlessLockedIn(int parent, const std::string& name, const std::stop_token& stop) {
    const UniqueFd folder = OpenFolder(parent, name);
    UniqueFd lock;
    if (folder.IsOpen() && !LockUnlessHeld(folder.Get(), lock))
        return;
    platform::files::RemovePrivateFolderIn(parent, name, stop);
}

bool SameItem(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Renames `from` to `to` in `parent` unless `to` exists.
bool RenameNew(int parent, const std::string& from, const std::string& to) {
    if (::renameat2(parent, from.c_str(), parent, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    // A file system that cannot refuse to replace.
    struct stat existing {};
    if (::fstatat(parent, to.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT && ::renameat(parent, from.c_str(), parent, to.c_str()) == 0;
}

// Sets the folder `name` in `parent` aside unless it is not ours or a running program holds
// its lock.
void SetAside(int parent, const std::string& name) {
    const UniqueFd folder = OpenFolder(parent, name);
    struct stat info {};
    UniqueFd lock;
    if (!folder.IsOpen() || !OwnedByMe(folder.Get(), info) || !LockUnlessHeld(folder.Get(), lock))
        return;
    std::random_device random;
    for (int tries = 0; tries < kNameTries; ++tries) {
        const std::string aside = name + kSetAsideMark + std::to_string(random());
        if (!RenameNew(parent, name, aside)) {
            if (errno == EEXIST)
                continue;
            return;
        }
        // Another item put in its place meanwhile goes back.
        struct stat moved {};
        if (::fstatat(parent, aside.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameItem(moved, info))
            RenameNew(parent, aside, name);
        return;
    }
}

// The names in `parent` of folders set aside from `name`.
std::vector<std::string> SetAsideFrom(int parent, const std::string& name) {
    std::vector<std::string> found;
    const int copy = ::fcntl(parent, F_DUPFD_CLOEXEC, 0);
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (dir == nullptr) {
        if (copy >= 0)
            ::close(copy);
        return found;
    }
    const std::string prefix = name + kSetAsideMark;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::string_view(entry->d_name).starts_with(prefix))
            found.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return found;
}

struct Place {
    UniqueFd parent;
    std::string name;
};

Place PlaceOf(const std::string& path) {
    const std::filesystem::path folder(path);
    return {OpenFolder(AT_FDCWD, folder.parent_path().string(), 0), folder.filename().string()};
}

}  // namespace

void removeTempFolderUnlessLocked(const std::string& path) {
    const Place place = PlaceOf(path);
    if (place.parent.IsOpen())
        RemoveUnlessLockedIn(place.parent.Get(), place.name, {});
}

TempLeftovers::TempLeftovers(std::vector<std::string> folders)
    : folders_(std::move(folders)), worker_([this](const std::stop_token& stop) { Run(stop); }) {}

TempLeftovers::~TempLeftovers() = default;

void TempLeftovers::setPauseForTesting(Pause pause) {
    std::lock_guard lock(PauseMutex());
    PauseForTesting() = std::move(pause);
}

void TempLeftovers::Run(const std::stop_token& stop) {
    std::vector<Place> places;
    for (const std::string& folder : folders_) {
        Place place = PlaceOf(folder);
        if (place.parent.IsOpen() && !place.name.empty()) {
            SetAside(place.parent.Get(), place.name);
            places.push_back(std::move(place));
        }
    }
    Reach(Stage::kSetAside);
    Pause pause;
    {
        std::lock_guard lock(PauseMutex());
        pause = PauseForTesting();
    }
    if (pause)
        pause(stop);
    for (const Place& place : places) {
        for (const std::string& aside : SetAsideFrom(place.parent.Get(), place.name)) {
            if (stop.stop_requested())
                break;
            RemoveUnlessLockedIn(place.parent.Get(), aside, stop);
        }
    }
    Reach(Stage::kRemoved);
}

void TempLeftovers::Reach(Stage stage) {
    {
        std::lock_guard lock(mutex_);
        stage_ = stage;
    }
    reached_.notify_all();
}

void TempLeftovers::WaitFor(Stage stage) {
    std::unique_lock lock(mutex_);
    reached_.wait(lock, [&] { return stage_ >= stage; });
}

void TempLeftovers::waitSetAside() {
    WaitFor(Stage::kSetAside);
}

void TempLeftovers::waitRemoved() {
    WaitFor(Stage::kRemoved);
}
