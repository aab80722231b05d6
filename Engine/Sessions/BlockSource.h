#pragma once
// Where the session readers take disc blocks from: the drive, or bytes a test serves. What
// they read is outside input, so areas are bounded before anything is allocated.

#include <cstdint>
#include <optional>
#include <vector>

namespace engine::sessions {

inline constexpr uint32_t kBlockBytes = 2048;
// A directory extent or UDF identifier area beyond this is refused, not allocated.
inline constexpr uint64_t kMaxAreaBytes = 16u << 20;
inline constexpr int kMaxDepth = 64;

class BlockSource {
  public:
    virtual ~BlockSource() = default;
    // `count` blocks at `lba` into `out`; false when any of them cannot be read.
    virtual bool Read(uint32_t lba, uint32_t count, uint8_t* out) = 0;
};

using Bytes = std::vector<uint8_t>;

// `bytes` rounded up to whole blocks at `lba`; nothing when unreadable, empty, past the end
// of the address space or larger than kMaxAreaBytes.
std::optional<Bytes> ReadArea(BlockSource& source, uint32_t lba, uint64_t bytes);

}  // namespace engine::sessions
