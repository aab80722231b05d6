#pragma once
// A reference to a source item and the catalog facts read from it. A reference is the item's
// POSIX path; it designates the symbolic link itself, not its target, when `designatesLink`.

#include <cstdint>
#include <string>

struct FSRef {
    std::string path;
    bool designatesLink = false;

    bool IsNull() const { return path.empty(); }
    bool operator==(const FSRef&) const = default;
};

inline constexpr uint16_t kFSNodeIsDirectoryMask = 0x0010;

// What the source-file layer knows of one item. Dates are seconds since the Unix epoch (UTC).
struct FSCatalogInfo {
    uint16_t nodeFlags = 0;  // kFSNodeIsDirectoryMask for folders
    bool isSymlink = false;  // the item itself is a symbolic link (read without following)
    uint64_t volume = 0;     // device number + 1, so 0 means "no volume"
    uint64_t nodeID = 0;
    uint64_t dataLogicalSize = 0;
    uint64_t rsrcLogicalSize = 0;
    uint64_t rsrcOffset = 0;  // where the resource fork lies inside the AppleDouble companion
    int64_t createDate = 0;
    int64_t contentModDate = 0;
    uint32_t fileType = 0;
    uint32_t fileCreator = 0;
    uint16_t finderFlags = 0;
};
