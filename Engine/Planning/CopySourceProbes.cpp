#include "Engine/Planning/CopySourceProbes.h"

#include <algorithm>
#include <vector>

#include "Engine/DPMs/Tracks/DriveBlockReads.h"
#include "Engine/DiscImage/CDImageFile.h"
#include "Engine/MMC/MMCCommands.h"

namespace {

constexpr uint32_t kQBytes = 16;
constexpr uint8_t kAdrPosition = 1;
// A Q frame of another kind (catalogue number, ISRC) comes at most once in ten blocks.
constexpr uint32_t kOtherFramesInARow = 3;
constexpr uint32_t kAudioBlockBytes = 2352;
constexpr uint8_t kReadCdAudio = 0x04;
constexpr uint8_t kReadCdUserData = 0x10;
constexpr uint8_t kLastIndex = 99;

uint8_t FromBcd(uint8_t value) {
    return static_cast<uint8_t>((value >> 4) * 10 + (value & 0x0F));
}

// Track and index of the first position frame from `lba` on, before `limit`.
struct QPlace {
    enum class Kind { Position, NoPosition, Unreadable } kind = Kind::NoPosition;
    uint8_t track = 0;
    uint8_t index = 0;
    // Before index `index` of track `track`: Q positions only grow along a disc.
    bool Before(uint8_t t, uint8_t i) const { return track < t || (track == t && index < i); }
};

QPlace PlaceAt(deviceRef source, uint32_t lba, uint32_t limit) {
    for (uint32_t at = lba; at < limit && at - lba < kOtherFramesInARow; ++at) {
        uint8_t q[kQBytes] = {};
        if (MMC_ReadCDSubChannelQ(source, at, 1, q, nullptr) != 0)
            return {QPlace::Kind::Unreadable};
        if ((q[0] & 0x0F) == kAdrPosition)
            return {QPlace::Kind::Position, FromBcd(q[1]), FromBcd(q[2])};
    }
    return {};
}

enum class QMark { PreGap, Other, Unknown };

// Whether `lba` lies in track `track`'s index 0, by the first position frame from it on.
QMark MarkAt(deviceRef source, uint8_t track, uint32_t lba, uint32_t limit) {
    const QPlace place = PlaceAt(source, lba, limit);
    if (place.kind == QPlace::Kind::Unreadable)
        return QMark::Unknown;
    return place.kind == QPlace::Kind::Position && place.track == track && place.index == 0
               ? QMark::PreGap
               : QMark::Other;
}

// The first block in (`low`, `high`] whose position lies at or after index `index` of track
// `track`, given that `low` lies before it and `high` does not; the search stops at a block
// whose Q tells nothing (0).
uint32_t FirstBlockFrom(deviceRef source, uint8_t track, uint8_t index, uint32_t low, uint32_t high,
                        uint32_t limit) {
    while (high - low > 1) {
        const uint32_t middle = low + (high - low) / 2;
        const QPlace place = PlaceAt(source, middle, limit);
        if (place.kind != QPlace::Kind::Position)
            return 0;
        if (place.Before(track, index))
            low = middle;
        else
            high = middle;
    }
    return high;
}

SourceBlocks Classify(const std::vector<uint8_t>& blocks) {
    return std::all_of(blocks.begin(), blocks.end(), [](uint8_t b) { return b == 0; })
               ? SourceBlocks::Silent
               : SourceBlocks::Sound;
}

}  // namespace

uint32_t DrivePreGap(deviceRef source, uint8_t track, uint32_t previousStart, uint32_t start) {
    if (start <= previousStart + 1 || MarkAt(source, track, start - 1, start) != QMark::PreGap)
        return 0;
    // Index 0 runs up to the start: the first block of it lies after `low` and at `high`.
    uint32_t low = previousStart;
    uint32_t high = start - 1;
    while (high - low > 1) {
        const uint32_t middle = low + (high - low) / 2;
        if (MarkAt(source, track, middle, start) == QMark::PreGap)
            high = middle;
        else
            low = middle;
    }
    return start - high;
}

std::vector<uint32_t> DriveLaterIndexes(deviceRef source, uint8_t track, uint32_t start,
                                        uint32_t end) {
    std::vector<uint32_t> starts;
    if (end <= start + 1)
        return starts;
    // Most tracks end in index 1: one frame tells so.
    const QPlace last = PlaceAt(source, end - 1, end);
    const QPlace first = PlaceAt(source, start, end);
    if (last.kind != QPlace::Kind::Position || first.kind != QPlace::Kind::Position ||
        !first.Before(track, 2) || last.Before(track, 2))
        return starts;
    uint32_t low = start;
    for (uint8_t index = 2; index <= kLastIndex && !last.Before(track, index); ++index) {
        const uint32_t at = FirstBlockFrom(source, track, index, low, end - 1, end);
        const QPlace place = PlaceAt(source, at, end);
        if (at == 0 || place.kind != QPlace::Kind::Position || place.track != track)
            break;
        starts.push_back(at - start);
        // A source that skips numbers keeps its points, in order, under the next numbers.
        index = std::max(index, place.index);
        low = at;
    }
    return starts;
}

SourceBlocks DriveAudioBlocks(deviceRef source, uint32_t lba, uint32_t count) {
    std::vector<uint8_t> blocks(size_t{count} * kAudioBlockBytes);
    const DriveReadCommand command{false, kReadCdAudio, kReadCdUserData, kAudioBlockBytes};
    if (count == 0 || ReadDriveBlocks(source, command, lba, count, blocks.data(), nullptr) != 0)
        return SourceBlocks::Unreadable;
    return Classify(blocks);
}

SourceBlocks ImageTrackBlocks(CDImageFile& image, uint16_t track, uint32_t first, uint32_t count) {
    QRZTRACK entry;
    if (count == 0 || image.GetTrackInfo(track, &entry) != 0 || entry.blockSize == 0)
        return SourceBlocks::Unreadable;
    std::vector<uint8_t> blocks(size_t{count} * entry.blockSize);
    if (image.ReadTrackData(track, first, blocks.data(), count) != count)
        return SourceBlocks::Unreadable;
    return Classify(blocks);
}
