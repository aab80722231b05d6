/*
 * Sorts symbolic links by what they lead to. JudgeLink asks statx about the item and then about
 * its target: a file is taken at once, while a folder must pass the boundary test and then the
 * loop test, both made on real paths. A LinkWalk brings in where the caller stands, and nothing is
 * kept between calls. SourceRefOf judges with an empty walk, and LinksLoop follows a chain link by
 * link by itself.
 */
#include "Engine/FileTree/LinkRule.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>

#include "Platform/Files/Catalog.h"

namespace engine::filetree {
namespace {

constexpr unsigned kStatMask = STATX_BASIC_STATS | STATX_BTIME;

constexpr const char* kNotRegular = "not a regular file or folder";
constexpr const char* kOutside = "a link to a folder outside the source folder, not followed";
constexpr const char* kEncloses = "a link to a folder that encloses it, not followed";

std::string ParentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

LinkJudgement NotFollowed(LinkKind kind, std::string why, int error = 0) {
    LinkJudgement judged;
    judged.kind = kind;
    judged.why = std::move(why);
    judged.error = error;
    return judged;
}

LinkJudgement Unreachable(int error) {
    return NotFollowed(LinkKind::kUnreachable, std::system_category().message(error), error);
}

// A folder the link leads back into: one that holds the link, or one a walk is reading.
bool IsLoop(const std::string& path, const std::string& real, const struct statx& target,
            const LinkWalk& walk) {
    // The link's path may itself run through links, so its folder is resolved before comparing:
    // /src/a/up leading to /src is a loop, as /src/a lies inside /src. A path that cannot be
    // resolved counts as a loop too, which keeps a walk out of it.
    const std::string holder = RealPath(ParentOf(path));
    if (real.empty() || holder.empty() || Inside(holder, real))
        return true;
    if (walk.reading == nullptr)
        return false;
    // Paths alone miss a loop made across links: if /src/l leads to /x and /x/back leads to /src,
    // /x is not inside /src, yet /src is still being read. Its volume and node give it away.
    FSCatalogInfo info;
    platform::files::CatalogFromStatx(target, info);
    return std::find(walk.reading->begin(), walk.reading->end(), IdOf(info)) != walk.reading->end();
}

// Links a chain is followed through before it counts as no loop: far past the system's own.
constexpr int kLinksFollowed = 4096;

}  // namespace

FileId IdOf(const FSCatalogInfo& info) {
    return {info.volume, info.nodeID};
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool Inside(const std::string& path, const std::string& root) {
    // The slash test keeps /src2 out of /src; the root "/" already ends in one.
    return path == root || (path.starts_with(root) && (root == "/" || path[root.size()] == '/'));
}

LinkJudgement JudgeLink(const std::string& path, const LinkWalk& walk) {
    struct statx itself {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatMask,
                &itself) != 0) {
        return Unreachable(errno);
    }
    if (!S_ISLNK(itself.stx_mode))
        return {};
    LinkJudgement judged;
    if (::statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, kStatMask, &judged.target) != 0) {
        return Unreachable(errno);
    }
    if (S_ISREG(judged.target.stx_mode)) {
        judged.kind = LinkKind::kFile;
        return judged;
    }
    if (!S_ISDIR(judged.target.stx_mode))
        return NotFollowed(LinkKind::kNotRegular, kNotRegular);
    const std::string real = RealPath(path);
    // A target that cannot be resolved cannot be shown to lie inside the boundary, so it counts as
    // outside.
    if (!walk.boundary.empty() && (real.empty() || !Inside(real, walk.boundary)))
        return NotFollowed(LinkKind::kOutside, kOutside);
    if (IsLoop(path, real, judged.target, walk))
        return NotFollowed(LinkKind::kLoop, kEncloses);
    judged.kind = LinkKind::kFolder;
    return judged;
}

bool LinksLoop(const std::string& path) {
    std::set<std::pair<dev_t, ino_t>> seen;
    std::string at = path;
    for (int step = 0; step < kLinksFollowed; ++step) {
        struct stat st {};
        // A folder above that the system cannot reach for links is a loop of its own.
        if (::lstat(at.c_str(), &st) != 0)
            return errno == ELOOP;
        if (!S_ISLNK(st.st_mode))
            return false;
        // Device and inode name the link itself, so one met again under another spelling of its
        // path is still recognised.
        if (!seen.emplace(st.st_dev, st.st_ino).second)
            return true;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(at.c_str(), target, sizeof target);
        // A target that fills the buffer may have been cut short, so the chain is not followed on
        // a partial path.
        if (length <= 0 || length == static_cast<ssize_t>(sizeof target))
            return false;
        const std::string next(target, static_cast<size_t>(length));
        // A relative target starts from the link's own folder: "../b" read at /a/l goes on as
        // /a/../b.
        at = next.front() == '/' ? next : ParentOf(at) + '/' + next;
    }
    return false;
}

bool SourceRefOf(const std::string& path, FSRef* ref) {
    struct stat st {};
    if (ref == nullptr || path.empty() || ::lstat(path.c_str(), &st) != 0)
        return false;
    const LinkKind kind = S_ISLNK(st.st_mode) ? JudgeLink(path).kind : LinkKind::kNotALink;
    *ref = FSRef{path, kind != LinkKind::kNotALink && !IsFollowed(kind)};
    return true;
}

}  // namespace engine::filetree
