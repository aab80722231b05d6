/*
 * Works on track data on its way to a saved file: recognises what a buffer of blocks holds, writes
 * at a given position, and strips raw Mode 2 blocks down to their user data. The conversion
 * rewrites the file in place through one descriptor, using positioned reads and writes that
 * neither use nor move the file offset. A separate function turns an errno value into the texts
 * for an alert.
 */
#include "GUI/DiscInfo/ExtractedFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "Base/ByteOrder.h"
#include "GUI/Strings/GuiStrings.h"

namespace gui {
namespace {

constexpr uint16_t kPartitionMapSignature = 0x4552;  // 'ER'
constexpr uint16_t kHfsPlusSignature = 0x482B;       // 'H+'
constexpr uint16_t kHfsSignature = 0x4244;           // 'BD'
// Counted from the start of the user data, not of the raw block.
constexpr uint32_t kVolumeHeaderOffset = 1024;
constexpr uint32_t kSubmodeOffset = 2;
constexpr uint8_t kForm2Bit = 0x20;
constexpr uint32_t kBlocksPerPiece = 64;

// Reaching the end of the file is a success with *got below `bytes`; false means a read error.
bool ReadFully(int fd, uint8_t* buffer, size_t bytes, off_t at, size_t* got) {
    *got = 0;
    while (*got < bytes) {
        const ssize_t n = ::pread(fd, buffer + *got, bytes - *got, at + static_cast<off_t>(*got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        *got += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Continues after partial writes and interrupted calls. A write of 0 bytes counts as a failure,
// since retrying it could loop forever.
bool writeFullyAt(int fd, const uint8_t* data, size_t bytes, int64_t at) {
    size_t put = 0;
    while (put < bytes) {
        const ssize_t n = ::pwrite(fd, data + put, bytes - put, static_cast<off_t>(at) + put);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        put += static_cast<size_t>(n);
    }
    return true;
}

bool hasHFSBaseHeader(const uint8_t* buffer, uint32_t blockSize, uint32_t /*blocks*/,
                      uint32_t bufferBytes) {
    if (buffer == nullptr)
        return false;
    const uint32_t start = blockSize == kMode2RawBlockBytes ? kMode2UserDataOffset : 0;
    // The volume signature ends 1,026 bytes into the user data. A shorter buffer is still checked
    // for the partition map signature, which needs 2 bytes.
    if (bufferBytes < start + kVolumeHeaderOffset + 2)
        return bufferBytes >= start + 2 &&
               byteorder::LoadBE16(buffer + start) == kPartitionMapSignature;
    const uint16_t volume = byteorder::LoadBE16(buffer + start + kVolumeHeaderOffset);
    return byteorder::LoadBE16(buffer + start) == kPartitionMapSignature ||
           volume == kHfsPlusSignature || volume == kHfsSignature;
}

// The buffer must hold `blocks` raw blocks, as its size is not checked. One Form 2 block is enough
// for true; zero blocks give false.
bool hasMode2Form2Blocks(const uint8_t* buffer, uint32_t blocks) {
    if (buffer == nullptr)
        return false;
    for (uint32_t i = 0; i < blocks; ++i) {
        if (buffer[size_t{i} * kMode2RawBlockBytes + kSubmodeOffset] & kForm2Bit)
            return true;
    }
    return false;
}

// After a failure partway, the front of the file is already converted and the rest still raw, so
// the call cannot simply be repeated on it.
bool convertFileFrom2336To2048(int fd) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return false;
    // Rounds down: a partial block at the end is not converted, and the final truncation drops it.
    const uint64_t wholeBlocks = static_cast<uint64_t>(info.st_size) / kMode2RawBlockBytes;
    std::vector<uint8_t> in(size_t{kBlocksPerPiece} * kMode2RawBlockBytes);
    std::vector<uint8_t> out(size_t{kBlocksPerPiece} * kUserDataBlockBytes);
    uint64_t done = 0;
    while (done < wholeBlocks) {
        size_t got = 0;
        if (!ReadFully(fd, in.data(), in.size(), static_cast<off_t>(done * kMode2RawBlockBytes),
                       &got))
            return false;
        const size_t blocks = got / kMode2RawBlockBytes;
        // The file turned out shorter than fstat said; without this the loop would never advance.
        if (blocks == 0)
            break;
        for (size_t i = 0; i < blocks; ++i)
            std::memcpy(out.data() + i * kUserDataBlockBytes,
                        in.data() + i * kMode2RawBlockBytes + kMode2UserDataOffset,
                        kUserDataBlockBytes);
        // The writing position never passes the reading one, so one file suffices.
        if (!writeFullyAt(fd, out.data(), blocks * kUserDataBlockBytes,
                          static_cast<int64_t>(done * kUserDataBlockBytes)) ||
            ::fdatasync(fd) != 0)
            return false;
        // Both positions derive from this one counter, so it may grow only after the piece is
        // written and flushed.
        done += blocks;
    }
    // Cuts off the old raw data behind the converted blocks, using the count really converted.
    return ::ftruncate(fd, static_cast<off_t>(done * kUserDataBlockBytes)) == 0;
}

// The first key is the alert's title, the second its message. An errno without a case of its own
// gets the general write error.
SaveFailureKeys saveFailureKeys(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return {GuiKey("Not Enough Space"), GuiKey("Not Enough Space In Destination")};
        case EACCES:
        case EPERM:
            return {GuiKey("Track Not Saved"), GuiKey("Track Not Saved No Permission")};
        case EROFS:
            return {GuiKey("Track Not Saved"), GuiKey("Track Not Saved Read Only")};
        case ENOENT:
        case ENOTDIR:
            return {GuiKey("Track Not Saved"), GuiKey("Track Not Saved Folder Missing")};
        default:
            return {GuiKey("Track Not Saved"), GuiKey("Track Not Saved Write Error")};
    }
}

}  // namespace gui
