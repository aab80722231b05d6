#include "GUI/DataLayout/FolderReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>

#include <cerrno>
#include <optional>

#include "Base/Diagnostics.h"
#include "Platform/Files/AppleDouble.h"
#include "Platform/Files/Catalog.h"
#include "Platform/Kit/Widgets/Workspace/Workspace.h"

namespace gui::datalayout {
namespace {

constexpr size_t kBatchEntries = 10;
// Far deeper than any real folder; a deeper one would exhaust the stack.
constexpr int kMaxDepth = 1024;

struct Entry {
    std::string name;
    struct statx st;
};

// "folder/name" at any length; nothing for a name that cannot be one path component.
std::optional<std::string> ChildPath(const std::string& folder, const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos)
        return std::nullopt;
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// Every entry of the folder with its facts, the link itself for a link. The folder is closed
// before any entry is read further, so deep trees hold one descriptor at a time.
int ListFolder(const std::string& path, std::vector<Entry>& entries) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return errno;
    const int fd = ::dirfd(dir);
    int result = 0;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            result = errno;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        Entry item{name, {}};
        if (::statx(fd, entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
                    &item.st) != 0)
            continue;  // gone since the listing
        entries.push_back(std::move(item));
    }
    ::closedir(dir);
    return result;
}

// An AppleDouble companion stands for its sibling's resource fork, not for an item.
bool IsCompanionOfSibling(const std::string& name, const std::vector<Entry>& entries) {
    if (name.size() <= 2 || name.compare(0, 2, "._") != 0)
        return false;
    const std::string sibling = name.substr(2);
    for (const Entry& entry : entries) {
        if (entry.name == sibling)
            return true;
    }
    return false;
}

class Reader {
  public:
    explicit Reader(const FolderReadRules& rules) : rules_(rules) {}

    int Read(const std::string& path, FS_Node* parent, int depth) {
        if (depth > kMaxDepth)
            return ELOOP;
        std::vector<Entry> entries;
        int result = ListFolder(path, entries);
        for (size_t start = 0; start < entries.size() && result == 0; start += kBatchEntries) {
            const size_t end = std::min(entries.size(), start + kBatchEntries);
            if (rules_.onBatch)
                rules_.onBatch(end - start);
            for (size_t i = start; i < end && !stopped_; ++i) {
                if (!IsCompanionOfSibling(entries[i].name, entries))
                    TakeEntry(path, entries[i], parent, depth, result);
            }
        }
        return stopped_ ? ENOSPC : result;
    }

  private:
    // Adds one entry below `parent`; a folder read replaces `result` (the last one decides).
    void TakeEntry(const std::string& folder, const Entry& entry, FS_Node* parent, int depth,
                   int& result) {
        const bool isFolder = S_ISDIR(entry.st.stx_mode);
        const bool isLink = S_ISLNK(entry.st.stx_mode);
        const bool passes = !rules_.passesFilter || rules_.passesFilter(entry.name);
        if (!isFolder && !passes)
            return;
        const std::optional<std::string> path = ChildPath(folder, entry.name);
        if (!path) {
            engine::DiagLine("%s", kFolderReadErrorLine);
            return;
        }
        const bool package = isFolder && platform::kit::Workspace::isFilePackageAtPath(
                                             QString::fromStdString(*path));
        if (rules_.leavesOutPackages && package && !passes)
            return;
        std::string title = entry.name;
        if (!isFolder && rules_.fileTitle) {
            std::optional<std::string> taken = rules_.fileTitle(*path, entry.name, parent);
            if (!taken)
                return;
            title = std::move(*taken);
        }
        FSCatalogInfo info;
        platform::files::CatalogFromStatx(entry.st, info);
        if (!isFolder) {
            if (const auto companion = platform::files::ReadAppleDouble(*path))
                platform::files::TakeAppleDouble(*companion, info);
        }
        const FSRef ref{*path, isLink};
        FS_Node* node = initNodeByFSRef(&ref, title.c_str(), parent, &info);
        if (!IsValid(node)) {
            termNode(node);
            return;
        }
        if (GetParentNode(node) != parent) {
            TakeTwin(*path, node, parent, depth, result);
            return;
        }
        if (rules_.markTemporary)
            SetTempNode(node, true);
        if (isFolder) {
            SetPackageNode(node, package && !rules_.leavesOutPackages);
            SetIsExpandedNode(node, true);
            result = Read(*path, node, depth + 1);
            return;
        }
        if (isLink && !rules_.leavesOutPackages)
            setSymbolic(node, true);
        if (rules_.fileAdded && !rules_.fileAdded(node))
            stopped_ = true;
    }

    // A sibling holds the title in other letter case: two folders merge, anything else keeps
    // the first and names the one left out.
    void TakeTwin(const std::string& path, FS_Node* node, FS_Node* parent, int depth, int& result) {
        FS_Node* twin = childWithTitle(parent, GetTitleNode(node));
        const bool merge = twin != nullptr && IsFolderNode(twin) && IsFolderNode(node);
        termNode(node);
        if (merge) {
            result = Read(path, twin, depth + 1);
        } else if (rules_.leftOut != nullptr) {
            rules_.leftOut->push_back(path);
        }
    }

    const FolderReadRules& rules_;
    bool stopped_ = false;
};

}  // namespace

int CCIterateFolder(const FSRef& folder, FS_Node* parent, const FolderReadRules& rules) {
    if (folder.IsNull() || parent == nullptr)
        return EINVAL;
    const int result = Reader(rules).Read(folder.path, parent, 0);
    if (result != 0)
        engine::DiagLine("%s", kFolderReadErrorLine);
    return result;
}

bool makeFSRefNoFollow(const std::string& path, FSRef* ref) {
    if (ref == nullptr || path.empty())
        return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    *ref = FSRef{path, S_ISLNK(st.st_mode)};
    return true;
}

FS_Node* childWithTitle(FS_Node* parent, const char* title) {
    if (title == nullptr)
        return nullptr;
    const QString wanted = QString::fromUtf8(title);
    const uint32_t count = GetNumberOfChildren(parent);
    for (uint32_t i = 0; i < count; ++i) {
        FS_Node* child = GetChildNodeAtIndex(parent, i);
        if (QString::fromUtf8(GetTitleNode(child)).compare(wanted, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

}  // namespace gui::datalayout
