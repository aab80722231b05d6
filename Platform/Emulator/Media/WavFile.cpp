#include "Platform/Emulator/Media/WavFile.h"

#include <algorithm>
#include <cstring>

#include "Engine/Base/ByteOrder.h"

namespace platform::emulator {

namespace {

constexpr uint16_t kPcm = 1;
constexpr uint16_t kExtensible = 0xFFFE;
constexpr int kMaxChunks = 64;

bool Fail(std::string* error, const ImageFile& file, const char* why) {
    if (error)
        *error = file.Path() + ": " + why;
    return false;
}

bool CdAudioFormat(const uint8_t* fmt, uint32_t size) {
    if (size < 16)
        return false;
    const uint16_t tag = byteorder::LoadLE16(fmt);
    const bool pcm =
        tag == kPcm || (tag == kExtensible && size >= 26 && byteorder::LoadLE16(fmt + 24) == kPcm);
    return pcm && byteorder::LoadLE16(fmt + 2) == 2 && byteorder::LoadLE32(fmt + 4) == 44100 &&
           byteorder::LoadLE16(fmt + 14) == 16;
}

}  // namespace

bool FindCdAudioData(const ImageFile& file, WavData* data, std::string* error) {
    uint8_t riff[12];
    if (file.Size() < 12 || !file.ReadAt(0, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return Fail(error, file, "not a WAV file");
    bool formatSeen = false;
    uint64_t at = 12;
    for (int chunk = 0; chunk < kMaxChunks && at + 8 <= file.Size(); ++chunk) {
        uint8_t header[8];
        if (!file.ReadAt(at, header, 8))
            return Fail(error, file, "read error");
        const uint32_t size = byteorder::LoadLE32(header + 4);
        const uint64_t body = at + 8;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            uint8_t fmt[40] = {};
            if (!file.ReadAt(body, fmt, std::min<uint32_t>(size, sizeof fmt)) ||
                !CdAudioFormat(fmt, size))
                return Fail(error, file, "not 16-bit stereo PCM at 44.1 kHz");
            formatSeen = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!formatSeen)
                return Fail(error, file, "data before format");
            data->offset = body;
            data->bytes = std::min<uint64_t>(size, file.Size() - body);
            return true;
        }
        at = body + size + (size & 1);
    }
    return Fail(error, file, "no data chunk");
}

}  // namespace platform::emulator
