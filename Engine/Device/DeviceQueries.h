#pragma once
// Queries that leave the drive shared (no exclusive hold, no unmount). -1 asks the caller to
// send the command itself through DC_ExecuteMMCCmd_Sync: the drive is held by this program or
// the AppKit version gate is closed.

#include <cstdint>

#include "Base/SenseData.h"
#include "Engine/Device/DeviceTypes.h"

inline constexpr int16_t kQuerySendItYourself = -1;

int16_t DC_MacX_GetTrayState(deviceRef ref, uint8_t* state);  // *state 1 = tray open
int16_t DC_MacX_SetTrayState(deviceRef ref, uint8_t state);   // 1 = open, 0 = close
int16_t DC_MacX_ReadTOC(deviceRef ref, int msf, uint8_t format, uint8_t trackOrSession,
                        void* buffer, uint16_t size, MMC_SenseData* sense);
int16_t DC_MacX_ReadDiscInfo(deviceRef ref, void* buffer, uint16_t size, MMC_SenseData* sense);
int16_t DC_MacX_ReadTrackInfo(deviceRef ref, uint8_t addressType, uint32_t lbaOrNumber,
                              void* buffer, uint16_t size, MMC_SenseData* sense);
int16_t DC_MacX_GetConfiguration(deviceRef ref, uint8_t requestType, uint16_t startingFeature,
                                 void* buffer, uint16_t size, MMC_SenseData* sense);
int16_t DC_MacX_ModeSense10(deviceRef ref, uint8_t pageCode, uint8_t pageControl, uint16_t size,
                            void* buffer, MMC_SenseData* sense);
int16_t DC_MacX_TestUnitReady(deviceRef ref, MMC_SenseData* sense);
int16_t DC_MacX_ReadFormatCapabilities(deviceRef ref, void* buffer, uint16_t size,
                                       MMC_SenseData* sense);
int16_t DC_MacX_GetPerformance(deviceRef ref, uint8_t dataType, uint32_t startLBA,
                               uint16_t maxDescriptors, uint8_t type, void* buffer, uint16_t size,
                               MMC_SenseData* sense);

// What the system knows of the drive's medium, without unmounting it: the device node in
// `path` (when pathSize >= 12 and it fits), a malloc'ed copy of a CD's full TOC (READ TOC
// format 2 in MSF form; the caller frees it) and, for a DVD, the blocks in use. Outputs are
// cleared first; a drive without a medium answers 0 with them empty. -1171 for no drive; -1
// (nothing sent, outputs empty) while this program holds the drive.
int16_t DC_MacX_GetTOCnBSDPath(deviceRef ref, uint8_t** toc, int* tocLength, char* path,
                               uint16_t pathSize, bool raw, uint32_t* dvdBlocks);
