/*
 * Splits a run of blocks into transfers no larger than the drive accepts and issues them in order,
 * with READ(12) or READ CD, stopping at the first non-zero result.
 */
#include "Engine/DPMs/Tracks/DriveBlockReads.h"

#include "Engine/Device/DriveLookup.h"
#include "Engine/MMC/MMCCommands.h"
#include "Platform/Drive/TransferSplit.h"

int16_t ReadDriveBlocks(deviceRef ref, const DriveReadCommand& command, uint32_t lba,
                        uint32_t count, uint8_t* out, MMC_SenseData* sense, uint32_t* blocksRead) {
    if (blocksRead != nullptr)
        *blocksRead = 0;
    const uint32_t max = engine::device::MaxTransferBytes(ref);
    for (const auto& chunk : platform::drive::SplitTransfer(lba, count, command.blockBytes, max)) {
        const uint32_t bytes = chunk.blockCount * command.blockBytes;
        const int16_t result =
            command.read12
                ? engine::mmc::Read12(ref, chunk.firstBlock, chunk.blockCount, out, bytes, sense)
                : MMC_ReadCD(ref, command.sectorType, command.fields, chunk.firstBlock,
                             chunk.blockCount, out, bytes, sense);
        if (result != 0)
            return result;
        // The output pointer and *blocksRead advance only after a command succeeds, so 60 blocks
        // in chunks of 27 that fail on the second chunk report 27.
        out += bytes;
        if (blocksRead != nullptr)
            *blocksRead += chunk.blockCount;
    }
    return 0;
}
