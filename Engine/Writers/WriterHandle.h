#pragma once
// The handle of one destination writer, made by CDWriterEx_CreateCD and freed by
// CDWriterEx_CloseCD; used by its write thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Base/SenseData.h"
#include "Engine/Burn/RecorderFailure.h"
#include "Engine/Device/DeviceTypes.h"
#include "Engine/Device/DriveHold.h"
#include "Engine/DiscImage/CDImageFile.h"

struct myBurnEng_Pack {
    ::deviceRef deviceRef = kNoDeviceRef;
    int32_t nextWriteAddr = 0;
    uint8_t trackNumber = 0;
    bool bFinalize = false;
    bool bDiscAtOnce = false;
    bool bTestWrite = false;
    bool bBurnProof = false;
    uint32_t burnProofType = 0;  // 0 none, 1 BUFE of page 05h, 2 the vendor page 30h
    uint16_t sessionsOpened = 0;
    uint16_t sessionCount = 0;
    std::unique_ptr<CDImageFile> image;  // image writer only
    uint16_t currentSpeed = 0;
    uint16_t dvdProfile = 0;  // above 10h and up to 2Bh, else 0
    bool bWriteContinue = false;
    bool wroteBlocks = false;  // a WRITE of this handle was taken
    // The catalogue number of the session being written, for its tracks written at once.
    std::string mcn;
    MMC_SenseData sense;  // of the failure told
    RecorderFailure failure;  // the failure told: the first, unless a later one says more
    // Every failure of a recorder command, in order, until the write thread takes them for
    // its log.
    std::vector<RecorderFailure> failures;
    // Recorder writer: the exclusive hold taken at open, given back when the handle goes (a
    // burn that ends, fails or is cancelled leaves the recorder free for the tray and media
    // queries that follow).
    std::optional<engine::device::ScopedDriveHold> driveHold;
};

inline constexpr uint32_t kBurnProofNone = 0;
inline constexpr uint32_t kBurnProofBufe = 1;
inline constexpr uint32_t kBurnProofVendorPage = 2;
