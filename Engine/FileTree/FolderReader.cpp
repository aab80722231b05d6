#include "Engine/FileTree/FolderReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/FileTree/ItemCap.h"
#include "Engine/FileTree/NumberedTitles.h"
#include "Engine/FileTree/ReadPermission.h"
#include "Platform/Files/AppleDouble.h"
#include "Platform/Files/Catalog.h"

namespace engine::filetree {
namespace {

constexpr unsigned kStatMask = STATX_BASIC_STATS | STATX_BTIME;
constexpr size_t kBatchEntries = 10;

constexpr const char* kLeftOut = "left out";
constexpr const char* kContentLeftOut = "the folder's content is left out";
constexpr const char* kNotRegular = "not a regular file or folder";  // as the link rule says

struct Entry {
    std::string name;
    struct statx st;  // the entry itself, a link not followed
    int error;        // why `st` could not be read; 0 when it was
};

struct Listing {
    std::vector<Entry> entries;  // in name order, which decides which of two case twins stays
    std::unordered_set<std::string> names;
    int error = 0;  // the listing broke off (or never began)
};

// Every entry of the folder with its own facts. The folder is closed before any entry is
// read further, so deep trees hold one descriptor at a time.
Listing ListFolder(const std::string& path) {
    Listing listing;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        listing.error = errno;
        return listing;
    }
    const int fd = ::dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (e == nullptr) {
            listing.error = errno;
            break;
        }
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        Entry entry{e->d_name, {}, 0};
        if (::statx(fd, e->d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatMask, &entry.st) !=
            0)
            entry.error = errno;
        listing.names.insert(entry.name);
        listing.entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return listing;
}

// strerror's text without its shared buffer: walks may run on several threads at once.
std::string ErrorText(int error) {
    return std::system_category().message(error);
}

bool IsFileOrFolder(const struct statx& st) {
    return S_ISREG(st.stx_mode) || S_ISDIR(st.stx_mode);
}

class Walk {
  public:
    Walk(FS_Tree* tree, const FolderReadRules& rules) : tree_(tree), rules_(rules) {}

    FolderReadResult Run(const std::string& path, FS_Node* parent) {
        if (rules_.links == LinkHandling::kFollowInside)
            root_ = RealPath(path);
        struct statx st {};
        if (::statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, kStatMask, &st) == 0) {
            FSCatalogInfo info;
            platform::files::CatalogFromStatx(st, info);
            ReadFolder(path, parent, IdOf(info));
        } else {
            const int error = errno;
            LeaveOut(path, ErrorText(error), kContentLeftOut, error);
        }
        return result_;
    }

  private:
    bool Stopped() {
        if (rules_.stop != nullptr && rules_.stop->load())
            stopped_ = true;
        return stopped_;
    }

    // False when the room is full: the first item refused in the whole adding is named, and
    // from then on the walk only counts what it meets (its alert tells how many were left out).
    bool TakePlace(const std::string& path) {
        const ItemRoom::Place place = room_->Take();
        if (place == ItemRoom::Place::kTaken)
            return true;
        if (place == ItemRoom::Place::kFirstPast)
            LeaveOut({path, kPastItemCap, "the rest of the folder is left out", false, true});
        counting_ = true;
        return false;
    }

  public:
    // Counts in the room, as items left out, what lies below the folder at `path`: the files
    // the filter takes and the folders, links not followed and nothing else asked of them.
    void CountBelow(const std::string& path, size_t depth = 0) {
        if (depth >= rules_.maxDepth)
            return;
        const Listing listing = ListFolder(path);
        for (const Entry& entry : listing.entries) {
            if (Stopped())
                return;
            CountEntry(path, entry, depth);
        }
    }

  private:
    void CountEntry(const std::string& folder, const Entry& entry, size_t depth) {
        if (entry.error != 0)
            return;
        const bool folderItem = S_ISDIR(entry.st.stx_mode);
        const bool file = S_ISREG(entry.st.stx_mode) || S_ISLNK(entry.st.stx_mode) ||
                          rules_.specialFilesAsItems;
        if (!folderItem && (!file || (rules_.passesFilter && !rules_.passesFilter(entry.name))))
            return;
        room_->Take();
        if (folderItem)
            CountBelow(folder.ends_with('/') ? folder + entry.name : folder + "/" + entry.name,
                       depth + 1);
    }

