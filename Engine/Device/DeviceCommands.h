#pragma once
// Exclusive access to a drive and execution of one command block.

#include <cstdint>

#include "Base/SenseData.h"
#include "Engine/Device/DeviceTypes.h"

// lock != 0 takes the drive for this program (0 when already taken; takes do not nest);
// lock == 0 releases it.
int16_t DC_LockDevice(deviceRef ref, int lock);

// Runs one command block and waits for its end. `sense` may be null; it is cleared first and
// filled when the command ends with a status other than GOOD. A time-out of 0 means a long one.
int16_t DC_ExecuteMMCCmd_Sync(deviceRef ref, unsigned char* cdb, unsigned char cdbLength,
                              unsigned char* buffer, uint32_t byteCount, DC_DataInOut direction,
                              uint32_t timeoutMs, MMC_SenseData* sense);

// Ask the system to unmount / mount the drive's medium and wait for it; 1 when the drive has
// a device node and the request succeeded ("nothing mounted" counts as unmounted), 0 when it
// failed, kPlatformCommandFailed when the system's tool did not answer within its limit.
int DC_MacX_UnmountMedia(deviceRef ref);
int DC_MacX_MountMedia(deviceRef ref);
// 1 when the system has the drive's medium mounted, else 0; asked of the mount table, without
// running a tool, so the windows may ask on their main thread.
int DC_MacX_IsMediaMounted(deviceRef ref);

// The command-block length a SCSI-attached drive gets for `opcode`.
unsigned char getSCSICDBSize(unsigned char opcode, unsigned char length);
