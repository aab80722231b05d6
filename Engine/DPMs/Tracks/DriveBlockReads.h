#pragma once
// Reading a run of blocks from a drive, one command per transfer the drive can take.

#include <cstdint>

#include "Base/SenseData.h"
#include "Engine/Device/DeviceTypes.h"

struct DriveReadCommand {
    bool read12 = false;      // READ(12), for DVD media, instead of READ CD
    uint8_t sectorType = 0;   // READ CD byte 1: expected sector type
    uint8_t fields = 0x10;    // READ CD byte 9: what each block returns
    uint32_t blockBytes = 0;  // bytes per block as the drive returns them
};

// 0, or the code of the first failing command, its sense in *sense (when given); the blocks
// before that command are in `out`, and their number in *blocksRead when given.
int16_t ReadDriveBlocks(deviceRef ref, const DriveReadCommand& command, uint32_t lba,
                        uint32_t count, uint8_t* out, MMC_SenseData* sense,
                        uint32_t* blocksRead = nullptr);
