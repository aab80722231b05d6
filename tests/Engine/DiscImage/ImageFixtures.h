#pragma once
// Own-format images written through CDImageFile for the tests, and byte patches that damage
// them the way a hostile or broken file would.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/DiscImage/CDImageFile.h"

namespace qrztest {

inline constexpr uint64_t kHeaderBytes = 93774;
inline constexpr uint64_t kTracksAt = 10110;
inline constexpr uint64_t kTrackBytes = 842;

struct TrackPlan {
    uint16_t modeCode;
    uint32_t blockSize;
    uint32_t blocks;
};

// Blocks whose bytes tell the track and block they belong to.
std::vector<uint8_t> TrackBlocks(uint16_t track, uint32_t blocks, uint32_t blockSize);

// Writes one session per entry of `sessions`, each track filled with TrackBlocks (tracks
// numbered over the image). Fails the test when any step is refused.
void WriteImage(const std::filesystem::path& path,
                const std::vector<std::vector<TrackPlan>>& sessions);

// Overwrites `width` bytes at `offset` with `value`, little-endian.
void PatchLE(const std::filesystem::path& path, uint64_t offset, uint64_t value, int width);

// The file offset of a field of track entry `track` (from 1).
constexpr uint64_t TrackField(uint16_t track, uint64_t field) {
    return kTracksAt + (track - 1u) * kTrackBytes + field;
}

}  // namespace qrztest