    void Fail(int error) {
        if (result_.error == 0)
            result_.error = error;
    }

    void LeaveOut(const std::string& path, const std::string& why, const char* what,
                  int error = 0, bool caseTwin = false) {
        LeaveOut(LeftOutItem{path, why, what, caseTwin}, error);
    }

    void LeaveOut(const LeftOutItem& item, int error = 0) {
        ++result_.leftOut;
        if (error != 0)
            Fail(error);
        if (rules_.onLeftOut)
            rules_.onLeftOut(item);
    }

    void ReadFolder(const std::string& path, FS_Node* node, FileId id) {
        if (onPath_.size() >= rules_.maxDepth) {
            LeaveOut(path, "folders nested too deep", kContentLeftOut, ELOOP);
            return;
        }
        // One that may be listed but not entered would name each entry for its parent's fault.
        if (MayNotReadFolder(path)) {
            LeaveOut(path, UnreadableFolderRefusal(path), kContentLeftOut, EACCES);
            return;
        }
        const Listing listing = ListFolder(path);
        if (listing.error != 0)
            LeaveOut(path, ErrorText(listing.error),
                     listing.entries.empty() ? kContentLeftOut
                                             : "the folder's content is left out in part",
                     listing.error);
        onPath_.push_back(id);
        for (size_t start = 0; start < listing.entries.size() && !Stopped();
             start += kBatchEntries) {
            const size_t end = std::min(listing.entries.size(), start + kBatchEntries);
            if (rules_.onBatch)
                rules_.onBatch(end - start);
            for (size_t i = start; i < end && !stopped_; ++i)
                ReadEntry(listing, path, listing.entries[i], node);
        }
        onPath_.pop_back();
    }

    // "._name" beside a file "name" holding AppleDouble data carries that file's forks; beside
    // a folder, or holding anything else, it is an item of its own.
    static bool IsCompanion(const Listing& listing, const std::string& folder,
                            const std::string& name) {
        struct stat sibling {};
        return name.size() > 2 && name.starts_with("._") &&
               listing.names.count(name.substr(2)) != 0 &&
               ::stat((folder + '/' + name.substr(2)).c_str(), &sibling) == 0 &&
               !S_ISDIR(sibling.st_mode) &&
               platform::files::ReadAppleDoubleAt(AT_FDCWD, (folder + '/' + name).c_str());
    }

    // The facts the item's node is made from, or null when it is left out. A link is taken
    // by the link rule; a special file is never read as data: left out, or kept as an item
    // standing for itself.
    const struct statx* Facts(const std::string& path, const Entry& entry, struct statx& target) {
        if (entry.error != 0) {
            LeaveOut(path, ErrorText(entry.error), kLeftOut);
            return nullptr;
        }
        if (!S_ISLNK(entry.st.stx_mode)) {
            if (IsFileOrFolder(entry.st) || rules_.specialFilesAsItems)
                return &entry.st;
            LeaveOut(path, kNotRegular, kLeftOut);
            return nullptr;
        }
        const LinkJudgement judged = JudgeLink(path, LinkWalk{root_, &onPath_});
        if (!IsFollowed(judged.kind)) {
            if (rules_.specialFilesAsItems)
                return &entry.st;  // the checks before a burn name it
            LeaveOut(path, judged.why, kLeftOut);
            return nullptr;
        }
        target = judged.target;
        return &target;
    }

