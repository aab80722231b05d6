#pragma once
// The I-frame index: a u32 entry count, then 12-byte entries of a u32 pack number and an
// f64 time in seconds. Entries are unaligned, so they are only ever copied, never cast.

#include <cstdint>

struct MU_IFrameEntry {
    uint32_t packNumber;  // among the good packs, from 0
    double time;          // presentation time of the I picture, seconds
};

inline constexpr uint32_t kMU_IFrameEntryBytes = 12;

// Bytes allocated for a stream of `duration` seconds.
uint32_t MU_IFrameIndexBytes(double duration);
// Entries an index of `bytes` has room for.
uint32_t MU_IFrameIndexRoom(uint32_t bytes);
// A zeroed index for a stream of `duration` seconds; null when memory is short.
uint8_t* MU_IFrameIndexAlloc(double duration);

uint32_t MU_IFrameIndexCount(const uint8_t* index);
MU_IFrameEntry MU_IFrameIndexEntry(const uint8_t* index, uint32_t i);
// Appends unless the index is full; false when there was no room.
bool MU_IFrameIndexAppend(uint8_t* index, uint32_t room, MU_IFrameEntry entry);
