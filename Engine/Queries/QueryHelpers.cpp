/*
 * Maps DVD profiles to their spec numbers, allocates disc descriptions, waits for a drive to
 * become ready and sizes a DVD medium. NewDiscInfo makes the header and its track entries one
 * calloc block, so a single free releases both. The readiness test asks the shared interface first
 * and sends the command itself only when told to.
 */
#include "Engine/Queries/QueryHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Base/ByteOrder.h"
#include "Base/Clock.h"
#include "Base/EngineErrors.h"
#include "Engine/Burn/CurrentProfile.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/MMC/MMCCommands.h"

namespace engine::queries {

uint8_t DvdSpecOf(uint16_t profile) {
    using namespace media_profile;
    switch (profile) {
        case kDvdRom:
            return 1;
        case kDvdMinusR:
            return 2;
        case kDvdMinusRwOverwrite:
        case kDvdMinusRwSequential:
            return 3;
        case kDvdPlusR:
            return 4;
        case kDvdPlusRw:
            return 5;
        case kDvdPlusRDl:
            return 6;
        case kDvdRam:
            return 7;
        case kDvdMinusRDl:
            return 8;
        default:
            return 0;
    }
}

GDT_DiscInfo* NewDiscInfo(uint16_t tracks) {
    const size_t entries = tracks == 0 ? 1 : tracks;
    auto* info = static_cast<GDT_DiscInfo*>(
        std::calloc(1, sizeof(GDT_DiscInfo) + entries * sizeof(GDT_OneTrack)));
    if (info != nullptr)
        info->trackCount = tracks;
    return info;
}

}  // namespace engine::queries

using namespace engine::queries;

int16_t waitDeviceReady(deviceRef ref, uint16_t tries, bool noMediumIsReady) {
    constexpr uint8_t kMediumNotPresent = 0x3A;
    if (ref == kImageFileDeviceRef || DC_MacX_IsPureReader(ref))
        return engine_error::kNone;
    int16_t code = engine_error::kNone;
    // Sleeps before each retry and not after the last, so 30 tries sleep 29 s at most. With no
    // tries the answer is success without asking the drive.
    for (uint16_t i = 0; i < tries; ++i) {
        if (i > 0)
            engine::CurrentClock().SleepMs(1000);
        MMC_SenseData sense;
        code = InterfaceFirst(DC_MacX_TestUnitReady(ref, &sense),
                              [&] { return MMC_TestUnitReady(ref, &sense); });
        // An empty drive then ends the wait at once; without the flag it is asked again until the
        // tries run out.
        if (noMediumIsReady && sense.code == kMediumNotPresent)
            code = engine_error::kNone;
        if (code == engine_error::kNone)
            break;
    }
    return code;
}

uint32_t getWholeDiscBlocks(deviceRef ref) {
    constexpr uint64_t kDvdBlock = 2048;
    if (!media_profile::IsDvdProfile(getCurrentProfile(ref)))
        return 0;
    uint8_t answer[8] = {};
    if (engine::mmc::ReadCapacity(ref, answer, nullptr) != engine_error::kNone)
        return 0;
    // READ CAPACITY gives the last block's address, hence the + 1, done in 64 bits so that
    // 0xFFFFFFFF cannot wrap to 0. A last address of 2,295,103 with 2048-byte blocks makes
    // 2,295,104.
    const uint64_t bytes =
        (uint64_t{byteorder::LoadBE32(answer)} + 1) * byteorder::LoadBE32(answer + 4);
    return static_cast<uint32_t>(std::min<uint64_t>(bytes / kDvdBlock, UINT32_MAX));
}