    void ReadEntry(const Listing& listing, const std::string& folder, const Entry& entry,
                   FS_Node* parent) {
        if (IsCompanion(listing, folder, entry.name))
            return;
        if (counting_) {
            CountEntry(folder, entry, onPath_.size());
            return;
        }
        const std::string path =
            folder.ends_with('/') ? folder + entry.name : folder + "/" + entry.name;
        if (path.size() >= PATH_MAX) {
            // Sources are read by path when the image is streamed.
            LeaveOut(path, ErrorText(ENAMETOOLONG), kLeftOut);
            return;
        }
        struct statx target {};
        const struct statx* st = Facts(path, entry, target);
        if (st == nullptr)
            return;
        FSCatalogInfo info;
        platform::files::CatalogFromStatx(*st, info);
        const bool folderItem = S_ISDIR(st->stx_mode);
        if (rules_.skip && IdOf(info) == *rules_.skip) {
            result_.skipFound = true;
            return;
        }
        if (folderItem && std::find(onPath_.begin(), onPath_.end(), IdOf(info)) != onPath_.end()) {
            LeaveOut(path, "a link to a folder that encloses it, not followed", kLeftOut);
            return;
        }
        const bool passes = !rules_.passesFilter || rules_.passesFilter(entry.name);
        const auto unreadable = [&] {
            return !rules_.unreadableRefusal.empty() &&
                   (folderItem ? MayNotReadFolder(path)
                               : S_ISREG(st->stx_mode) && MayNotRead(path));
        };
        // A file named is named for what keeps it out first, whatever its name says: a pipe,
        // a link to nothing, a file the user may not read.
        if (!folderItem && !passes) {
            if (!rules_.filterRefusal.empty())
                LeaveOut(path, FilterRefusalOf(path, unreadable), kLeftOut);
            return;
        }
        if (unreadable()) {
            LeaveOut(path, folderItem ? UnreadableFolderRefusal(path) : rules_.unreadableRefusal,
                     kLeftOut);
            return;
        }
        const bool package = folderItem && rules_.isPackage && rules_.isPackage(path);
        if (rules_.leavesOutPackages && package && !passes)
            return;
        std::string title = entry.name;
        if (!folderItem && rules_.fileTitle) {
            std::optional<std::string> taken = rules_.fileTitle(path, entry.name, parent);
            if (!taken)
                return;
            title = std::move(*taken);
        }
        if (!folderItem && rules_.refusesContent) {
            if (const std::optional<std::string> why = rules_.refusesContent(path)) {
                LeaveOut(path, *why, kLeftOut);
                return;
            }
        }
        if (!TakePlace(path)) {
            if (folderItem)
                CountBelow(path, onPath_.size());
            return;
        }
        if (!folderItem && listing.names.count("._" + entry.name) != 0) {
            if (auto facts = platform::files::ReadAppleDouble(path))
                platform::files::TakeAppleDouble(*facts, info);
        }
        const bool link = st == &entry.st && S_ISLNK(entry.st.stx_mode);
        AddItem(path, title, link, package, parent, info);
    }

    std::string UnreadableFolderRefusal(const std::string& path) const {
        if (!rules_.unenterableRefusal.empty() && MayListButNotEnter(path))
            return rules_.unenterableRefusal;
        return rules_.unreadableRefusal.empty() ? ErrorText(EACCES) : rules_.unreadableRefusal;
    }

    template <class Unreadable>
    std::string FilterRefusalOf(const std::string& path, const Unreadable& unreadable) const {
        if (rules_.refusesContent)
            return rules_.refusesContent(path).value_or(rules_.filterRefusal);
        return unreadable() ? rules_.unreadableRefusal : rules_.filterRefusal;
    }

    void AddItem(const std::string& path, const std::string& title, bool link, bool package,
                 FS_Node* parent, const FSCatalogInfo& info) {
        const FSRef ref{path, link};
        FS_Node* node = initNodeByFSRef(&ref, title.c_str(), nullptr, &info);
        if (IsValid(node) == 0) {
            termNode(node);
            room_->Give(1);
            LeaveOut(path, "its facts could not be read", kLeftOut);
            return;
        }
        if (rules_.markTemporary)
            SetTempNode(node, true);
        const bool folder = IsFolderNode(node) != 0;
        if (folder) {
            SetPackageNode(node, package && !rules_.leavesOutPackages);
            SetIsExpandedNode(node, true);
        } else if (link && !rules_.leavesOutPackages) {
            setSymbolic(node, true);
        }
        const int16_t rc = Add(node, parent);
        if (rc != engine_error::kNone) {
            TakeTwin(path, node, parent, rc, info);
            return;
        }
        Added(path, node, info);
    }

