/*
 * Formats a DVD-RW after comparing the capacity the drive offers with the track's need, then waits
 * for the drive. Only a successful capacity query can refuse the format; when the query fails,
 * FORMAT UNIT is sent anyway.
 */
#include "Base/ByteOrder.h"
#include "Base/Clock.h"
#include "Base/Diagnostics.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/MMC/MMCUtilities.h"
#include "Engine/Rewritable/DVDRewritable.h"

namespace {

constexpr uint8_t kQuick = 0x15;
constexpr uint8_t kQuickGrow = 0x13;
constexpr uint32_t kEccBlock = 16;
constexpr uint32_t kSettleMs = 15'000;
constexpr uint32_t kReadySeconds = 1200;

}  // namespace

int16_t quickFormatDVDMinusRW(deviceRef ref, bool sequential, uint32_t blocks) {
    // Rounded up to whole ECC blocks, in 64 bits so that the sum cannot wrap: 1000 becomes 1008,
    // 1008 stays.
    const uint64_t target = (uint64_t{blocks} + kEccBlock - 1) / kEccBlock * kEccBlock;
    const uint8_t type = sequential ? kQuick : kQuickGrow;
    // Format options valid, one descriptor of 8 bytes: no block count, the type, 16.
    uint8_t list[12] = {0x00, 0x80, 0x00, 0x08, 0, 0, 0, 0, static_cast<uint8_t>(type << 2),
                        0x00, 0x00, 0x10};
    uint8_t descriptor[8];
    if (MMC_Util_SearchFormatCapacity(ref, type, descriptor, 0) == 0 &&
        byteorder::LoadBE32(descriptor) < target) {
        engine::DiagLine("quick format: the disc offers %u blocks, the track needs %llu",
                         byteorder::LoadBE32(descriptor), static_cast<unsigned long long>(target));
        return kFormatCapacityTooSmall;
    }
    const int16_t rc = MMC_FormatUnit(ref, list, sizeof list, nullptr);
    // The waits run even after a failed FORMAT UNIT, and their results do not change `rc`.
    engine::CurrentClock().SleepMs(kSettleMs);
    MMC_WaitTestUnitReady(ref, kReadySeconds);
    MMC_TestUnitReady(ref, nullptr);
    return rc;
}
