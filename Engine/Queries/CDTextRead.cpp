// The CD-Text of the disc in a drive, one record per track.

#include <cstdlib>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/CDText/CDTextDrive.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/Queries/CDTextRecords.h"
#include "Engine/Queries/DiscActions.h"
#include "Engine/Queries/QueryHelpers.h"

using namespace engine::queries;

// Takes the disc's raw CD-Text packs and its track count and has them decoded into a zeroed array,
// which becomes the caller's to free; once the arguments pass, the outputs start as null and 0, so
// a failure or a disc without packs leaves them so.
int16_t GDT_CDTEXTInfo(deviceRef ref, AudioCDText** records, uint16_t* count) {
    if (ref == kNoDeviceRef || ref == kImageFileDeviceRef || records == nullptr ||
        count == nullptr || DC_MacX_IsPureReader(ref))
        return engine_error::kBadArgument;
    *count = 0;
    *records = nullptr;
    const std::vector<uint8_t> packs = ReadCDTextPacks(ref);
    if (packs.empty())
        return engine_error::kNone;
    GDT_DiscInfo* info = nullptr;
    if (GDT_GetDiscInfo(ref, &info, nullptr) != engine_error::kNone || info == nullptr)
        return -1;
    const uint16_t tracks = info->trackCount;
    std::free(info);
    // Record 0 is the disc's, so 12 tracks need 13 records; a text the packs lack stays an empty
    // string.
    auto* array = static_cast<AudioCDText*>(std::calloc(size_t{tracks} + 1, sizeof(AudioCDText)));
    if (array == nullptr)
        return -1;
    DecodeCDTextPacks(packs.data(), packs.size() / kCdTextPackBytes, tracks, array);
    *count = static_cast<uint16_t>(tracks + 1);
    *records = array;
    return engine_error::kNone;
}
