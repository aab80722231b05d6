/*
 * Turns described faults into block numbers and compares two exports without regard to such
 * blocks. SourceFault::Blocks places a fault on a given disc, and a list of that form can be
 * passed to SameExportedBlocks. That function runs SameBlocksBut on each image file, which blanks
 * the listed blocks on both sides, so a difference there does not count while one elsewhere does.
 */
#include "tests/support/UnreadBlocks.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <tuple>

namespace testsupport {

std::vector<uint32_t> BlocksFrom(uint32_t first, uint32_t count) {
    std::vector<uint32_t> blocks(count);
    for (uint32_t i = 0; i < count; ++i)
        blocks[i] = first + i;
    return blocks;
}

std::vector<uint32_t> SourceFault::Blocks(uint32_t preGap, uint32_t leadOut) const {
    // The sum is signed so that a negative offset counts back: a pre-gap at 1000 with offset -20
    // and count 40 gives blocks 980 to 1019. It must not fall below zero, since the cast would
    // wrap.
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

namespace {

// Two files compared a piece at a time, each whole block at `left` taken as zeros in both:
// the discs' images are read once, without holding two copies of each.
bool SameBlocksBut(const std::filesystem::path& a, const std::filesystem::path& b,
                   size_t blockBytes, const std::vector<uint32_t>& left) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(a, error);
    if (error || std::filesystem::file_size(b, error) != size || error)
        return false;
    std::vector<uint32_t> unread(left);
    // Sorted, the list can be walked once alongside the files: `next` only moves forward, and a
    // block listed twice is merely blanked twice.
    std::sort(unread.begin(), unread.end());
    constexpr size_t kPieceBlocks = 512;
    const size_t pieceBytes = kPieceBlocks * blockBytes;
    std::string one(pieceBytes, '\0'), two(pieceBytes, '\0');
    std::ifstream inOne(a, std::ios::binary), inTwo(b, std::ios::binary);
    if (!inOne || !inTwo)
        return false;
    auto next = unread.begin();
    for (uint64_t first = 0;; first += kPieceBlocks) {
        inOne.read(one.data(), static_cast<std::streamsize>(pieceBytes));
        inTwo.read(two.data(), static_cast<std::streamsize>(pieceBytes));
        // The last piece is usually short, so only the bytes got are compared; the read after it
        // gets none and ends the loop.
        const auto got = static_cast<size_t>(inOne.gcount());
        if (got != static_cast<size_t>(inTwo.gcount()))
            return false;
        if (got == 0)
            return true;
        for (; next != unread.end() && *next < first + kPieceBlocks; ++next) {
            // A block that does not lie wholly inside the file is not blanked, so a partial block
            // at the end is still compared.
            if (*next < first || (uint64_t{*next} + 1) * blockBytes > size)
                continue;
            // With 2352-byte blocks, block 600 falls in the piece starting at 512, at byte 88 *
            // 2352 = 206976.
            const size_t at = (*next - first) * blockBytes;
            std::fill_n(one.begin() + at, blockBytes, '\0');
            std::fill_n(two.begin() + at, blockBytes, '\0');
        }
        if (one.compare(0, got, two, 0, got) != 0)
            return false;
    }
}

}  // namespace

bool SameExportedBlocks(const std::filesystem::path& a, const std::filesystem::path& b,
                        const std::vector<uint32_t>& left, const std::vector<uint32_t>* binLeft) {
    for (const auto& [file, blockBytes, unread] :
         {std::tuple{"disc.bin", size_t{2352}, binLeft != nullptr ? binLeft : &left},
          std::tuple{"disc.iso", size_t{2048}, &left}}) {
        // An image missing from both folders is passed over; one missing from a single folder is a
        // difference.
        if (std::filesystem::exists(a / file) != std::filesystem::exists(b / file))
            return false;
        if (std::filesystem::exists(a / file) &&
            !SameBlocksBut(a / file, b / file, blockBytes, *unread))
            return false;
    }
    return true;
}

}  // namespace testsupport
