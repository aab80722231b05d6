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

uint8_t FromBcd(uint8_t value) {
    return static_cast<uint8_t>((value >> 4) * 10 + (value & 0x0F));
}

enum class QMark { PreGap, Other, Unknown };

// Whether `lba` lies in track `track`'s index 0, by the first position frame from it on.
QMark MarkAt(deviceRef source, uint8_t track, uint32_t lba, uint32_t limit) {
    for (uint32_t at = lba; at < limit && at - lba < kOtherFramesInARow; ++at) {
        uint8_t q[kQBytes] = {};
        if (MMC_ReadCDSubChannelQ(source, at, 1, q, nullptr) != 0)
            return QMark::Unknown;
        if ((q[0] & 0x0F) != kAdrPosition)
            continue;
        return FromBcd(q[1]) == track && q[2] == 0 ? QMark::PreGap : QMark::Other;
    }
    return QMark::Other;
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
