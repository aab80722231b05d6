#include "Base/EngineErrors.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/Queries/DiscActions.h"

namespace {

constexpr uint64_t kUserBytes = 2048;
constexpr uint32_t kCdCountMask = 0xFFFFFF;  // READ CD carries 24 bits of count
constexpr uint8_t kAnySectorType = 0x00;
constexpr uint8_t kUserDataOnly = 0x10;

}  // namespace

int16_t GDT_Get2048DataBlocks(deviceRef ref, void* buffer, uint32_t lba, uint32_t count, bool dvd) {
    if (!dvd)
        count &= kCdCountMask;
    const uint64_t bytes = count * kUserBytes;
    if (buffer == nullptr || bytes > UINT32_MAX)
        return engine_error::kBadArgument;
    MMC_SenseData sense;
    const auto byteCount = static_cast<uint32_t>(bytes);
    if (dvd)
        return engine::mmc::Read12(ref, lba, count, buffer, byteCount, &sense);
    // Form 2 sectors carry 2324 bytes, yet no more than the buffer holds is ever moved.
    return MMC_ReadCD(ref, kAnySectorType, kUserDataOnly, lba, count, buffer, byteCount, &sense);
}