    int16_t Add(FS_Node* node, FS_Node* parent) {
        return tree_ ? AddTreeNode(tree_, node, parent) : parent->AddChild(node);
    }

    void Added(const std::string& path, FS_Node* node, const FSCatalogInfo& info) {
        if (IsFolderNode(node) != 0) {
            if (rules_.folderAdded)
                rules_.folderAdded(node);
            ReadFolder(path, node, IdOf(info));
        } else if (rules_.fileAdded && !rules_.fileAdded(node)) {
            stopped_ = true;
            Fail(ENOSPC);
        }
    }

    // A sibling holds the title in other letter case: two folders merge, anything else keeps
    // the first and names the one left out.
    void TakeTwin(const std::string& path, FS_Node* node, FS_Node* parent, int16_t rc,
                  const FSCatalogInfo& info) {
        FS_Node* twin = rc == engine_error::kTitleExists ? CaseTwin(parent, GetTitleNode(node))
                                                          : nullptr;
        // Two names the folder tells apart by bytes that are not UTF-8 can read the same: the
        // later one is numbered, as the disc numbers names that normalize alike.
        const bool sameReading =
            twin != nullptr && std::strcmp(GetTitleNode(twin), GetTitleNode(node)) == 0;
        if (sameReading &&
            AddUnderNumberedTitle(node, parent, [&](FS_Node* n) { return Add(n, parent); })) {
            Added(path, node, info);
            return;
        }
        const bool merge = !sameReading && IsFolderNode(node) != 0 && twin != nullptr &&
                           IsFolderNode(twin) != 0;
        termNode(node);
        // Its place was taken as it was read; a merged folder's content takes its own.
        room_->Give(1);
        if (merge) {
            ReadFolder(path, twin, IdOf(info));
            return;
        }
        char why[96];
        std::snprintf(why, sizeof why, "%s (engine code %d)",
                      sameReading ? "its name reads the same as another item's"
                      : twin      ? "its name differs only in case from another item's"
                                  : "the layout refused it",
                      rc);
        LeaveOut(path, why, kLeftOut, 0, twin != nullptr);
    }

    static FS_Node* CaseTwin(FS_Node* parent, const std::string& name) {
        const auto& children = parent->GetChildren();
        const auto it = children.find(name);
        return it == children.end() ? nullptr : it->second;
    }

    FS_Tree* tree_;
    const FolderReadRules& rules_;
    FolderReadResult result_;
    std::vector<FileId> onPath_;  // the folders being read, outermost first
    std::string root_;            // the source folder's real path, when links are followed
    const std::shared_ptr<ItemRoom> room_ =
        rules_.room != nullptr ? rules_.room : std::make_shared<ItemRoom>(addItemCap());
    bool stopped_ = false;
    bool counting_ = false;  // past the cap: entries are only counted
};

}  // namespace

FolderReadResult ReadFolderInto(const std::string& path, FS_Tree* tree, FS_Node* parent,
                                const FolderReadRules& rules) {
    if (path.empty() || parent == nullptr)
        return FolderReadResult{EINVAL, 0, false};
    return Walk(tree, rules).Run(path, parent);
}

void CountItemsBelow(const std::string& path, const FolderReadRules& rules) {
    Walk(nullptr, rules).CountBelow(path);
}

std::vector<std::string> FilesInFolder(const std::string& path, FolderReadRules rules) {
    std::vector<std::string> files;
    rules.links = LinkHandling::kFollowInside;
    rules.fileAdded = [&files](FS_Node* node) {
        files.emplace_back(GetFullPathNameNode(node));
        return true;
    };
    FS_Node scratch(nullptr, "files", nullptr, false);
    scratch.SetFolder(true);
    ReadFolderInto(path, nullptr, &scratch, rules);
    return files;
}

}  // namespace engine::filetree
