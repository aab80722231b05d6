#include "Platform/Emulator/Writing/RandomWriter.h"

#include <algorithm>
#include <string>

#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/RecorderModel.h"
#include "Platform/Emulator/Writing/BlockStore.h"

namespace platform::emulator {

namespace {

constexpr uint8_t kQuickGrow = 0x13;
constexpr uint8_t kQuick = 0x15;
constexpr uint8_t kDvdPlusRwFull = 0x26;
constexpr uint32_t kAllBlocks = 0xFFFFFFFF;

// DVD-RW restricted overwrite formats: full, quick grow, quick.
bool MakesRestrictedOverwrite(uint8_t type) {
    return type == 0x00 || type == 0x10 || type == 0x13 || type == 0x15;
}

bool Lists(const Medium& m, uint8_t type, uint32_t blocks) {
    for (const FormatDescriptor& f : m.formats)
        if (f.type == type && blocks <= f.blocks)
            return true;
    return false;
}

}  // namespace

bool IsRandomAccess(uint16_t p) {
    return p == profile::kDvdPlusRw || p == profile::kDvdRam || p == profile::kDvdMinusRwOverwrite;
}

std::optional<Sense> WriteRandom(Medium& m, const WriteRequest& w) {
    if (m.capacityType != CapacityType::Formatted)
        return sense::kMediumNotFormatted;
    if (uint64_t{w.count} * 2048 != w.bytes)
        return sense::kInvalidFieldInCdb;
    if (uint64_t{w.lba} + w.count > m.capacity)
        return sense::kLbaOutOfRange;
    // Restricted overwrite takes whole packets of 16 blocks only.
    const bool packets = m.profile == profile::kDvdMinusRwOverwrite;
    if (packets && (w.lba % kDvdEccBlock != 0 || w.count % kDvdEccBlock != 0))
        return sense::kInvalidAddressForWrite;
    std::string error;
    if (!PrepareRandomWrites(m, &error) ||
        !StoreBlocks(m, w.lba, StoredLayout::User2048, w.data, w.count, &error))
        return sense::kWriteError;
    m.writtenEnd = std::max(m.writtenEnd, w.lba + w.count);
    // Restricted overwrite: the track reaches as far as the disc has been written.
    if (packets && !m.tracks.empty())
        m.tracks.front().length = std::max(m.tracks.front().length, m.writtenEnd);
    return std::nullopt;
}

std::optional<Sense> FormatMedium(Medium& m, uint8_t type, uint32_t blocks) {
    const bool minusRw =
        m.profile == profile::kDvdMinusRwSequential || m.profile == profile::kDvdMinusRwOverwrite;
    if (!m.erasable || m.IsCd())
        return sense::kCannotFormat;
    // A DVD+RW is always formatted whole: drives take all ones for its size, as tools send.
    if (type == kDvdPlusRwFull && blocks == kAllBlocks)
        blocks = 0;
    if (!Lists(m, type, blocks) || (minusRw && !MakesRestrictedOverwrite(type)))
        return sense::kInvalidFieldInParameterList;
    // Quick grow extends a restricted overwrite disc: what it holds stays.
    const bool grows = type == kQuickGrow && m.profile == profile::kDvdMinusRwOverwrite &&
                       m.capacityType == CapacityType::Formatted;
    if (grows)
        return std::nullopt;
    DropStoredBlocks(m);
    m.writtenEnd = 0;
    if (minusRw) {
        m.profile = profile::kDvdMinusRwOverwrite;
        if (!Lists(m, kQuickGrow, 0))
            m.formats.push_back({m.capacity, kQuickGrow, kDvdEccBlock});
    }
    MarkFormatted(m);
    // A quick format prepares the lead-in alone; its one track starts empty.
    if (minusRw && type == kQuick)
        m.tracks.front().length = 0;
    return std::nullopt;
}

}  // namespace platform::emulator
