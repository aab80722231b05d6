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

constexpr uint8_t kSenseMediumError = 0x03;
// How far from a block that does not read the search looks block by block for one that does;
// farther it looks at doubling distances, past any damage.
constexpr uint32_t kFarthestLook = 150;

// Track and index of the first position frame from `lba` on, before `limit`. Unreadable: a
// block on the way did not read (its place is unknown); NoQ: the drive gives no Q sub-channel.
struct QPlace {
    enum class Kind { Position, NoPosition, Unreadable, NoQ } kind = Kind::NoPosition;
    uint8_t track = 0;
    uint8_t index = 0;
    // Before index `index` of track `track`: Q positions only grow along a disc.
    bool Before(uint8_t t, uint8_t i) const { return track < t || (track == t && index < i); }
};

QPlace PlaceAt(deviceRef source, uint32_t lba, uint32_t limit) {
    for (uint32_t at = lba; at < limit && at - lba < kOtherFramesInARow; ++at) {
        uint8_t q[kQBytes] = {};
        MMC_SenseData sense;
        if (MMC_ReadCDSubChannelQ(source, at, 1, q, &sense) != 0)
            return {sense.key == kSenseMediumError ? QPlace::Kind::Unreadable : QPlace::Kind::NoQ};
        if ((q[0] & 0x0F) == kAdrPosition)
            return {QPlace::Kind::Position, FromBcd(q[1]), FromBcd(q[2])};
    }
    return {};
}

struct Probe {
    uint32_t at = 0;
    QPlace place;
};

// A block near `middle` inside (`low`, `high`) whose place reads: the nearest within
// kFarthestLook blocks, else one at doubling distances beyond; Unreadable when none does,
// NoPosition or NoQ when the drive tells no place.
Probe NearestReadable(deviceRef source, uint32_t middle, uint32_t low, uint32_t high,
                      uint32_t limit) {
    for (uint64_t d = 0; d <= high - low;
         d = d < kFarthestLook ? d + 1 : std::max<uint64_t>(d * 2, kFarthestLook * 2)) {
        bool inside = false;
        for (const bool later : {true, false}) {
            if ((d == 0 && !later) || (!later && d > middle))
                continue;
            const uint64_t at = later ? middle + d : middle - d;
            if (at <= low || at >= high)
                continue;
            inside = true;
            const QPlace place = PlaceAt(source, static_cast<uint32_t>(at), limit);
            if (place.kind != QPlace::Kind::Unreadable)
                return {static_cast<uint32_t>(at), place};
        }
        if (!inside)
            break;
    }
    return {middle, {QPlace::Kind::Unreadable}};
}

// Where index `index` of track `track` begins in (`low`, `high`], `low` lying before it and
// `high` (at `highPlace`) not. Blocks that do not read are skipped: when some lie between the
// last block before and the first after, the point is not exact and `at` is the earliest block
// it can begin at.
struct Boundary {
    bool told = true;  // false: the Q sub-channel tells nothing
    bool exact = true;
    uint32_t at = 0;
    uint32_t low = 0;  // the last block found before the point
    QPlace highPlace;  // the place of the first block found after it (at `at` when exact)
    uint32_t high = 0;
};

Boundary FirstBlockFrom(deviceRef source, uint8_t track, uint8_t index, uint32_t low,
                        uint32_t high, QPlace highPlace, uint32_t limit) {
    while (high - low > 1) {
        const Probe probe = NearestReadable(source, low + (high - low) / 2, low, high, limit);
        if (probe.place.kind == QPlace::Kind::Unreadable)
            return {true, false, low + 1, low, highPlace, high};
        if (probe.place.kind != QPlace::Kind::Position)
            return {false, false, 0, 0, {}, 0};
        if (probe.place.Before(track, index)) {
            low = probe.at;
        } else {
            high = probe.at;
            highPlace = probe.place;
        }
    }
    return {true, true, high, low, highPlace, high};
}

SourceBlocks Classify(const std::vector<uint8_t>& blocks) {
    return std::all_of(blocks.begin(), blocks.end(), [](uint8_t b) { return b == 0; })
               ? SourceBlocks::Silent
               : SourceBlocks::Sound;
}

}  // namespace

FoundPreGap DrivePreGap(deviceRef source, uint8_t track, uint32_t previousStart,
                        uint32_t start) {
    if (start <= previousStart + 1)
        return {};
    // Most tracks have none: one frame tells so.
    const QPlace last = PlaceAt(source, start - 1, start);
    if (last.kind != QPlace::Kind::Unreadable &&
        (last.kind != QPlace::Kind::Position || last.Before(track, 0)))
        return {};
    // The start is index 1's by the table of contents.
    const QPlace first{QPlace::Kind::Position, track, 1};
    const Boundary b = FirstBlockFrom(source, track, 0, previousStart, start, first, start);
    if (!b.told)
        return {};
    if (b.exact)
        return {start - b.at, IndexPlace::Exact, start - b.at};
    // Without a block of index 0 that reads, the pre-gap cannot be placed.
    if (b.high == start)
        return {0, IndexPlace::Lost, 0};
    return {start - b.at, IndexPlace::Unsure, start - b.high};
}

std::vector<uint32_t> DriveLaterIndexes(deviceRef source, uint8_t track, uint32_t start,
                                        uint32_t end, std::vector<uint8_t>* unsure) {
    std::vector<uint32_t> starts;
    if (end <= start + 1)
        return starts;
    // The last block whose place reads: most tracks end in index 1, which one frame tells.
    Probe last{end - 1, PlaceAt(source, end - 1, end)};
    // A frame of another kind just before the end tells nothing; the one before it may.
    for (uint32_t d = 1; last.place.kind == QPlace::Kind::NoPosition && d < kOtherFramesInARow &&
                         end - 1 - d > start;
         ++d)
        last = {end - 1 - d, PlaceAt(source, end - 1 - d, end)};
    if (last.place.kind == QPlace::Kind::Unreadable)
        last = NearestReadable(source, last.at, start, end, end);
    if (last.place.kind != QPlace::Kind::Position || last.place.track != track ||
        last.place.Before(track, 2))
        return starts;
    // The start is index 1's by the table of contents.
    uint32_t low = start;
    for (uint8_t index = 2; index <= kLastIndex && !last.place.Before(track, index);) {
        const Boundary b =
            FirstBlockFrom(source, track, index, low, last.at, last.place, end);
        if (!b.told || b.highPlace.track != track)
            break;
        if (b.exact) {
            starts.push_back(b.at - start);
        } else {
            // Points up to the index after the blocks that do not read begin among them: each
            // at the earliest block it can (the source numbers its points one after another).
            for (uint32_t at = b.at; at <= b.high && index + (at - b.at) <= b.highPlace.index;
                 ++at) {
                starts.push_back(at - start);
                if (unsure != nullptr)
                    unsure->push_back(static_cast<uint8_t>(starts.size() + 1));
            }
        }
        // A source that skips numbers keeps its points, in order, under the next numbers.
        index = static_cast<uint8_t>(std::max<unsigned>(index, b.highPlace.index) + 1);
        low = b.high;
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
