/*
 * Gathers independent helpers for byte order, logging, file reading and copy-speed estimates. The
 * log functions write past the stdio buffer under the stream's lock. The file reader keeps one
 * window of the file in memory in a heap record, which GU_SFB_Init creates and GU_SFB_Term must
 * release; its functions share the window and the file position, and take no lock of their own.
 * The estimates at the end work on plain block counts and keep no state.
 */
#include "Engine/Utilities/GeneralUtilities.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

uint16_t GU_Swap2Bytes(uint16_t value) {
    return static_cast<uint16_t>((value << 8) | (value >> 8));
}

// Each half is swapped and the halves trade places: 11223344h gives 4433h for the high half and
// 2211h for the low, so 44332211h.
uint32_t GU_Swap4Bytes(uint32_t value) {
    return (uint32_t{GU_Swap2Bytes(static_cast<uint16_t>(value))} << 16) |
           GU_Swap2Bytes(static_cast<uint16_t>(value >> 16));
}

uint64_t GU_Swap8Bytes(uint64_t value) {
    return (uint64_t{GU_Swap4Bytes(static_cast<uint32_t>(value))} << 32) |
           GU_Swap4Bytes(static_cast<uint32_t>(value >> 32));
}

FILE* GU_Log_Open(const char* path) {
    return path ? std::fopen(path, "a+") : nullptr;
}

namespace {

// Writes every byte to the descriptor, going on after short writes and interruptions.
size_t WriteAllToFd(int fd, const char* bytes, size_t length) {
    size_t written = 0;
    while (written < length) {
        const ssize_t count = ::write(fd, bytes + written, length - written);
        // An interrupted call wrote nothing, so the same bytes are tried again; another error or a
        // count of zero ends the loop with the total so far.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        written += static_cast<size_t>(count);
    }
    return written;
}

// A stream without a descriptor: the stream's own writes, as long as they make progress.
size_t WriteAllToStream(FILE* stream, const char* bytes, size_t length) {
    size_t written = 0;
    while (written < length) {
        const size_t count = std::fwrite(bytes + written, 1, length - written, stream);
        if (count == 0)
            break;
        written += count;
    }
    return written;
}

}  // namespace

size_t GU_Log_Write(FILE* stream, const void* bytes, size_t length) {
    if (stream == nullptr || bytes == nullptr)
        return 0;
    // The stream stays locked over the whole text, so lines of different threads stay whole.
    // The text goes straight to the file (opened for appending) after whatever the stream
    // still holds, so a short or interrupted write is completed, never left as part of a
    // block.
    const auto* text = static_cast<const char*>(bytes);
    // The lock is recursive for the owning thread, so the stdio calls below can take it again
    // without blocking.
    flockfile(stream);
    const int fd = ::fileno(stream);
    size_t written = 0;
    // Some streams, such as memory streams, have no descriptor and must be written through stdio.
    // When the flush fails nothing of the new text is written and 0 is returned, since it would
    // otherwise land ahead of older text.
    if (fd < 0)
        written = WriteAllToStream(stream, text, length);
    else if (std::fflush(stream) == 0)
        written = WriteAllToFd(fd, text, length);
    funlockfile(stream);
    return written;
}

int GU_Log_Close(FILE* stream) {
    return stream ? std::fclose(stream) : 0;
}

namespace {

// Fills the window from `start`; count is what the file gave.
void LoadWindow(GU_SFB_Rec* r, uint64_t start) {
    r->windowOffset = start;
    // The count is cleared before the seek so that a failed seek leaves an empty window, not old
    // bytes under a new offset.
    r->count = 0;
    if (fseeko(r->file, static_cast<off_t>(start), SEEK_SET) != 0)
        return;
    r->count = static_cast<uint32_t>(std::fread(r->window, 1, r->windowLength, r->file));
}

bool InWindow(const GU_SFB_Rec* r, uint64_t offset) {
    // The first test keeps the unsigned subtraction from wrapping. Only bytes actually read count,
    // not the window's capacity.
    return offset >= r->windowOffset && offset - r->windowOffset < r->count;
}

}  // namespace

GU_SFB_Rec* GU_SFB_Init(const char* path, uint32_t windowBytes) {
    if (path == nullptr || *path == '\0' || windowBytes == 0)
        return nullptr;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return nullptr;
    off_t size = -1;
    if (fseeko(file, 0, SEEK_END) == 0)
        size = ftello(file);
    // Files of 15 bytes or fewer are refused; the initial -1 sends a failed seek or size query the
    // same way.
    if (size <= 15) {
        std::fclose(file);
        return nullptr;
    }
    auto* window = static_cast<uint8_t*>(std::malloc(windowBytes));
    auto* r = static_cast<GU_SFB_Rec*>(std::malloc(sizeof(GU_SFB_Rec)));
    if (window == nullptr || r == nullptr) {
        // Either allocation may be the one that failed; free accepts null, so both are released
        // without asking which.
        std::free(window);
        std::free(r);
        std::fclose(file);
        return nullptr;
    }
    *r = GU_SFB_Rec{file, static_cast<uint64_t>(size), 0, window, windowBytes, 0, kGU_SFB_Forward};
    LoadWindow(r, 0);
    return r;
}

