#include "Platform/Emulator/Media/Medium.h"

#include <algorithm>

#include "Platform/Emulator/RecorderModel.h"

namespace platform::emulator {

uint32_t StoredBlockSize(StoredLayout layout) {
    switch (layout) {
        case StoredLayout::User2048:
            return 2048;
        case StoredLayout::Raw2352:
            return 2352;
        case StoredLayout::Mode2Body2336:
            return 2336;
    }
    return 2048;
}

uint8_t TrackInfo::IndexAt(uint32_t lba) const {
    if (lba < start)
        return 0;
    uint8_t index = 1;
    for (uint32_t first : indexes)
        if (lba >= first)
            ++index;
    return index;
}

TrackInfo WholeDataTrack(uint32_t blocks) {
    TrackInfo t;
    t.length = blocks;
    return t;
}

bool Medium::IsCd() const {
    return profile::IsCd(profile);
}
bool Medium::IsDvd() const {
    return profile::IsDvd(profile);
}

uint32_t Medium::ReadableEnd() const {
    uint32_t end = 0;
    for (const auto& s : sessions)
        end = std::max(end, s.leadOut);
    for (const auto& t : tracks)
        end = std::max(end, t.start + t.length);
    const bool overwritable = profile == profile::kDvdRam || profile == profile::kDvdPlusRw ||
                              profile == profile::kDvdMinusRwOverwrite;
    if (overwritable && capacityType == CapacityType::Formatted)
        end = std::max(end, capacity);
    return end;
}

const TrackInfo* Medium::FindTrack(uint8_t number) const {
    for (const auto& t : tracks)
        if (t.number == number)
            return &t;
    return nullptr;
}

const TrackInfo* Medium::TrackContaining(uint32_t lba) const {
    for (const auto& t : tracks)
        if (lba >= t.start && lba - t.start < t.length)
            return &t;
    return nullptr;
}

const SessionInfo* Medium::FindSession(uint8_t number) const {
    for (const auto& s : sessions)
        if (s.number == number)
            return &s;
    return nullptr;
}

const DataExtent* Medium::ExtentContaining(uint32_t lba) const {
    for (const auto& e : extents)
        if (lba >= e.lba && lba - e.lba < e.blocks)
            return &e;
    return nullptr;
}

}  // namespace platform::emulator
