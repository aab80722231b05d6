// The catalogue number and the ISRCs a CD carries in its Q sub-channel, by READ SUB-CHANNEL.

#include <cstring>
#include <string_view>

#include "Base/EngineErrors.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/Queries/DiscQueries.h"
#include "Engine/Queries/QueryHelpers.h"

using engine::queries::kSubChannelAnswerBytes;
using engine::queries::SubChannelCode;

namespace {

constexpr uint8_t kCatalogueFormat = 0x02;
constexpr uint8_t kIsrcFormat = 0x03;
constexpr size_t kValidAt = 8;  // MCVAL / TCVAL in bit 7
constexpr size_t kCodeAt = 9;
constexpr uint8_t kValid = 0x80;

// Turns away refs that stand for no command-taking drive before anything is sent, leaving the
// caller's answer as it was.
int16_t ReadCode(deviceRef ref, uint8_t format, uint8_t track, uint8_t* answer,
                 MMC_SenseData* sense) {
    if (ref == kNoDeviceRef || ref == kImageFileDeviceRef || ref == kIsoWriterDeviceRef ||
        DC_MacX_IsPureReader(ref))
        return engine_error::kBadArgument;
    return MMC_ReadSubChannel(ref, format, track, answer, kSubChannelAnswerBytes, sense);
}

}  // namespace

namespace engine::queries {

void SubChannelCode(const uint8_t (&answer)[kSubChannelAnswerBytes], bool isrc, char* out) {
    // The kGdt sizes count the closing NUL. The answer has 24 - 9 = 15 bytes from kCodeAt on, so
    // no code may be longer than that.
    const size_t length = isrc ? kGdtIsrcBytes - 1 : kGdtCatalogueNumberBytes - 1;
    // Emptied first, so both early returns below leave an empty string.
    out[0] = '\0';
    if ((answer[kValidAt] & kValid) == 0)
        return;
    // A code that does not pass is never handed on to be written on another disc.
    const std::string_view code(reinterpret_cast<const char*>(answer + kCodeAt), length);
    if (isrc ? !IsIsrc(code) : !IsCatalogueNumber(code))
        return;
    std::memcpy(out, code.data(), length);
    out[length] = '\0';
}

}  // namespace engine::queries

int16_t GDT_GetMediaCatalogueNumber(deviceRef ref, char mcn[kGdtCatalogueNumberBytes],
                                    MMC_SenseData* sense) {
    if (mcn == nullptr)
        return engine_error::kBadArgument;
    mcn[0] = '\0';
    // Zeroed so that bytes the drive leaves unwritten read as not valid instead of as stray
    // characters.
    uint8_t answer[kSubChannelAnswerBytes] = {};
    if (int16_t rc = ReadCode(ref, kCatalogueFormat, 0, answer, sense))
        return rc;
    // A disc without a valid number is no error: the call succeeds and mcn stays empty, so callers
    // must test the string and not just the code.
    SubChannelCode(answer, false, mcn);
    return engine_error::kNone;
}

int16_t GDT_GetTrackIsrc(deviceRef ref, uint8_t track, char isrc[kGdtIsrcBytes],
                         MMC_SenseData* sense) {
    if (isrc == nullptr)
        return engine_error::kBadArgument;
    isrc[0] = '\0';
    uint8_t answer[kSubChannelAnswerBytes] = {};
    // Unlike the catalogue number, which belongs to the disc and is asked for with track 0, an
    // ISRC belongs to one track. An empty string with success again means that none was found.
    if (int16_t rc = ReadCode(ref, kIsrcFormat, track, answer, sense))
        return rc;
    SubChannelCode(answer, true, isrc);
    return engine_error::kNone;
}
