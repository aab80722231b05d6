// The quick check: is the file a program stream with a system header and a sequence header,
// and what are its picture and its length. A stream begins with its first pack: a file that
// holds start codes only further in (an MP4's or a Matroska file's length fields read as one)
// is another kind of file.

#include <algorithm>
#include <cmath>
#include <optional>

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

// Zero bytes may stuff a stream ahead of its first start code, within the first window.
constexpr uint32_t kMostLeadingZeros = mpeg::kWindowBytes - 16;
constexpr uint32_t kPackHeaderBytes = 12;  // an MPEG-1 pack header; MPEG-2's is longer

bool Bit(uint8_t byte, int bit) {
    return ((byte >> bit) & 1) != 0;
}

// The system clock reference's marker bits, in the MPEG-1 layout (0010 first) or the MPEG-2
// one (01 first): bytes that merely begin with a pack start code have them by chance only.
bool PackHeaderMarked(const uint8_t* b) {
    if ((b[4] >> 4) == 0x2)
        return Bit(b[4], 0) && Bit(b[6], 0) && Bit(b[8], 0) && Bit(b[9], 7) && Bit(b[11], 0);
    if ((b[4] >> 6) == 0x1)
        return Bit(b[4], 2) && Bit(b[6], 2) && Bit(b[8], 2) && Bit(b[9], 0);
    return false;
}

// Where the file's first pack header lies when the file begins with one (after zero bytes
// alone), marked as a pack header is.
std::optional<uint64_t> OpeningPack(ScanWindow& window) {
    const uint32_t held = window.HeldFrom(0, kPackHeaderBytes);
    if (held == 0)
        return std::nullopt;
    const uint8_t* b = window.At(0);
    const uint32_t zerosEnd = std::min(held, kMostLeadingZeros);
    uint32_t first = 0;
    while (first < zerosEnd && b[first] == 0)
        ++first;
    if (first < 2 || first + kPackHeaderBytes - 2 > held || b[first] != 0x01 ||
        b[first + 1] != mpeg::kPackHeader || !PackHeaderMarked(b + first - 2))
        return std::nullopt;
    return first - 2;
}

std::optional<mpeg::PackInfo> FirstPackWithSystemHeader(ScanWindow& window, uint64_t from) {
    for (uint64_t pos = from;;) {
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
    // A picture of no size is no picture: the bytes were something else's.
    return info->width != 0 && info->height != 0;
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
    const std::optional<uint64_t> opening = OpeningPack(window);
    if (!opening)
        return 0;
    const auto pack = FirstPackWithSystemHeader(window, *opening);
    if (!pack)
        return 0;
    // Nothing of a refused file is kept: callers read the version of what answered 0.
    MU_MPEG_Info found{};
    found.mpegVersion = (window.Byte(pack->start + 4) >> 6) == 0 ? 1 : 2;
    if (!ReadSequenceHeader(window, pack->start, &found))
        return 0;
    *info = found;
    info->fileSize = static_cast<uint32_t>(window.Size());
    info->duration = std::trunc(LastPackClock(window));
    info->magic = kMU_Magic;
    return 1;
}
