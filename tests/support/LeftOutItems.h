#pragma once
// The items a window that adds files must leave out and name, one a row of the left-out
// table: a pipe, links to nothing, to themselves and to a device, a file the user may not
// read, text named as the window's kind, an empty folder, a folder of other kinds only, many
// bad files at once, folders the user may not read, empty and foreign folders nested beside a
// good file, sound of kinds other windows may not take, and a damaged sound file of gigabytes.
// Each is made under a folder of its own, so that a folder drop brings it and nothing else.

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
    // A folder holding a file of the kind, which the user may not list, or may list but not
    // enter.
    kFolderWithoutReadPermission,
    kFolderListedNotEntered,
    // A folder holding one good file of the kind and, nested, an empty folder or a folder of
    // a file of another kind: the item is the outer folder.
    kNestedEmptyFolder,
    kNestedFolderOfOtherKinds,
    // Sound of other kinds the decoder reads, 0.2 s of a tone, named as what they are.
    kFlac,
    kAiff,
    kM4a,
    kAac,
    kDamagedSound,  // an MP3 frame, then gigabytes of zeros (sparse)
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
// Whether the kind is a sound file of its own kind, whatever the window's.
bool IsSoundItem(LeftOutItemKind kind);
// Whether the item's own path is a folder; the nested kinds hold one good file of the kind.
bool IsFolderItem(LeftOutItemKind kind);
bool IsNestedItem(LeftOutItemKind kind);
const char* LeftOutItemName(LeftOutItemKind kind);

struct MadeLeftOutItem {
    std::filesystem::path holder;              // the folder holding the item alone
    std::vector<std::filesystem::path> paths;  // what a user chooses: the item's own paths
};

// 0.2 s of a stereo tone at 44.1 kHz in a file of the kind `extension` names, made by ffmpeg
// once a run: the caller copies it.
std::filesystem::path SoundFileOf(const std::string& extension);

// Makes the item of `kind` in a new folder below `folder`, its files named with `extension`
// (the window's kind, "mp3", "jpg", ...). The file without read permission holds bytes that
// would pass otherwise; a case about it runs as an ordinary user (OrdinaryUser.h). A good file
// of the kind, where the item holds one, is a copy of `good`.
MadeLeftOutItem MakeLeftOutItem(const std::filesystem::path& folder, LeftOutItemKind kind,
                                const std::string& extension,
                                const std::filesystem::path& good = {});

// Whether a window takes the item of `kind` as one of its own files (a copy of `good`).
bool IsTakenNameItem(LeftOutItemKind kind);

}  // namespace testsupport
