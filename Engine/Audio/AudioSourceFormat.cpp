/*
 * Walks the chunks of AIFF, AIFF-C and WAVE files to learn whether their samples can be read in
 * place. ParseAudioSourceFormat picks a parser from the 12-byte header; the parser collects the
 * format and sample chunks, in either order, into one AudioSourceFormat, and Finish then decides
 * `direct`. Bytes arrive only through the AudioSourceReader callback, and a short read ends the
 * parse with a result that is not direct.
 */
#include "Engine/Audio/AudioSourceFormat.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Base/ByteOrder.h"
#include "Base/OutsideFile.h"

namespace {

using byteorder::LoadBE16;
using byteorder::LoadBE32;
using byteorder::LoadLE16;
using byteorder::LoadLE32;

// A file lists at most this many chunks before its samples; more is taken as damage.
constexpr int kMaxChunks = 4096;

struct Chunk {
    char id[5] = {};
    uint64_t body = 0;  // offset of the chunk's data
    uint64_t size = 0;  // declared size, clamped to the file
};

bool IsId(const Chunk& chunk, const char* id) {
    return std::memcmp(chunk.id, id, 4) == 0;
}

// Walks the chunks after a 12-byte RIFF or FORM header, calling `visit` for each until it
// answers false; sizes are big-endian (FORM) or little-endian (RIFF), padded to even.
template <class Visit>
void ForEachChunk(const AudioSourceReader& read, uint64_t end, bool bigEndian, Visit visit) {
    uint64_t offset = 12;
    for (int n = 0; n < kMaxChunks && offset + 8 <= end; ++n) {
        uint8_t header[8];
        if (read(offset, header, 8) != 8)
            return;
        Chunk chunk;
        std::memcpy(chunk.id, header, 4);
        const uint64_t declared = bigEndian ? LoadBE32(header + 4) : LoadLE32(header + 4);
        chunk.body = offset + 8;
        // The loop condition keeps `end` at or past the body, so the subtraction cannot wrap.
        chunk.size = std::min(declared, end - chunk.body);
        if (!visit(chunk))
            return;
        // Steps by the declared size, not the clamped one, so an oversized chunk puts the offset
        // past `end` and finishes the walk. The low bit adds the pad byte: a 5-byte chunk takes 6.
        offset = chunk.body + declared + (declared & 1);
    }
}

// An 80-bit IEEE 754 extended number (AIFF's sample rate), as a whole number of Hz; 0 when
// it is not a positive number below 2^32.
uint32_t ExtendedToRate(const uint8_t* p) {
    const int exponent = (LoadBE16(p) & 0x7FFF) - 16383;
    const uint64_t mantissa = byteorder::LoadBE64(p + 2);
    // An exponent of 0 to 31 keeps the shift below between 32 and 63 and the result within 32
    // bits.
    if ((p[0] & 0x80) != 0 || mantissa == 0 || exponent < 0 || exponent > 31)
        return 0;
    // For 44,100 Hz the exponent field 0x400E gives 15 and the mantissa begins 0xAC44; shifting
    // right by 63 - 15 = 48 leaves 0xAC44, which is 44,100. Any fraction is dropped.
    return static_cast<uint32_t>(mantissa >> (63 - exponent));
}

// Rounds down to whole frames: 1,003 bytes of 16-bit stereo, at 4 bytes a frame, become 1,000. A
// frame size of 0 answers 0 instead of dividing by it.
uint64_t WholeFrames(uint64_t bytes, const AudioSourceFormat& f) {
    const uint64_t frame = uint64_t{f.channels} * (f.bitsPerSample / 8u);
    return frame == 0 ? 0 : bytes - bytes % frame;
}

// When `direct` comes out false the other fields keep whatever was parsed, so check it before
// relying on the offset or length.
void Finish(AudioSourceFormat& f, bool pcm, bool located) {
    f.direct = pcm && located && f.bitsPerSample == 16 && (f.channels == 1 || f.channels == 2) &&
               f.sampleRate != 0;
    if (f.direct)
        f.dataBytes = WholeFrames(f.dataBytes, f);
}

AudioSourceFormat ParseAiff(const AudioSourceReader& read, uint64_t end, bool aifc) {
    AudioSourceFormat f;
    f.container = AudioSourceFormat::Container::kAiff;
    f.bigEndian = true;
    // Plain AIFF counts as PCM from the start; AIFF-C has to show it through its compression type,
    // and a COMM chunk too short to hold one leaves `pcm` false.
    bool haveComm = false, located = false, pcm = !aifc;
    ForEachChunk(read, end, true, [&](const Chunk& chunk) {
        if (IsId(chunk, "COMM") && chunk.size >= 18) {
            uint8_t comm[22] = {};
            const size_t want = aifc && chunk.size >= 22 ? 22 : 18;
            if (read(chunk.body, comm, want) != want)
                return false;
            f.channels = LoadBE16(comm);
            f.bitsPerSample = LoadBE16(comm + 6);
            f.sampleRate = ExtendedToRate(comm + 8);
            if (aifc && want == 22) {
                const bool none = std::memcmp(comm + 18, "NONE", 4) == 0 ||
                                  std::memcmp(comm + 18, "twos", 4) == 0;
                const bool sowt = std::memcmp(comm + 18, "sowt", 4) == 0;
                pcm = none || sowt;
                // `sowt` is PCM with its bytes in little-endian order, although the chunk fields
                // around it stay big-endian.
                f.bigEndian = !sowt;
            }
            haveComm = true;
        } else if (IsId(chunk, "SSND") && chunk.size >= 8) {
            uint8_t ssnd[8];
            if (read(chunk.body, ssnd, 8) != 8)
                return false;
            // The first word of the 8-byte SSND prefix is the gap between that prefix and the
            // first sample. A chunk of 1,008 bytes with a gap of 0 therefore holds 1,000 sample
            // bytes.
            const uint64_t skip = LoadBE32(ssnd);
            if (8 + skip <= chunk.size) {
                f.dataOffset = chunk.body + 8 + skip;
                f.dataBytes = chunk.size - 8 - skip;
                located = true;
            }
        }
        return !(haveComm && located);
    });
    Finish(f, pcm && haveComm, located);
    return f;
}

constexpr uint16_t kWavePcm = 1;
constexpr uint16_t kWaveExtensible = 0xFFFE;

AudioSourceFormat ParseWave(const AudioSourceReader& read, uint64_t end) {
    AudioSourceFormat f;
    f.container = AudioSourceFormat::Container::kWave;
    bool haveFmt = false, located = false, pcm = false;
    ForEachChunk(read, end, false, [&](const Chunk& chunk) {
        if (IsId(chunk, "fmt ") && chunk.size >= 16) {
            uint8_t fmt[26] = {};
            const size_t want = chunk.size >= 26 ? 26 : 16;
            if (read(chunk.body, fmt, want) != want)
                return false;
            uint16_t tag = LoadLE16(fmt);
            if (tag == kWaveExtensible && want == 26)
                tag = LoadLE16(fmt + 24);  // the sub-format GUID begins with the format code
            f.channels = LoadLE16(fmt + 2);
            f.sampleRate = LoadLE32(fmt + 4);
            f.bitsPerSample = LoadLE16(fmt + 14);
            // The frame size must be exactly 2 bytes per channel, 4 for stereo, so samples stored
            // in wider slots are not taken for packed 16-bit ones.
            pcm = tag == kWavePcm && LoadLE16(fmt + 12) == f.channels * 2u;
            haveFmt = true;
        } else if (IsId(chunk, "data")) {
            f.dataOffset = chunk.body;
            f.dataBytes = chunk.size;  // an unknown (streamed) length runs to the end
            located = true;
        }
        return !(haveFmt && located);
    });
    Finish(f, pcm && haveFmt, located);
    return f;
}

}  // namespace

