#include "tests/support/UnreadBlocks.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "tests/support/TempDir.h"

namespace testsupport {

std::vector<uint32_t> BlocksFrom(uint32_t first, uint32_t count) {
    std::vector<uint32_t> blocks(count);
    for (uint32_t i = 0; i < count; ++i)
        blocks[i] = first + i;
    return blocks;
}

std::vector<uint32_t> SourceFault::Blocks(uint32_t preGap, uint32_t leadOut) const {
    const int64_t first = int64_t{fromLeadOut ? leadOut : preGap} + offset;
    return BlocksFrom(static_cast<uint32_t>(first), count);
}

std::span<const SourceFault> SourceFaults() {
    static constexpr SourceFault kFaults[] = {{"one_run_out_block", false, -2, 1},
                                              {"two_run_out_blocks", false, -2, 2},
                                              {"last_block_of_the_session", true, -1, 1},
                                              {"forty_over_track_1_end", false, -20, 40}};
    return kFaults;
}

bool SameExportedBlocks(const std::filesystem::path& a, const std::filesystem::path& b,
                        const std::vector<uint32_t>& left, const std::vector<uint32_t>* binLeft) {
    for (const auto& [file, blockBytes, unread] :
         {std::tuple{"disc.bin", size_t{2352}, binLeft != nullptr ? binLeft : &left},
          std::tuple{"disc.iso", size_t{2048}, &left}}) {
        if (std::filesystem::exists(a / file) != std::filesystem::exists(b / file))
            return false;
        if (!std::filesystem::exists(a / file))
            continue;
        std::string one = ReadFile(a / file), two = ReadFile(b / file);
        if (one.size() != two.size())
            return false;
        for (uint32_t block : *unread) {
            if ((block + 1) * blockBytes > one.size())
                continue;
            std::fill_n(one.begin() + block * blockBytes, blockBytes, '\0');
            std::fill_n(two.begin() + block * blockBytes, blockBytes, '\0');
        }
        if (one != two)
            return false;
    }
    return true;
}

}  // namespace testsupport
