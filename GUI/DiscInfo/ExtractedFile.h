#pragma once
// What track extraction checks in the blocks it read, and the in-place rewrite of a Mode 2
// image into plain 2048-byte blocks.

#include <cstddef>
#include <cstdint>

namespace gui {

inline constexpr uint32_t kMode2RawBlockBytes = 2336;
inline constexpr uint32_t kUserDataBlockBytes = 2048;
// Where a Form 1 block's user data starts: after the 8-byte subheader.
inline constexpr uint32_t kMode2UserDataOffset = 8;

// Whether the first block starts a file system that stands on its own: an Apple partition
// map ('ER' at the user data's byte 0), an HFS+ or HFS volume ('H+' or 'BD' at byte 1,024).
// The user data of 2336-byte blocks starts at byte 8. `blocks` is not used.
bool hasHFSBaseHeader(const uint8_t* buffer, uint32_t blockSize, uint32_t blocks,
                      uint32_t bufferBytes);
// Whether any of the 2336-byte blocks is a Form 2 sector (submode bit 20h).
bool hasMode2Form2Blocks(const uint8_t* buffer, uint32_t blocks);
// Writes all `bytes` at `at`, going on after short writes; false on an error.
bool writeFullyAt(int fd, const uint8_t* data, size_t bytes, int64_t at);

// Rewrites the open file's whole 2336-byte blocks as their 2048 bytes of user data, in
// pieces of 64 blocks, and cuts the file after them. False on any read, write or cut error.
bool convertFileFrom2336To2048(int fd);

// The alert of a track file that could not be written, by its cause (an errno): no room, no
// permission, a read-only place, a folder that is gone, or any other write error.
struct SaveFailureKeys {
    const char* title;
    const char* message;
};
SaveFailureKeys saveFailureKeys(int error);

}  // namespace gui
