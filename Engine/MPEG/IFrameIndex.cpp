/*
 * Keeps a growing list in one flat block whose size is fixed from the stream's duration at
 * allocation. The zeroed block starts as an empty list, and each append finds its place from the
 * stored count. The block does not record its own capacity, so callers must pass the room that
 * belongs to the allocated size.
 */
#include "Engine/MPEG/IFrameIndex.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kMinimumBytes = 10240;
constexpr uint32_t kBytesPerSecond = 72;
constexpr uint32_t kCountBytes = 4;

size_t EntryOffset(uint32_t i) {
    return kCountBytes + size_t{i} * kMU_IFrameEntryBytes;
}

}  // namespace

uint32_t MU_IFrameIndexBytes(double duration) {
    // A 33-bit clock bounds the duration, so the product fits easily.
    const double seconds = std::floor(std::clamp(duration, 0.0, 1.0e6));
    // That is six entries a second. Streams under 143 seconds get the minimum, which has room for
    // (10240 - 4) / 12 = 853 entries.
    return std::max(static_cast<uint32_t>(seconds) * kBytesPerSecond, kMinimumBytes);
}

uint32_t MU_IFrameIndexRoom(uint32_t bytes) {
    return bytes < kCountBytes ? 0 : (bytes - kCountBytes) / kMU_IFrameEntryBytes;
}

uint8_t* MU_IFrameIndexAlloc(double duration) {
    return static_cast<uint8_t*>(std::calloc(1, MU_IFrameIndexBytes(duration)));
}

uint32_t MU_IFrameIndexCount(const uint8_t* index) {
    uint32_t count = 0;
    if (index != nullptr)
        std::memcpy(&count, index, sizeof count);
    return count;
}

// There is no range check: index must not be null and i must be below the count.
MU_IFrameEntry MU_IFrameIndexEntry(const uint8_t* index, uint32_t i) {
    MU_IFrameEntry entry{};
    const uint8_t* at = index + EntryOffset(i);
    std::memcpy(&entry.packNumber, at, sizeof entry.packNumber);
    std::memcpy(&entry.time, at + sizeof entry.packNumber, sizeof entry.time);
    return entry;
}

bool MU_IFrameIndexAppend(uint8_t* index, uint32_t room, MU_IFrameEntry entry) {
    const uint32_t count = MU_IFrameIndexCount(index);
    if (index == nullptr || count >= room)
        return false;
    uint8_t* at = index + EntryOffset(count);
    std::memcpy(at, &entry.packNumber, sizeof entry.packNumber);
    std::memcpy(at + sizeof entry.packNumber, &entry.time, sizeof entry.time);
    const uint32_t grown = count + 1;
    // Raised last, so the count covers only entries already written.
    std::memcpy(index, &grown, sizeof grown);
    return true;
}
