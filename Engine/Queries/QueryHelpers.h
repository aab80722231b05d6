#pragma once
// Helpers the disc queries, the disc actions and the speed queries share.

#include <cstdint>
#include <string>
#include <string_view>

#include "Base/SenseData.h"
#include "Engine/Device/DeviceQueries.h"
#include "Engine/Device/DeviceTypes.h"
#include "Engine/Queries/DiscQueries.h"
#include "Engine/Utilities/DiscCodes.h"

namespace engine::queries {

// The shared device interface's answer, or the command sent on our own when it asks for that.
template <typename Send>
int16_t InterfaceFirst(int16_t interfaceCode, Send send) {
    return interfaceCode == kQuerySendItYourself ? send() : interfaceCode;
}

// The DVDSpec of a profile: 0 none, 1 DVD-ROM ... 8 DVD-R DL.
uint8_t DvdSpecOf(uint16_t profile);

// A cleared record with room for max(1, tracks) entries and trackCount set; null when out of
// memory.
GDT_DiscInfo* NewDiscInfo(uint16_t tracks);

// READ SUB-CHANNEL's answer of the catalogue number (format 2) or of a track's ISRC (3): its
// 4-byte header and the format's 20 bytes.
inline constexpr size_t kSubChannelAnswerBytes = 24;
// The code of the answer into `out` (kGdtIsrcBytes or kGdtCatalogueNumberBytes), NUL-ended;
// empty unless the answer marks it valid and every character is one such a code has.
void SubChannelCode(const uint8_t (&answer)[kSubChannelAnswerBytes], bool isrc, char* out);
using engine::IsCatalogueNumber;
using engine::IsIsrc;

}  // namespace engine::queries

// Up to `tries` TEST UNIT READY, 1 s apart; 0 at once for the image device and pure readers.
int16_t waitDeviceReady(deviceRef ref, uint16_t tries, bool noMediumIsReady);
// A pure reader's disc from what the system knows of its medium. -1 without a disc.
int16_t discInfoFromPureReader(deviceRef ref, GDT_DiscInfo** info, MMC_SenseData* sense,
                               char* rawPath);
// A full TOC (READ TOC format 2, MSF) of `tocBytes` bytes as a disc description.
int16_t tocToDiscInfo(const uint8_t* toc, uint32_t tocBytes, GDT_DiscInfo** info);
// 1 when the drive whose device node is `node` holds a CD (*ref then names the drive); else 0.
int CdDriveOfDeviceNode(const std::string& node, deviceRef* ref);
// Blocks of the DVD medium in the drive; 0 when none.
uint32_t getWholeDiscBlocks(deviceRef ref);
// Blocks the file systems at the start of a rewritable DVD use, rounded up to 16.
uint32_t getUsedSpaceFromDVDRWMedia(deviceRef ref, uint32_t* flags);
