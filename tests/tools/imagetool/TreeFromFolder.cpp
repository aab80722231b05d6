#include "tests/tools/imagetool/TreeFromFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/FileTree/FileTreeHandles.h"
#include "Platform/Files/AppleDouble.h"
#include "Platform/Files/Catalog.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kStatMask = STATX_BASIC_STATS | STATX_BTIME;
// Bounds of a walk: no disc holds more items, and no path goes deeper.
constexpr size_t kMaxItems = 1u << 20;
constexpr size_t kMaxDepth = 255;

class DirCloser {
  public:
    explicit DirCloser(DIR* dir) : dir_(dir) {}
    ~DirCloser() {
        if (dir_)
            ::closedir(dir_);
    }
    DirCloser(const DirCloser&) = delete;
    DirCloser& operator=(const DirCloser&) = delete;
    DIR* Get() const { return dir_; }

  private:
    DIR* dir_;
};

// The folder's names in a fixed order (which decides which of two case twins comes first);
// false with errno when the listing broke off.
bool SortedNames(DIR* dir, std::vector<std::string>* names) {
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (e == nullptr)
            break;
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names->emplace_back(e->d_name);
    }
    const int error = errno;
    std::sort(names->begin(), names->end());
    errno = error;
    return error == 0;
}

// The real path of `path`, or empty when it cannot be resolved.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool Inside(const std::string& path, const std::string& root) {
    return path == root || (path.starts_with(root) && (root == "/" || path[root.size()] == '/'));
}

// Reads a folder on disk into the tree the way a window adds items: one node at a time
// through the handle functions. Every item that does not make it is reported.
class FolderReader {
  public:
    FolderReader(FS_Tree* tree, const FolderReadOptions& options, FolderReadResult& result)
        : tree_(tree), options_(options), result_(result) {}

    void ReadRoot(const std::string& path) {
        struct statx st {};
        if (::statx(AT_FDCWD, path.c_str(), 0, kStatMask, &st) != 0) {
            Report(path, std::strerror(errno));
            return;
        }
        FSCatalogInfo info;
        platform::files::CatalogFromStatx(st, info);
        root_ = RealPath(path);
        ReadFolder(AT_FDCWD, path.c_str(), path, GetRootTreeNode(tree_), IdOf(info));
    }

  private:
    struct Listing {
        int fd;
        std::string path;
        std::unordered_set<std::string> names;
    };

    void Report(const std::string& path, const char* why, const char* what = "left out") {
        std::fprintf(stderr, "imagetool: %s: %s; %s\n", path.c_str(), why, what);
        ++result_.problems;
    }

    void ReadFolder(int parentFd, const char* name, const std::string& path, FS_Node* node,
                    FileId id) {
        const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DirCloser dir(fd >= 0 ? ::fdopendir(fd) : nullptr);
        if (dir.Get() == nullptr) {
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            Report(path, std::strerror(error), "the folder's content is left out");
            return;
        }
        std::vector<std::string> names;
        if (!SortedNames(dir.Get(), &names))
            Report(path, std::strerror(errno), "the folder's content is left out in part");
        if (onPath_.size() >= kMaxDepth) {
            Report(path, "folders nested too deep", "the folder's content is left out");
            return;
        }
        Listing listing{fd, path, {names.begin(), names.end()}};
        onPath_.push_back(id);
        for (const std::string& entry : names)
            ReadEntry(listing, entry, node);
        onPath_.pop_back();
    }

    // "._name" beside a file "name" holding AppleDouble data carries that file's forks; beside
    // a folder it is an item of its own.
    bool IsCompanion(const Listing& listing, const std::string& name) const {
        struct stat sibling {};
        return name.starts_with("._") && listing.names.count(name.substr(2)) != 0 &&
               ::fstatat(listing.fd, name.c_str() + 2, &sibling, 0) == 0 &&
               !S_ISDIR(sibling.st_mode) &&
               platform::files::ReadAppleDoubleAt(listing.fd, name.c_str()).has_value();
    }

