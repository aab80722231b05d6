/*
 * Builds the headers of WAV and AIFF files of 16-bit stereo sound at 44,100 Hz from the length of
 * the whole file, header included.
 */
#include "Engine/Audio/AudioFileHeaders.h"

#include <cstring>

#include "Base/ByteOrder.h"

namespace {

constexpr uint16_t kChannels = 2;
constexpr uint16_t kBitsPerSample = 16;
constexpr uint32_t kRate = 44100;
constexpr uint16_t kFrameBytes = kChannels * kBitsPerSample / 8;
// 44,100 as an 80-bit IEEE extended number.
constexpr uint8_t kExtendedRate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};

// The parameter type accepts four-letter literals; their closing zero is not copied.
void Tag(uint8_t* at, const char (&tag)[5]) {
    std::memcpy(at, tag, 4);
}

}  // namespace

void FillWaveHeader(WaveHeader* out, uint32_t fileLength) {
    using namespace byteorder;
    uint8_t* h = out->bytes;
    Tag(h, "RIFF");
    // Leaves out the tag and this field, 8 bytes. fileLength must cover at least the header, or
    // the unsigned subtractions wrap.
    StoreLE<uint32_t>(h + 4, fileLength - 8);
    Tag(h + 8, "WAVE");
    Tag(h + 12, "fmt ");
    StoreLE<uint32_t>(h + 16, 16);
    StoreLE<uint16_t>(h + 20, 1);
    StoreLE<uint16_t>(h + 22, kChannels);
    StoreLE<uint32_t>(h + 24, kRate);
    StoreLE<uint32_t>(h + 28, kRate * kFrameBytes);
    StoreLE<uint16_t>(h + 32, kFrameBytes);
    StoreLE<uint16_t>(h + 34, kBitsPerSample);
    Tag(h + 36, "data");
    StoreLE<uint32_t>(h + 40, fileLength - WaveHeader::kBytes);
}

void FillAiffHeader(AiffHeader* out, uint32_t fileLength) {
    using namespace byteorder;
    uint8_t* h = out->bytes;
    Tag(h, "FORM");
    StoreBE<uint32_t>(h + 4, fileLength - 8);
    Tag(h + 8, "AIFF");
    Tag(h + 12, "COMM");
    StoreBE<uint32_t>(h + 16, 18);
    StoreBE<uint16_t>(h + 20, kChannels);
    StoreBE<uint32_t>(h + 22, (fileLength - AiffHeader::kBytes) / kFrameBytes);
    StoreBE<uint16_t>(h + 26, kBitsPerSample);
    std::memcpy(h + 28, kExtendedRate, sizeof kExtendedRate);
    Tag(h + 38, "SSND");
    // The size field ends at byte 46, so this counts the two zero words below plus the samples:
    // 1,764 bytes of sound give 1,772.
    StoreBE<uint32_t>(h + 42, fileLength - 46);
    StoreBE<uint32_t>(h + 46, 0);
    StoreBE<uint32_t>(h + 50, 0);
}
