/*
 * Reads a byte range as whole 2048-byte blocks into one buffer, all or nothing.
 */
#include "Engine/Sessions/BlockSource.h"

namespace engine::sessions {

std::optional<Bytes> ReadArea(BlockSource& source, uint32_t lba, uint64_t bytes) {
    if (bytes == 0 || bytes > kMaxAreaBytes)
        return std::nullopt;
    // Rounds up: 2049 bytes take 2 blocks, 2048 take 1.
    const auto blocks = static_cast<uint32_t>((bytes + kBlockBytes - 1) / kBlockBytes);
    if (uint64_t{lba} + blocks > UINT32_MAX)
        return std::nullopt;
    Bytes area(size_t{blocks} * kBlockBytes, 0);
    if (!source.Read(lba, blocks, area.data()))
        return std::nullopt;
    return area;
}

}  // namespace engine::sessions