    // Why an item cannot be read as a file or folder, or null when it can. A link to a folder
    // is followed only where it stays inside the source folder.
    const char* Unreadable(const Listing& listing, const std::string& name, const std::string& path,
                           const struct statx& st) const {
        if (!S_ISREG(st.stx_mode) && !S_ISDIR(st.stx_mode))
            return "not a regular file or folder";
        struct stat own {};
        if (S_ISDIR(st.stx_mode) &&
            ::fstatat(listing.fd, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(own.st_mode)) {
            const std::string target = RealPath(path);
            if (root_.empty() || target.empty() || !Inside(target, root_))
                return "a link to a folder outside the source folder, not followed";
        }
        return nullptr;
    }

    void ReadEntry(const Listing& listing, const std::string& name, FS_Node* parent) {
        if (IsCompanion(listing, name))
            return;
        const std::string path = listing.path + "/" + name;
        if (path.size() >= PATH_MAX) {
            // Sources are read by path when the image is streamed.
            Report(path, std::strerror(ENAMETOOLONG));
            return;
        }
        struct statx st {};
        if (::statx(listing.fd, name.c_str(), AT_NO_AUTOMOUNT, kStatMask, &st) != 0) {
            Report(path, std::strerror(errno));
            return;
        }
        FSCatalogInfo info;
        platform::files::CatalogFromStatx(st, info);
        const bool folder = S_ISDIR(st.stx_mode);
        if (!folder && listing.names.count("._" + name) != 0) {
            const std::string companion = "._" + name;
            if (auto facts = platform::files::ReadAppleDoubleAt(listing.fd, companion.c_str()))
                platform::files::TakeAppleDouble(*facts, info);
        }
        if (options_.output && IdOf(info) == *options_.output) {
            result_.outputIsSource = true;
            return;
        }
        if (folder && std::find(onPath_.begin(), onPath_.end(), IdOf(info)) != onPath_.end()) {
            Report(path, "a link to a folder that encloses it, not followed");
            return;
        }
        if (const char* why = Unreadable(listing, name, path, st)) {
            Report(path, why);
            return;
        }
        if (items_ == kMaxItems)
            Report(path, "more items than a disc holds", "the rest of the folder is left out");
        if (items_++ >= kMaxItems)
            return;
        AddItem(listing, name, path, parent, info);
    }

    void AddItem(const Listing& listing, const std::string& name, const std::string& path,
                 FS_Node* parent, const FSCatalogInfo& info) {
        const FSRef ref{path, false};
        FS_Node* node = initNodeByFSRef(&ref, name.c_str(), nullptr, &info);
        const int16_t rc = AddTreeNode(tree_, node, parent);
        if (rc == engine_error::kNone) {
            if (IsFolderNode(node))
                ReadFolder(listing.fd, name.c_str(), path, node, IdOf(info));
            return;
        }
        FS_Node* twin =
            rc == engine_error::kTitleExists ? CaseTwin(parent, GetTitleNode(node)) : nullptr;
        const bool merge = IsFolderNode(node) && twin != nullptr && IsFolderNode(twin);
        termNode(node);
        if (merge) {
            // Two folders whose names differ only in case become one, as a merge does.
            ReadFolder(listing.fd, name.c_str(), path, twin, IdOf(info));
            return;
        }
        char why[96];
        std::snprintf(
            why, sizeof why, "%s (engine code %d)",
            twin ? "its name differs only in case from another item's" : "the layout refused it",
            rc);
        Report(path, why);
    }

    static FS_Node* CaseTwin(FS_Node* parent, const std::string& name) {
        const auto& children = parent->GetChildren();
        const auto it = children.find(name);
        return it == children.end() ? nullptr : it->second;
    }

    FS_Tree* tree_;
    const FolderReadOptions& options_;
    FolderReadResult& result_;
    std::vector<FileId> onPath_;  // the folders being read, outermost first
    std::string root_;            // the source folder's real path
    size_t items_ = 0;
};

}  // namespace

void FS_TreeDeleter::operator()(FS_Tree* tree) const {
    termTree(tree);
}

FileId IdOf(const FSCatalogInfo& info) {
    return {info.volume, info.nodeID};
}

FS_TreePtr TreeFromFolder(const fs::path& folder, const char* title,
                          const FolderReadOptions& options, FolderReadResult* result) {
    FS_TreePtr tree(initTree(nullptr));
    if (title && *title)
        SetTreetitle(tree.get(), title);
    // Relative source paths are not sources: make them absolute first.
    std::string path = fs::absolute(folder).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    FolderReadResult local;
    FolderReader reader(tree.get(), options, result ? *result : local);
    reader.ReadRoot(path);
    return tree;
}
