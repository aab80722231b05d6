/*
 * Rewrites big-endian sector numbers inside an IFO image held in memory and tells the caller
 * whether anything changed. PatchVideoManager sends its writes through PatchField, which takes its
 * bounds check from ReadField, so a field outside the span is skipped, not written.
 */
#include "Engine/DPMs/UDF/IfoPatch.h"

#include <algorithm>

#include "Base/ByteOrder.h"

namespace dvdvideo {
namespace {

constexpr uint64_t kSectorBytes = 2048;
constexpr uint64_t kTitleEntriesAt = 8;
constexpr uint64_t kTitleEntryBytes = 12;
constexpr uint64_t kTitleSetByte = 6;
constexpr uint64_t kTitleSetStart = 8;

}  // namespace

std::optional<uint32_t> ReadField(std::span<const uint8_t> bytes, uint64_t offset) {
    // The offset is compared first so that the subtraction cannot wrap; testing offset + 4 instead
    // could overflow for a huge offset.
    if (offset > bytes.size() || bytes.size() - offset < 4)
        return std::nullopt;
    return byteorder::LoadBE32(bytes.data() + offset);
}

bool PatchField(std::span<uint8_t> bytes, uint64_t offset, uint32_t value) {
    const auto current = ReadField(bytes, offset);
    if (!current || *current == value)
        return false;
    byteorder::StoreBE32(bytes.data() + offset, value);
    return true;
}

bool PatchVideoManager(std::span<uint8_t> ifo, std::optional<uint32_t> menuVob,
                       std::span<const uint32_t> setStarts) {
    bool changed = menuVob && PatchField(ifo, kMenuVobField, *menuVob);
    const auto tableSector = ReadField(ifo, kTitleVobField);
    if (!tableSector)
        return changed;
    // Widened before multiplying: sector 0x200000 times 2048 is 2^32, which 32 bits would wrap to
    // 0.
    const uint64_t table = uint64_t{*tableSector} * kSectorBytes;
    if (table + kTitleEntriesAt > ifo.size())
        return changed;
    // The count says 65,535 at most; only the entries inside the file are looked at.
    const uint64_t inside = (ifo.size() - table - kTitleEntriesAt) / kTitleEntryBytes;
    const uint64_t titles = std::min<uint64_t>(byteorder::LoadBE16(ifo.data() + table), inside);
    for (uint64_t i = 0; i < titles; ++i) {
        // With the table at 2048, entry 2 starts at 2048 + 8 + 24 = 2080, its set number is at
        // 2086 and its set start at 2088.
        const uint64_t entry = table + kTitleEntriesAt + i * kTitleEntryBytes;
        const uint8_t set = ifo[entry + kTitleSetByte];
        // Set numbers count from 1, so a 0 must be refused before it is used as set - 1.
        if (set >= 1 && set <= setStarts.size() && setStarts[set - 1] != kNoTitleSet)
            changed |= PatchField(ifo, entry + kTitleSetStart, setStarts[set - 1]);
    }
    return changed;
}

}  // namespace dvdvideo
