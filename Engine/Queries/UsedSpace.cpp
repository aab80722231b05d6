/*
 * Measures how much of a rewritable DVD its file systems use, reading the medium with commands to
 * the drive. The scan is given a callback and fetches its blocks through ReadBlocks, which splits
 * each request into transfers the drive can take.
 */
#include <algorithm>

#include "Base/EngineErrors.h"
#include "Engine/Device/DriveLookup.h"
#include "Engine/Device/UsedSpaceScan.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/Queries/QueryHelpers.h"

namespace {

constexpr uint32_t kBlock = 2048;
constexpr uint32_t kBlocksPerRead = 16;
constexpr uint32_t kRoundTo = 16;

// The medium's blocks through READ(12): the drive is read like the device node would be.
bool ReadBlocks(deviceRef ref, uint32_t lba, uint32_t count, uint8_t* out) {
    // No read larger than the drive takes at once.
    const uint32_t perRead =
        std::clamp<uint32_t>(engine::device::TransferLimit(ref) / kBlock, 1, kBlocksPerRead);
    while (count > 0) {
        const uint32_t n = std::min(count, perRead);
        // On failure `out` may already hold the earlier transfers, so its contents count only when
        // the result is true.
        if (engine::mmc::Read12(ref, lba, n, out, n * kBlock, nullptr) != engine_error::kNone)
            return false;
        lba += n;
        count -= n;
        out += size_t{n} * kBlock;
    }
    return true;
}

}  // namespace

uint32_t getUsedSpaceFromDVDRWMedia(deviceRef ref, uint32_t* flags) {
    if (ref == kNoDeviceRef || ref == kImageFileDeviceRef)
        return 0;
    const uint64_t used = engine::device::UsedBlocksOnMedium(
        engine::device::ReaderOverBlocks([ref](uint32_t lba, uint32_t count, uint8_t* out) {
            return ReadBlocks(ref, lba, count, out);
        }),
        flags);
    // 17 used blocks become 32, while 16 and 0 stay as they are.
    const uint64_t rounded = (used + kRoundTo - 1) / kRoundTo * kRoundTo;
    // The cap is 4,294,967,280, the largest multiple of 16 that fits 32 bits, so even a capped
    // result stays rounded.
    return static_cast<uint32_t>(std::min<uint64_t>(rounded, UINT32_MAX / kRoundTo * kRoundTo));
}
