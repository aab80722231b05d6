// Volume balancing before an audio burn: every track decoded once, its level and peak
// measured, and a gain written into its record that brings it to the mean level.

#include <QLabel>
#include <QProgressBar>

#include <cstring>
#include <vector>

#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Media/AudioDecoder.h"

namespace gui {
namespace {

// 16 CD-DA blocks a read.
constexpr int kBlocksPerRead = 16;
constexpr size_t kReadBytes = kBlocksPerRead * 2352;
// Bytes of CD audio a second.
constexpr uint64_t kAudioBytesPerSecond = 176400;

struct TrackMeasure {
    uint32_t level = 0;
    uint32_t peak = 0;
};

// Sum of |sample| over little-endian 16-bit samples; `peak` keeps the largest.
uint64_t SumOfMagnitudes(const unsigned char* bytes, int count, uint32_t& peak) {
    uint64_t sum = 0;
    for (int i = 0; i + 1 < count; i += 2) {
        const auto sample = static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8));
        const uint32_t magnitude = sample < 0 ? static_cast<uint32_t>(-int32_t{sample})
                                              : static_cast<uint32_t>(sample);
        sum += magnitude;
        if (magnitude > peak)
            peak = magnitude;
    }
    return sum;
}

}  // namespace

// The audio pass's hook: it runs here when balancing is on and the layout has more than one
// track; with balancing off the pass resets the gains instead.
void BaseLayoutWinCtlr::balanceAudioVolume() {
    ALVolumeBalance();
}

void BaseLayoutWinCtlr::ALVolumeBalance() {
    FS_List* list = nullptr;
    uint64_t expectedBytes = 0;
    QPointer<QProgressBar> bar;
    platform::kit::performOnMainThread(
        [&] {
            list = ALgetAudioListRef();
            expectedBytes = totalTimeInSeconds * kAudioBytesPerSecond;
            if (auto* text = outlet<QLabel>(QStringLiteral("PStextField")))
                text->clear();
            bar = outlet<QProgressBar>(QStringLiteral("PSprogressBar"));
            if (bar != nullptr)
                bar->setRange(0, 100);
        },
        true);
    if (list == nullptr)
        return;
    const auto showProgress = [bar](int percent) {
        platform::kit::performOnMainThread(
            [bar, percent] {
                if (bar != nullptr)
                    bar->setValue(percent);
            },
            false);
    };

    const uint32_t count = TrackCount(list);
    std::vector<TrackMeasure> measures;
    measures.reserve(count);
    std::vector<unsigned char> buffer(kReadBytes);
    uint64_t decodedBytes = 0;
    int shownPercent = -1;
    int64_t levelSum = 0;
    for (uint32_t i = 0; i < count && !cancelConvert; ++i) {
        const char* path = GetFullPathNameNode(NodeAtIndex(list, static_cast<uint32_t>(i)));
        MP3Reader* decoder = initAudio(path);
        uint64_t blockSum = 0;
        uint32_t blocks = 0;
        TrackMeasure measure;
        // A cancel waits for the end of the track.
        for (;;) {
            std::memset(buffer.data(), 0, buffer.size());
            int bytes = 0;
            GetNextCDDABlock(decoder, kBlocksPerRead, reinterpret_cast<char*>(buffer.data()),
                             &bytes, 1);
            // The read that delivers nothing ends the track and is no block.
            if (bytes <= 0)
                break;
            const uint64_t sum = SumOfMagnitudes(buffer.data(), bytes, measure.peak);
            blockSum += sum / (4 * static_cast<uint64_t>(bytes));
            ++blocks;
            decodedBytes += static_cast<uint64_t>(bytes);
            if (expectedBytes > 0) {
                const int percent = static_cast<int>(
                    std::min(100.0, static_cast<double>(decodedBytes) /
                                        static_cast<double>(expectedBytes) * 100.0));
                if (percent != shownPercent)
                    showProgress(shownPercent = percent);
            }
        }
        termAudio(decoder);
        measure.level = blocks > 0 ? static_cast<uint32_t>(blockSum / blocks) : 0;
        levelSum += measure.level;
        measures.push_back(measure);
    }
    if (cancelConvert || measures.size() != count || count == 0)
        return;

    const int64_t overall = levelSum / static_cast<int64_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
        AudioTrackInfo* info = TrackRecord(NodeAtIndex(list, static_cast<uint32_t>(i)));
        if (info == nullptr)
            continue;
        info->gain = BalancedGain(measures[i].level, overall, measures[i].peak);
        ClearCDSourcePath(info);
    }
}

}  // namespace gui
