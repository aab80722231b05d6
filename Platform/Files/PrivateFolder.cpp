#include "Platform/Files/PrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Base/Diagnostics.h"

namespace platform::files {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

long RemoveAll(int folder, const std::stop_token& stop);

UniqueFd OpenFolderAt(int parent, const char* name) {
    int fd;
    do {
        fd = ::openat(parent, name, kFolderFlags);
    } while (fd < 0 && errno == EINTR);
    return UniqueFd(fd);
}

bool OwnedByMe(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// Removes what `folder` holds, each item as it is read, until `stop` is asked; unlinkat never
// follows a link, only a real folder is opened and emptied. How many items went; -1 once
// stopped.
long RemoveContents(int folder, const std::stop_token& stop) {
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return 0;
    }
    long removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (stop.stop_requested()) {
            removed = -1;
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (::unlinkat(folder, name, 0) == 0) {
            ++removed;
            continue;
        }
        UniqueFd child = OpenFolderAt(folder, name);
        if (!child.IsOpen())
            continue;
        if (RemoveAll(child.Get(), stop) < 0) {
            removed = -1;
            break;
        }
        if (::unlinkat(folder, name, AT_REMOVEDIR) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

// Empties `folder`: a directory read while items go may pass some by, so it is read again
// while that removes anything. -1 once stopped.
long RemoveAll(int folder, const std::stop_token& stop) {
    long total = 0;
    for (long removed; (removed = RemoveContents(folder, stop)) != 0; total += removed) {
        if (removed < 0)
            return -1;
    }
    return total;
}

}  // namespace

UniqueFd OpenPrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        engine::DiagLine("temporary folder %s cannot be made (errno %d)", path.c_str(), errno);
        return {};
    }
    UniqueFd folder = OpenFolderAt(AT_FDCWD, path.c_str());
    if (!folder.IsOpen()) {
        engine::DiagLine("temporary folder %s refused: a link or not a folder", path.c_str());
        return {};
    }
    if (!OwnedByMe(folder.Get())) {
        engine::DiagLine("temporary folder %s refused: owned by another user", path.c_str());
        return {};
    }
    return folder;
}

Created MakeFolderIn(int folder, const std::string& name) {
    if (::mkdirat(folder, name.c_str(), 0700) == 0)
        return Created::kMade;
    return errno == EEXIST ? Created::kTaken : Created::kFailed;
}

Created MakeEmptyFileIn(int folder, const std::string& name) {
    int fd;
    do {
        fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == EEXIST ? Created::kTaken : Created::kFailed;
    return ::close(fd) == 0 ? Created::kMade : Created::kFailed;
}

void RemovePrivateFolder(const std::string& path) {
    RemovePrivateFolderIn(AT_FDCWD, path, {});
}

bool RemovePrivateFolderIn(int parent, const std::string& name, const std::stop_token& stop) {
    UniqueFd folder = OpenFolderAt(parent, name.c_str());
    if (!folder.IsOpen() || !OwnedByMe(folder.Get()))
        return false;
    if (RemoveAll(folder.Get(), stop) < 0)
        return false;
    return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace platform::files
