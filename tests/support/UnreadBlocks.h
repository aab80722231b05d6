#pragma once
// Blocks a source's drive cannot read, as the copy tables make them, and the check that a copy
// keeps every other block.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace testsupport {

// `count` blocks from `first` on.
std::vector<uint32_t> BlocksFrom(uint32_t first, uint32_t count);

// Every block of two exported one-session discs starting at block 0 but those at `left`: the
// raw sectors (disc.bin) and the user data (disc.iso).
bool SameExportedBlocks(const std::filesystem::path& a, const std::filesystem::path& b,
                        const std::vector<uint32_t>& left);

}  // namespace testsupport
