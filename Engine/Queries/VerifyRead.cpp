#include "Base/EngineErrors.h"
#include "Engine/DPMs/Tracks/DriveBlockReads.h"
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
    if (buffer == nullptr || count * kUserBytes > UINT32_MAX)
        return engine_error::kBadArgument;
    // Form 2 sectors carry 2324 bytes, yet no more than the buffer holds is ever moved. A long
    // read goes in pieces no larger than the drive's maximum transfer, which many drives and
    // host adapters hold below the callers' 64-block reads.
    const DriveReadCommand command{.read12 = dvd,
                                   .sectorType = kAnySectorType,
                                   .fields = kUserDataOnly,
                                   .blockBytes = static_cast<uint32_t>(kUserBytes)};
    MMC_SenseData sense;
    return ReadDriveBlocks(ref, command, lba, count, static_cast<uint8_t*>(buffer), &sense);
}