// Answers 255 for a null reader, an offset past the end or a failed read, which looks the same as
// a stored FFh byte. Callers that must tell them apart check the offset against GU_SFB_FileSize
// first.
uint8_t GU_SFB_GetByte(GU_SFB_Rec* r, uint64_t offset) {
    if (r == nullptr || r->window == nullptr || offset >= r->size)
        return 255;
    if (!InWindow(r, offset)) {
        uint64_t start = offset;
        // Going backward, the wanted byte becomes the last of the window so that the bytes before
        // it are ready next. With a 4096-byte window, offset 10000 loads from 5905; offsets below
        // 4096 load from 0.
        if (r->direction == kGU_SFB_Backward)
            start = offset < r->windowLength ? 0 : offset - r->windowLength + 1;
        LoadWindow(r, start);
        if (!InWindow(r, offset))
            return 255;  // the file shrank under us
    }
    return r->window[offset - r->windowOffset];
}

uint16_t GU_SFB_Get2Bytes(GU_SFB_Rec* r, uint64_t offset) {
    uint16_t high = GU_SFB_GetByte(r, offset);
    // The byte at the lower offset is the high one: 12h followed by 34h gives 1234h.
    return static_cast<uint16_t>(high * 256 + GU_SFB_GetByte(r, offset + 1));
}

uint32_t GU_SFB_GetData(GU_SFB_Rec* r, void* destination, uint64_t offset, uint32_t length) {
    if (r == nullptr || r->file == nullptr || destination == nullptr)
        return 0;
    // The checks run in this order so that neither subtraction can wrap. A range that is only
    // partly in the window is read wholly from the file.
    if (offset >= r->windowOffset && offset - r->windowOffset <= r->count &&
        length <= r->count - (offset - r->windowOffset)) {
        std::memcpy(destination, r->window + (offset - r->windowOffset), length);
        return length;
    }
    // The direct read leaves the window as it was; moving the file position does no harm because
    // LoadWindow seeks before it reads. Near the end of the file the count returned may be less
    // than the length asked for.
    if (fseeko(r->file, static_cast<off_t>(offset), SEEK_SET) != 0)
        return 0;
    return static_cast<uint32_t>(std::fread(destination, 1, length, r->file));
}

uint64_t GU_SFB_FileSize(const GU_SFB_Rec* r) {
    return r ? r->size : 0;
}

void GU_SFB_SetDirection(GU_SFB_Rec* r, uint32_t direction) {
    if (r != nullptr)
        r->direction = direction;
}

int GU_SFB_Term(GU_SFB_Rec* r) {
    if (r == nullptr)
        return -1;
    std::free(r->window);
    if (r->file)
        std::fclose(r->file);
    std::free(r);
    return 0;
}

uint32_t GU_CalculateTotalCacheMgrBlocks(uint32_t cacheBytes, uint32_t bufferBytes,
                                         uint32_t blockSize) {
    if (cacheBytes == 0 || bufferBytes == 0 || blockSize == 0)
        return 0;
    // Whole buffers and the partial last one are counted apart. With 150000 cache bytes,
    // 65536-byte buffers and 2352-byte blocks, two buffers hold 27 each and the remaining 18928
    // bytes hold 8: 62, where a plain division would give 63.
    return (cacheBytes / bufferBytes) * (bufferBytes / blockSize) +
           (cacheBytes % bufferBytes) / blockSize;
}

namespace {

constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

// blocksPerX is the medium's block rate at 1x (76 for CD, 602 for DVD).
uint32_t MaxWriteSpeed(uint32_t readRate, uint32_t cacheBlocks, uint32_t sourceBlocks,
                       uint32_t blocksPerX) {
    if (sourceBlocks <= cacheBlocks)
        return kNoLimit;
    if (readRate == 0)
        return kNoLimit;  // no read rate measured: nothing to limit by
    // Whole seconds needed to read the blocks that do not fit in the cache. Less than one second
    // gives 0, which must not reach the division below.
    uint32_t n = (sourceBlocks - cacheBlocks) / readRate;
    if (n == 0)
        return kNoLimit;  // infinite quotient
    // The cache plus what is read in n seconds, spread over those seconds. For 100000 source
    // blocks, 10000 cached and 3000 read per second, n is 30 and 100000 / (76 * 30) gives 43 for
    // CD.
    double speed = (static_cast<double>(cacheBlocks) + static_cast<double>(readRate) * n) /
                   (static_cast<double>(blocksPerX) * n);
    // Converting a double beyond the integer's range is undefined, so such results become "no
    // limit" before the cast.
    if (!(speed < static_cast<double>(std::numeric_limits<uint32_t>::max())))
        return kNoLimit;
    return static_cast<uint32_t>(speed);
}

}  // namespace

uint32_t GU_CalculateMaxWriteCDSpeed(uint32_t readRate, uint32_t cacheBlocks,
                                     uint32_t sourceBlocks) {
    return MaxWriteSpeed(readRate, cacheBlocks, sourceBlocks, 76);
}

uint32_t GU_CalculateMaxWriteDVDSpeed(uint32_t readRate, uint32_t cacheBlocks,
                                      uint32_t sourceBlocks) {
    return MaxWriteSpeed(readRate, cacheBlocks, sourceBlocks, 602);
}
