#pragma once
// What the windows do to a disc: erase it, read a track out block by block, read its CD-Text,
// and read written data back for the verify after a burn.

#include <cstdint>

#include "Base/SenseData.h"
#include "Engine/Burn/BurnTypes.h"
#include "Engine/Device/DeviceTypes.h"

// BLANK with the blank type byte (10h whole disc, 11h minimal, both immediate).
int16_t GDT_Erase(deviceRef ref, uint8_t blankType, int unused, MMC_SenseData* sense);

// An extraction in progress: the track's producer and the drive's hold.
struct GDT_Extraction;

// Null when the track cannot be read; the drive is then not held. Otherwise the drive stays
// held until GDT_ExtractTrack_End releases it.
GDT_Extraction* GDT_ExtractTrack_Start(deviceRef ref, uint16_t track, uint16_t* blockSize,
                                       uint32_t* blockCount);
// Fills *delivered blocks of blockSize bytes; delivered is 0 after the last block.
int16_t GDT_ExtractTrack_Continue(GDT_Extraction* handle, uint32_t blockCount, void* buffer,
                                  uint32_t bufferBytes, uint32_t* delivered);
// The audio blocks read so far that the drive could not read and that came as zeros
// (outside a track's last 152 blocks, where drives often fail and zeros are expected).
uint32_t GDT_ExtractTrack_UnreadableBlocks(GDT_Extraction* handle);
// Gives the drive back when `release` and the start took it; frees the handle.
int16_t GDT_ExtractTrack_End(GDT_Extraction* handle, bool release);

// Record 0 the disc's texts, record n track n's; a malloc'ed array of *count records, or null
// with *count 0 when the disc has no CD-Text.
int16_t GDT_CDTEXTInfo(deviceRef ref, AudioCDText** records, uint16_t* count);

// count 2048-byte user-data blocks at lba into buffer (count * 2048 bytes).
int16_t GDT_Get2048DataBlocks(deviceRef ref, void* buffer, uint32_t lba, uint32_t count, bool dvd);
