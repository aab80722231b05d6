// The quick check: is the file a program stream with a system header and a sequence header,
// and what are its picture and its length.

#include <cmath>

#include "Base/Diagnostics.h"
#include "Engine/MPEG/Clocks.h"
#include "Engine/MPEG/PackReader.h"
#include "Engine/MPEG/ScannerHandle.h"
#include "Engine/MPEG/StartCodes.h"

namespace {

using mpeg::ScanWindow;

constexpr double kFrameRates[16] = {0,  23.976, 24, 25, 29.97, 30, 50, 59.94,
                                    60, 0,      0,  0,  0,     0,  0,  0};
constexpr uint64_t kSequenceHeaderBytes = 8;
constexpr uint64_t kClockOffset = 4;  // from the pack header's start code

// An MPEG audio frame (FF Fx / FF Ex sync) is no program stream.
bool StartsAsAudioFrame(ScanWindow& window) {
    const uint8_t first = window.Byte(0);
    const uint8_t second = window.Byte(1);
    return first == 0xFF && (second == 0xF0 || second == 0xE0);
}

std::optional<mpeg::PackInfo> FirstPackWithSystemHeader(ScanWindow& window) {
    for (uint64_t pos = 0;;) {
        auto pack = mpeg::ReadPack(window, pos, false);
        if (!pack || pack->system)
            return pack;
        pos = pack->start + pack->length;
    }
}

bool ReadSequenceHeader(ScanWindow& window, uint64_t from, MU_MPEG_Info* info) {
    const auto header = mpeg::FindForward(window, from, mpeg::kSequenceHeader);
    if (!header || !window.Holds(header->position, kSequenceHeaderBytes))
        return false;
    const uint64_t s = header->position;
    info->width = static_cast<uint16_t>(window.Be16(s + 4) >> 4);
    info->height = static_cast<uint16_t>(window.Be16(s + 5) & 0x0FFF);
    const uint8_t aspectAndRate = window.Byte(s + 7);
    info->aspectRatio = aspectAndRate >> 4;
    info->frameRate = kFrameRates[aspectAndRate & 0x0F];
    return true;
}

// The clock of the last pack header whose clock bytes lie wholly inside the file.
double LastPackClock(ScanWindow& window) {
    const uint64_t size = window.Size();
    const uint64_t lastWhole = size - kClockOffset - mpeg::kClockBytes;
    const auto header = mpeg::FindBackward(window, lastWhole, mpeg::kPackHeader);
    if (!header)
        return 0;
    return mpeg::ReadPackClock(window, header->position + kClockOffset).value_or(0);
}

}  // namespace

int MU_QuickParse(MURef ref, MU_MPEG_Info* info) {
    if (info == nullptr)
        return 0;
    *info = MU_MPEG_Info{};
    if (ref == nullptr)
        return 0;
    ScanWindow window(ref->reader);
    if (!mpeg::UsableSize(window.Size())) {
        // The stream's record keeps 32 bits of size: say so instead of a bare "unusable".
        engine::DiagLine("mpeg: the file holds %llu bytes, over the 4 GB a movie may hold",
                         static_cast<unsigned long long>(window.Size()));
        return 0;
    }
    if (StartsAsAudioFrame(window))
        return 0;
    const auto pack = FirstPackWithSystemHeader(window);
    if (!pack)
        return 0;
    info->mpegVersion = (window.Byte(pack->start + 4) >> 6) == 0 ? 1 : 2;
    if (!ReadSequenceHeader(window, pack->start, info))
        return 0;
    info->fileSize = static_cast<uint32_t>(window.Size());
    info->duration = std::trunc(LastPackClock(window));
    info->magic = kMU_Magic;
    return 1;
}
