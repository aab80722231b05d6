/*
 * Reads sectors from overwritable DVDs with retries and classifies the file systems at a disc's
 * start. getDVDFirstSessionFileFormats fetches the first 64 KB through readDVDData and hands them
 * to FirstSessionKinds. readDVDData first sets the speed, starts the unit and waits for it, then
 * repeats ReadInTransfers until one pass over the whole range succeeds.
 */
#include "Base/Clock.h"
#include "Base/EngineErrors.h"
#include "Engine/Device/DriveLookup.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/MMC/MMCUtilities.h"
#include "Engine/Rewritable/DVDRewritable.h"
#include "Engine/Rewritable/DiscStart.h"
#include "Platform/Drive/TransferSplit.h"

namespace {

constexpr int kReadTries = 50;
constexpr uint32_t kRetryPauseMs = 100;  // a drive still settling gets time between tries
constexpr uint32_t kReadySeconds = 120;

// The blocks in reads no larger than the drive takes at once.
int16_t ReadInTransfers(deviceRef ref, uint32_t lba, uint8_t* out, uint32_t count,
                        MMC_SenseData* sense) {
    using engine::rewritable::kSectorBytes;
    for (const auto& chunk : platform::drive::SplitTransfer(lba, count, kSectorBytes,
                                                            engine::device::TransferLimit(ref))) {
        const uint32_t bytes = chunk.blockCount * kSectorBytes;
        if (int16_t rc =
                engine::mmc::Read12(ref, chunk.firstBlock, chunk.blockCount, out, bytes, sense))
            return rc;
        out += bytes;
    }
    return engine_error::kNone;
}

}  // namespace

int16_t readDVDData(deviceRef ref, uint32_t lba, void* buffer, uint32_t count,
                    uint16_t writeSpeedAfter, MMC_SenseData* sense) {
    using engine::rewritable::kSectorBytes;
    // The product is taken in 64 bits so that it cannot wrap: 2,097,152 sectors make exactly 2^32
    // bytes and are refused, one sector fewer passes.
    if (buffer == nullptr || uint64_t{count} * kSectorBytes > UINT32_MAX)
        return engine_error::kBadArgument;
    MMC_Util_SetReadWriteSpeed(ref, kHighestSpeed, kHighestSpeed, nullptr);
    MMC_StartUnit(ref, 0, nullptr);
    MMC_WaitTestUnitReady(ref, kReadySeconds);
    int16_t rc = engine_error::kNone;
    // A failed pass starts again at `lba`, not at the piece that failed. 50 tries have at most 49
    // pauses between them, about 4.9 seconds on top of the reads.
    for (int attempt = 0; attempt < kReadTries; ++attempt) {
        if (attempt > 0)
            engine::CurrentClock().SleepMs(kRetryPauseMs);
        rc = ReadInTransfers(ref, lba, static_cast<uint8_t*>(buffer), count, sense);
        if (rc == engine_error::kNone)
            break;
    }
    // The burn goes on at the speed chosen for it.
    if (writeSpeedAfter != 0)
        MMC_Util_SetReadWriteSpeed(ref, kHighestSpeed, writeSpeedAfter, nullptr);
    return rc;
}

uint32_t getDVDFirstSessionFileFormats(deviceRef ref, std::vector<uint8_t>* start) {
    using namespace engine::rewritable;
    if (ref == kImageFileDeviceRef)
        return 0;
    std::vector<uint8_t> head(kDiscStartBytes);
    if (readDVDData(ref, 0, head.data(), kDiscStartSectors) != engine_error::kNone)
        return 0;
    const uint32_t kinds = FirstSessionKinds(head.data());
    // `start` is filled after any successful read, even when no kind was found. On the two earlier
    // returns it keeps its old content.
    if (start != nullptr)
        *start = std::move(head);
    return kinds;
}
