#pragma once
// The items a window that adds files must leave out and name, one a row of the left-out
// table: a pipe, links to nothing, to themselves and to a device, a file the user may not
// read, text named as the window's kind, an empty folder, a folder of other kinds only, and
// many bad files at once. Each is made under a folder of its own, so that a folder drop
// brings it and nothing else.

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

enum class LeftOutItemKind {
    kPipe,
    kDanglingLink,
    kLoopingLink,
    kDeviceLink,
    kNoReadPermission,
    kTextOfKind,
    kEmptyFolder,
    kFolderOfOtherKinds,
    kManyBadFiles,
    // Files of the window's kind that every window takes, under names a file system allows
    // and a disc must map: bytes that are not UTF-8, a newline, 255 bytes.
    kNonUtf8Name,
    kNewlineName,
    kLongestName,
};

// How many files kManyBadFiles makes: more than an alert names in its message.
inline constexpr int kManyBadFiles = 150;

// Every kind, in the order above.
const std::vector<LeftOutItemKind>& AllLeftOutItemKinds();
const char* LeftOutItemName(LeftOutItemKind kind);

struct MadeLeftOutItem {
    std::filesystem::path holder;              // the folder holding the item alone
    std::vector<std::filesystem::path> paths;  // what a user chooses: the item's own paths
};

// Whether a window takes the item of `kind` as one of its own files (a file of `content`).
bool IsTakenNameItem(LeftOutItemKind kind);

// Makes the item of `kind` in a new folder below `folder`, its files named with `extension`
// (the window's kind, "mp3", "jpg", ...). The file without read permission holds bytes that
// would pass otherwise; a case about it runs as an ordinary user (OrdinaryUser.h). The items
// a window takes hold `content`, a file of the window's kind.
MadeLeftOutItem MakeLeftOutItem(const std::filesystem::path& folder, LeftOutItemKind kind,
                                const std::string& extension, const std::string& content = {});

}  // namespace testsupport
