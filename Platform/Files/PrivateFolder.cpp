#include "Platform/Files/PrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "Base/Diagnostics.h"

namespace platform::files {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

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

// The names in a folder, read before anything in it is removed.
std::vector<std::string> Entries(int folder) {
    std::vector<std::string> names;
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

void RemoveContents(int folder) {
    for (const std::string& name : Entries(folder)) {
        // unlinkat never follows a link; only a real folder is opened and emptied.
        if (::unlinkat(folder, name.c_str(), 0) == 0)
            continue;
        UniqueFd child = OpenFolderAt(folder, name.c_str());
        if (!child.IsOpen())
            continue;
        RemoveContents(child.Get());
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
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
    UniqueFd folder = OpenFolderAt(AT_FDCWD, path.c_str());
    if (!folder.IsOpen() || !OwnedByMe(folder.Get()))
        return;
    RemoveContents(folder.Get());
    ::rmdir(path.c_str());
}

}  // namespace platform::files
