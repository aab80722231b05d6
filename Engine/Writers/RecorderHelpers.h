#pragma once
// What the recorder writer asks of a drive beside writing.

#include <cstdint>

#include "Engine/Device/DeviceTypes.h"
#include "Engine/Writers/WriterHandle.h"

// Where the next block of a new track goes: the Next Writable Address (DVD) or the incomplete
// track's start (CD); 0 when unknown, -1 for a complete write-once DVD.
int32_t getNextWriteAddr(deviceRef ref, uint16_t dvdProfile);

// Switches the vendor buffer-underrun link of page 30h; 1 done, 0 not.
int SetupJustLink(deviceRef ref, bool on);

// Formats a DVD+RW unless it is (for a quick format) already formatted; the FORMAT UNIT's code.
int16_t formatDVDPlusRW(deviceRef ref, bool full);

// Finds how the drive protects against buffer underruns: BUFE (1), the vendor page (2), or
// not at all (0, and protection off).
void setupBufferUnderrunType(deviceRef ref, myBurnEng_Pack* h);

// The write speed in force in x, 0 when unknown.
uint16_t getCurrentSpeed(deviceRef ref, bool isDVD);