AudioSourceFormat ParseAudioSourceFormat(const AudioSourceReader& read, uint64_t fileSize) {
    uint8_t header[12];
    if (fileSize < 12 || read(0, header, 12) != 12)
        return {};
    if (std::memcmp(header, "FORM", 4) == 0) {
        // Adds the 8 bytes that the size field leaves out, in 64 bits so that a size near 2^32
        // does not wrap.
        const uint64_t end = std::min<uint64_t>(fileSize, 8 + uint64_t{LoadBE32(header + 4)});
        if (std::memcmp(header + 8, "AIFF", 4) == 0)
            return ParseAiff(read, end, false);
        if (std::memcmp(header + 8, "AIFC", 4) == 0)
            return ParseAiff(read, end, true);
    } else if (std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0) {
        // Streamed files leave the RIFF size 0 or too large: the file's end counts then.
        const uint64_t declared = 8 + uint64_t{LoadLE32(header + 4)};
        return ParseWave(read, declared > 12 ? std::min(fileSize, declared) : fileSize);
    }
    return {};
}

AudioSourceFormat ReadAudioSourceFormat(const std::string& path) {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file(platform::OpenOutsideFileStream(path));
    struct stat st {};
    if (file == nullptr || ::fstat(::fileno(file.get()), &st) != 0)
        return {};
    // Seeks before every read, so the parsers may ask for offsets in any order. It holds `file` by
    // reference and must not outlive this function.
    const AudioSourceReader read = [&file](uint64_t offset, uint8_t* out, size_t count) {
        if (offset > static_cast<uint64_t>(INT64_MAX) ||
            ::fseeko(file.get(), static_cast<off_t>(offset), SEEK_SET) != 0)
            return size_t{0};
        return std::fread(out, 1, count, file.get());
    };
    return ParseAudioSourceFormat(read, static_cast<uint64_t>(st.st_size));
}
