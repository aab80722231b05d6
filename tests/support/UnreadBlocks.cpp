#include "tests/support/UnreadBlocks.h"

#include <algorithm>
#include <string>
#include <utility>

#include "tests/support/TempDir.h"

namespace testsupport {

std::vector<uint32_t> BlocksFrom(uint32_t first, uint32_t count) {
    std::vector<uint32_t> blocks(count);
    for (uint32_t i = 0; i < count; ++i)
        blocks[i] = first + i;
    return blocks;
}

bool SameExportedBlocks(const std::filesystem::path& a, const std::filesystem::path& b,
                        const std::vector<uint32_t>& left) {
    for (const auto& [file, blockBytes] :
         {std::pair{"disc.bin", size_t{2352}}, std::pair{"disc.iso", size_t{2048}}}) {
        if (std::filesystem::exists(a / file) != std::filesystem::exists(b / file))
            return false;
        if (!std::filesystem::exists(a / file))
            continue;
        std::string one = ReadFile(a / file), two = ReadFile(b / file);
        if (one.size() != two.size())
            return false;
        for (uint32_t block : left) {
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
