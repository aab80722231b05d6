// The CD-Text of the disc in a drive, one record per track.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/EngineErrors.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/Queries/CDTextRecords.h"
#include "Engine/Queries/DiscActions.h"
#include "Engine/Queries/QueryHelpers.h"

using namespace engine::queries;

namespace {

constexpr uint16_t kAnswerBytes = 36'724;
constexpr size_t kHeader = 4;

// The packs of READ TOC format 5 in a new buffer; their byte count, 0 when there are none.
// The stated length is trusted only as far as the answer buffer and whole packs go.
size_t getReadableCDTEXTDataFromDevice(deviceRef ref, void** packs) {
    *packs = nullptr;
    std::vector<uint8_t> answer(kAnswerBytes);
    const int16_t code = InterfaceFirst(
        DC_MacX_ReadTOC(ref, 1, 5, 0, answer.data(), kAnswerBytes, nullptr),
        [&] { return MMC_GetTOC(ref, answer.data(), kAnswerBytes, 5, 0, 1, nullptr); });
    const uint16_t stated = byteorder::LoadBE16(answer.data());
    if (code != engine_error::kNone || stated < 2)
        return 0;
    size_t bytes = std::min<size_t>(stated - 2u, answer.size() - kHeader);
    bytes -= bytes % kCdTextPackBytes;
    if (bytes == 0)
        return 0;
    *packs = std::malloc(bytes);
    if (*packs == nullptr)
        return 0;
    std::memcpy(*packs, answer.data() + kHeader, bytes);
    return bytes;
}

}  // namespace

int16_t GDT_CDTEXTInfo(deviceRef ref, AudioCDText** records, uint16_t* count) {
    if (ref == kNoDeviceRef || ref == kImageFileDeviceRef || records == nullptr ||
        count == nullptr || DC_MacX_IsPureReader(ref))
        return engine_error::kBadArgument;
    *count = 0;
    *records = nullptr;
    void* rawPacks = nullptr;
    const size_t bytes = getReadableCDTEXTDataFromDevice(ref, &rawPacks);
    std::unique_ptr<void, decltype(&std::free)> packs(rawPacks, &std::free);
    if (bytes == 0)
        return engine_error::kNone;
    GDT_DiscInfo* info = nullptr;
    if (GDT_GetDiscInfo(ref, &info, nullptr) != engine_error::kNone || info == nullptr)
        return -1;
    const uint16_t tracks = info->trackCount;
    std::free(info);
    auto* array = static_cast<AudioCDText*>(std::calloc(size_t{tracks} + 1, sizeof(AudioCDText)));
    if (array == nullptr)
        return -1;
    DecodeCDTextPacks(static_cast<const uint8_t*>(packs.get()), bytes / kCdTextPackBytes, tracks,
                      array);
    *count = static_cast<uint16_t>(tracks + 1);
    *records = array;
    return engine_error::kNone;
}
