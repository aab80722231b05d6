#include "Platform/Emulator/Media/WavFile.h"

#include <algorithm>
#include <cstring>

#include "Base/ByteOrder.h"

namespace platform::emulator {

namespace {

constexpr uint16_t kPcm = 1;
constexpr uint16_t kExtensible = 0xFFFE;
constexpr int kMaxChunks = 64;

bool Fail(std::string* why, const char* text) {
    if (why)
        *why = text;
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

bool FindCdAudioData(uint64_t size, const ReadAtFunction& readAt, WavData* data, std::string* why) {
    uint8_t riff[12];
    if (size < 12 || !readAt(0, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return Fail(why, "not a WAV file");
    bool formatSeen = false;
    uint64_t at = 12;
    for (int chunk = 0; chunk < kMaxChunks && at + 8 <= size; ++chunk) {
        uint8_t header[8];
        if (!readAt(at, header, 8))
            return Fail(why, "read error");
        const uint32_t chunkSize = byteorder::LoadLE32(header + 4);
        const uint64_t body = at + 8;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            uint8_t fmt[40] = {};
            if (!readAt(body, fmt, std::min<uint32_t>(chunkSize, sizeof fmt)) ||
                !CdAudioFormat(fmt, chunkSize))
                return Fail(why, "not 16-bit stereo PCM at 44.1 kHz");
            formatSeen = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!formatSeen)
                return Fail(why, "data before format");
            data->offset = body;
            data->bytes = std::min<uint64_t>(chunkSize, size - body);
            return true;
        }
        at = body + chunkSize + (chunkSize & 1);
    }
    return Fail(why, "no data chunk");
}

bool FindCdAudioData(const ImageFile& file, WavData* data, std::string* error) {
    const auto readAt = [&file](uint64_t offset, void* buffer, size_t length) {
        return file.ReadAt(offset, buffer, length);
    };
    if (FindCdAudioData(file.Size(), readAt, data, error))
        return true;
    if (error)
        *error = file.Path() + ": " + *error;
    return false;
}

}  // namespace platform::emulator
