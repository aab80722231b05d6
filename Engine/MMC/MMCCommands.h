#pragma once
// One function per MMC command the engine sends. Each builds a 12-byte command block (the
// device layer shortens it for SCSI-attached drives), runs it with DC_ExecuteMMCCmd_Sync and
// answers its engine code; `sense` may be null. Where noted, a TEST UNIT READY or a wait for
// readiness goes first; its failure never stops the command.

#include <cstdint>

#include "Base/SenseData.h"
#include "Engine/Device/DeviceTypes.h"

int16_t MMC_TestUnitReady(deviceRef ref, MMC_SenseData* sense);
int16_t MMC_FormatUnit(deviceRef ref, void* buffer, uint16_t length,
                       MMC_SenseData* sense);  // TUR first
int16_t MMC_Inquiry(deviceRef ref, void* buffer, uint8_t length, MMC_SenseData* sense);  // wait
int16_t MMC_Eject(deviceRef ref, int immediate, MMC_SenseData* sense);                   // wait
int16_t MMC_Load(deviceRef ref, int immediate, MMC_SenseData* sense);
int16_t MMC_StartUnit(deviceRef ref, int immediate, MMC_SenseData* sense);
int16_t MMC_LockDrive(deviceRef ref, int prevent, MMC_SenseData* sense);
int16_t MMC_ReadFormatCapacities(deviceRef ref, void* buffer, uint16_t length,
                                 MMC_SenseData* sense);  // TUR first
// WRITE(10) of `count` blocks of `blockSize` bytes at `lba`.
int16_t MMC_WriteSectors(deviceRef ref, uint32_t lba, void* buffer, uint32_t blockSize,
                         uint16_t count, MMC_SenseData* sense);
int16_t MMC_SynchronizeCache(deviceRef ref, MMC_SenseData* sense);
int16_t MMC_GetTOC(deviceRef ref, void* buffer, uint16_t length, uint8_t format,
                   uint8_t trackOrSession, int msf, MMC_SenseData* sense);
int16_t MMC_GetConfiguration(deviceRef ref, uint8_t requestType, uint16_t startingFeature,
                             void* buffer, uint16_t length, MMC_SenseData* sense);  // TUR first
int16_t MMC_GetDiscInfo(deviceRef ref, void* buffer, uint16_t length, MMC_SenseData* sense);
// READ SUB-CHANNEL of the Q sub-channel's `format` (2 the catalogue number, 3 a track's ISRC).
int16_t MMC_ReadSubChannel(deviceRef ref, uint8_t format, uint8_t track, void* buffer,
                           uint16_t length, MMC_SenseData* sense);
int16_t MMC_GetTrackInfo(deviceRef ref, uint8_t track, void* buffer, uint16_t length,
                         MMC_SenseData* sense);                                  // TUR first
int16_t MMC_ReserveTrack(deviceRef ref, uint32_t blocks, MMC_SenseData* sense);  // TUR first
int16_t MMC_ModeSelect10(deviceRef ref, uint16_t length, void* buffer, MMC_SenseData* sense);
int16_t MMC_ModeSense10(deviceRef ref, uint8_t pageCode, uint8_t pageControl, uint16_t length,
                        void* buffer, MMC_SenseData* sense);
int16_t MMC_CloseSessionTrack(deviceRef ref, uint8_t function, uint8_t number, int immediate,
                              MMC_SenseData* sense);
int16_t MMC_GetBufferCaps(deviceRef ref, void* buffer, uint16_t length,
                          MMC_SenseData* sense);  // TUR first
int16_t MMC_SendCueSheet(deviceRef ref, void* buffer, uint32_t length,
                         MMC_SenseData* sense);  // TUR first
// BLANK; byte1 carries the blanking type and the immediate bit.
int16_t MMC_Blank(deviceRef ref, uint8_t byte1, MMC_SenseData* sense);
int16_t MMC_GetPerformance(deviceRef ref, void* buffer, uint16_t length, uint8_t dataType,
                           uint32_t startLBA, uint16_t maxDescriptors, uint8_t type,
                           MMC_SenseData* sense);  // TUR first
int16_t MMC_ReadDVDStructure(deviceRef ref, void* buffer, uint16_t length, uint32_t address,
                             uint8_t layer, uint8_t format, uint8_t byte10, uint8_t byte11,
                             MMC_SenseData* sense);  // TUR first
// SET STREAMING with one performance descriptor; `flags` are its write-rotation-control bits.
int16_t MMC_SetReadWriteSpeed_DVD(deviceRef ref, uint8_t flags, uint32_t startLBA, uint32_t endLBA,
                                  uint32_t readKBps, uint32_t writeKBps,
                                  MMC_SenseData* sense);  // TUR first
// SET CD SPEED; 0xFFFF asks for the drive's highest speed.
int16_t MMC_SetReadWriteSpeed(deviceRef ref, uint16_t readKBps, uint16_t writeKBps,
                              MMC_SenseData* sense);
int16_t MMC_ReadCD(deviceRef ref, uint8_t byte1, uint8_t byte9, uint32_t lba, uint32_t count,
                   void* buffer, uint32_t byteCount, MMC_SenseData* sense);
// READ CD of the formatted Q sub-channel alone: 16 bytes a block (Q, its CRC, 4 zero bytes).
int16_t MMC_ReadCDSubChannelQ(deviceRef ref, uint32_t lba, uint32_t count, void* buffer,
                              MMC_SenseData* sense);
int16_t MMC_SendDVDStructure(deviceRef ref, void* buffer, uint16_t length, uint8_t format,
                             uint8_t byte11, MMC_SenseData* sense);  // TUR first
// The vendor WRITE CONTINUE: the drive writes where it stands, so `lba` is not sent.
int16_t MMC_WriteContinue(deviceRef ref, uint32_t lba, void* buffer, uint32_t blockSize,
                          uint16_t count, MMC_SenseData* sense);
// The SEND OPC INFORMATION slot: the drive calibrates by itself, so nothing is sent.
int16_t MMC_SendOPC(deviceRef ref, MMC_SenseData* sense);

namespace engine::mmc {
// READ(12) of `count` blocks at `lba` (DVD media), byteCount bytes in.
int16_t Read12(deviceRef ref, uint32_t lba, uint32_t count, void* buffer, uint32_t byteCount,
               MMC_SenseData* sense, uint32_t timeoutMs = 30'000);
// READ CAPACITY: the last block's address and the block length, 8 bytes.
int16_t ReadCapacity(deviceRef ref, uint8_t* answer8, MMC_SenseData* sense);
}  // namespace engine::mmc
