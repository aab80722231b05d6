#pragma once
// Blocks a source's drive cannot read, as the copy tables make them, and the check that a copy
// keeps every other block.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace testsupport {

// `count` blocks from `first` on.
std::vector<uint32_t> BlocksFrom(uint32_t first, uint32_t count);

// Blocks a source disc's drive cannot read, placed by the disc's layout.
struct SourceFault {
    const char* name;
    bool fromLeadOut;  // `offset` counts from the lead-out, else from track 2's pre-gap
    int32_t offset;
    uint32_t count;
    // The blocks on a disc whose track 2's pre-gap (its start, without one) begins at `preGap`,
    // its last session's lead-out at `leadOut`.
    std::vector<uint32_t> Blocks(uint32_t preGap, uint32_t leadOut) const;
};
// One and both of the two blocks before track 2's pre-gap (track 1's run-out where it has
// one), the last session's last block, and 40 over track 1's end and into track 2's pre-gap.
std::span<const SourceFault> SourceFaults();

// Every block of two exported discs starting at block 0 but those at `left`: the raw sectors
// (disc.bin) and the user data (disc.iso). `binLeft`, where given, are those blocks' places in
// disc.bin, which leaves out the gaps between sessions (else `left`, as on one session).
bool SameExportedBlocks(const std::filesystem::path& a, const std::filesystem::path& b,
                        const std::vector<uint32_t>& left,
                        const std::vector<uint32_t>* binLeft = nullptr);

}  // namespace testsupport
