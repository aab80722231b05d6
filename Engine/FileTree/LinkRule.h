#pragma once
// What a symbolic link brings into a layout, the one rule for every route (the windows' adds,
// drops and folder reads, project files, the test driver): a disc holds what the link leads
// to, never the link's text. A link to a regular file is that file's data, a link to a folder
// is that folder's items. A link to nothing, to a pipe or device, or to a folder that encloses
// it or is being read (a loop) is not followed: the windows keep it as one item that the
// checks before a burn name, the test driver leaves it out and says so.

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Files/FileRef.h"

namespace engine::filetree {

using FileId = std::pair<uint64_t, uint64_t>;  // volume, node (as FSCatalogInfo holds them)
FileId IdOf(const FSCatalogInfo& info);

enum class LinkKind {
    kNotALink,
    kFile,    // followed: its target is a regular file
    kFolder,  // followed: its target is a folder
    // Not followed, `why` says why:
    kUnreachable,  // nothing there, or a chain of links that never ends (`error`)
    kNotRegular,   // a pipe, socket or device node
    kOutside,      // a folder outside the walk's boundary
    kLoop,         // a folder that encloses the link or is being read
};

// Whether the rule follows a link of that kind.
inline bool IsFollowed(LinkKind kind) {
    return kind == LinkKind::kFile || kind == LinkKind::kFolder;
}

struct LinkJudgement {
    LinkKind kind = LinkKind::kNotALink;
    std::string why;
    int error = 0;           // for kUnreachable: why the target could not be reached
    struct statx target {};  // the target's facts, for kFile and kFolder
};

// Where a walk of folders stands when it meets a link.
struct LinkWalk {
    // A link to a folder is followed only when its target lies inside this folder (a real
    // path); empty: anywhere.
    std::string boundary;
    // The folders being read, outermost first.
    const std::vector<FileId>* reading = nullptr;
};

// The judgement of the item at `path` (an absolute path); kNotALink when it is no link.
LinkJudgement JudgeLink(const std::string& path, const LinkWalk& walk = {});

// The reference an item chosen or dropped at `path` enters a layout with: through a link the
// rule follows, else the item itself (a link not followed stands for itself). False when
// nothing is at `path`.
bool SourceRefOf(const std::string& path, FSRef* ref);

// Whether the links from `path` on lead back to one of them. The system says "too many
// levels" (ELOOP) alike for such a loop and for a chain of links merely longer than it
// follows; false for the chain.
bool LinksLoop(const std::string& path);

// The real path of `path`, or empty when it cannot be resolved.
std::string RealPath(const std::string& path);
// Whether `path` is `root` or lies below it (both real paths).
bool Inside(const std::string& path, const std::string& root);

}  // namespace engine::filetree
