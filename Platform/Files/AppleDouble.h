#pragma once
// AppleDouble companions ("._name" beside the item): where Mac resource forks and Finder
// information live on file systems that have neither. The companion is outside input.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::files {

struct AppleDoubleInfo {
    bool hasRsrc = false;
    uint64_t rsrcOffset = 0;
    uint64_t rsrcLength = 0;
    bool hasFinderInfo = false;
    uint32_t fileType = 0;
    uint32_t fileCreator = 0;
    uint16_t finderFlags = 0;
};

inline constexpr uint32_t kAppleDoubleMagic = 0x00051607;
inline constexpr uint32_t kAppleDoubleEntryRsrc = 2;
inline constexpr uint32_t kAppleDoubleEntryFinderInfo = 9;

// "dir/._name" for "dir/name".
std::string AppleDoubleCompanionPath(const std::string& itemPath);

// Parses the companion's first `size` bytes; `fileSize` is the whole companion's length.
// Entries that point outside the companion are ignored; a resource fork that runs past
// the end is cut at the end. Nothing when the header is not AppleDouble.
std::optional<AppleDoubleInfo> ParseAppleDouble(const uint8_t* head, size_t size,
                                                uint64_t fileSize);

// Reads the companion named `companionName` in the folder open as `folderFd` (AT_FDCWD: a
// path); nothing when there is none or it is not AppleDouble.
std::optional<AppleDoubleInfo> ReadAppleDoubleAt(int folderFd, const char* companionName);

// Reads the companion of `itemPath`; nothing when there is none or it is not AppleDouble.
std::optional<AppleDoubleInfo> ReadAppleDouble(const std::string& itemPath);

}  // namespace platform::files
