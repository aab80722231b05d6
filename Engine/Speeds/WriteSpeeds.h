#pragma once
// Which write speeds the medium in a recorder allows, and the CD speed masks of a recorder
// the drive database does not list.

#include <cstdint>

#include "Base/SenseData.h"
#include "Engine/Device/DeviceTypes.h"

struct GDT_DDSInfo {
    uint32_t dwRWSpeedFlag;   // CD-RW write speeds: speed s sets bit s / 2
    uint32_t dwCDRSpeedFlag;  // CD-R write speeds
    uint8_t reserved[16];
    uint8_t bBurnProof;  // 1: taken to have buffer-underrun protection
};

// Speeds in x. writeOnce is set for CD media only (1 CD-R, 0 CD-RW); profile gets the DVD
// profile or 0. lowSpeed and highSpeed are refined from the drive's capabilities only when
// highSpeed is given. 0, a failed ATIP read's code, or -1104 for an unusable ATIP.
int16_t GDT_GetMediaSpeed(deviceRef ref, uint32_t* writeOnce, uint16_t* profile, uint16_t* lowSpeed,
                          uint16_t* highSpeed, MMC_SenseData* sense);

// 0 (the record cleared when the drive does not describe itself), or -1001. `sense` (may be
// null) tells why the record may not be the drive's whole answer: the sense of the
// capabilities read when it failed, else of the disc read when the drive was not ready for it
// (02/04/xx, so whether an erasable disc is in is not known); cleared otherwise.
int16_t GDT_GetDriveInfoByDDS(deviceRef ref, GDT_DDSInfo* info, MMC_SenseData* sense = nullptr);
