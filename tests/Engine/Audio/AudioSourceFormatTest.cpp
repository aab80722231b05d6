// The AIFF, AIFF-C and WAV chunk readers, on headers built byte by byte.

#include "Engine/Audio/AudioSourceFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace audiosourceformattest {

using Bytes = std::vector<uint8_t>;

void Put(Bytes& b, const char* text) {
    b.insert(b.end(), text, text + std::strlen(text));
}
// Appends the low n bytes of v, lowest first: 48000 (0xBB80) in four bytes is 80 BB 00 00. n must
// not exceed 4, as a shift by 32 or more is undefined.
void PutLE(Bytes& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The same with the highest byte first: 100 in four bytes is 00 00 00 64.
void PutBE(Bytes& b, uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// 44,100 as an 80-bit extended number.
void PutRate44100(Bytes& b) {
    // The exponent 0x400E less the bias 16383 is 15, and the mantissa's top 16 bits 0xAC44 are
    // 44100, so the value is exactly 44100.
    const uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    b.insert(b.end(), rate, rate + 10);
}

// The size stays zero here because its byte order depends on the container; Container fills it in.
// The id must have four characters, or the size would not sit at offset 4.
Bytes Chunk(const char* id, const Bytes& body) {
    Bytes b;
    Put(b, id);
    b.insert(b.end(), 4, 0);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// A RIFF or FORM file of `chunks`, each chunk's size filled in and padded to even.
Bytes Container(const char* magic, const char* kind, const std::vector<Bytes>& chunks,
                bool bigEndian) {
    Bytes b;
    Put(b, magic);
    // The container's size counts the four bytes of `kind` and each chunk with its padding, but
    // not the magic or the size field itself.
    uint32_t size = 4;
    for (const Bytes& c : chunks)
        size += static_cast<uint32_t>(c.size() + (c.size() & 1));
    bigEndian ? PutBE(b, size, 4) : PutLE(b, size, 4);
    Put(b, kind);
    // Taken by copy, since the size and the padding are written into the chunk.
    for (Bytes c : chunks) {
        // The size is taken before padding: a 27-byte body is recorded as 27, though its chunk
        // fills 8 + 27 + 1 = 36 bytes.
        const uint32_t body = static_cast<uint32_t>(c.size() - 8);
        for (int i = 0; i < 4; ++i)
            c[4 + i] = static_cast<uint8_t>(body >> (8 * (bigEndian ? 3 - i : i)));
        if (c.size() & 1)
            c.push_back(0);
        b.insert(b.end(), c.begin(), c.end());
    }
    return b;
}

Bytes Form(const char* kind, const std::vector<Bytes>& chunks) {
    return Container("FORM", kind, chunks, true);
}

Bytes Riff(const std::vector<Bytes>& chunks) {
    return Container("RIFF", "WAVE", chunks, false);
}

// The body is 18 bytes, or 24 with a compression type and its empty name, so the chunk takes 26 or
// 32. The frame count is 100 whatever the sample chunk holds; the expected lengths come from the
// samples.
Bytes Comm(int channels, int bits, const char* compression = nullptr) {
    Bytes b;
    PutBE(b, static_cast<uint32_t>(channels), 2);
    PutBE(b, 100, 4);
    PutBE(b, static_cast<uint32_t>(bits), 2);
    PutRate44100(b);
    if (compression != nullptr) {
        Put(b, compression);
        b.push_back(0);  // empty name
        b.push_back(0);
    }
    return b;
}

// The first 8 bytes are the offset and block size fields, both zero, so the samples follow them
// directly.
Bytes Ssnd(size_t sampleBytes) {
    Bytes b(8 + sampleBytes, 0);
    return b;
}

Bytes Fmt(uint16_t tag, int channels, int bits, uint16_t subTag = 0) {
    Bytes b;
    PutLE(b, tag, 2);
    PutLE(b, static_cast<uint32_t>(channels), 2);
    PutLE(b, 48000, 4);
    PutLE(b, 48000u * static_cast<uint32_t>(channels * bits / 8), 4);
    PutLE(b, static_cast<uint32_t>(channels * bits / 8), 2);
    PutLE(b, static_cast<uint32_t>(bits), 2);
    // The extensible form adds 24 bytes to the plain 16: the extension's length of 22, the valid
    // bits, the speaker mask and a 16-byte format id, of which the first two bytes carry the real
    // tag. With its header the chunk takes 48.
    if (tag == 0xFFFE) {
        PutLE(b, 22, 2);
        PutLE(b, static_cast<uint32_t>(bits), 2);
        PutLE(b, 3, 4);
        PutLE(b, subTag, 2);
        b.insert(b.end(), 14, 0);
    }
    return b;
}

AudioSourceFormat Parse(const Bytes& file) {
    return ParseAudioSourceFormat(
        [&file](uint64_t offset, uint8_t* out, size_t count) {
            // Past the end nothing is read, and near it fewer bytes than asked for. Checking this
            // first keeps the subtraction below from wrapping around.
            if (offset >= file.size())
                return size_t{0};
            const size_t n = std::min<size_t>(count, file.size() - offset);
            std::memcpy(out, file.data() + offset, n);
            return n;
        },
        file.size());
}

// Expected offsets are sums of what precedes the samples: 12 for the container, the whole chunks
// before, then 16 in AIFF (chunk header and two fields) or 8 in WAV. Seven bytes of 16-bit stereo
// hold one whole frame, so 4 are expected.
TEST(AudioSourceFormat, ReadsEachContainersChunks) {
    const Bytes list = Chunk("LIST", Bytes(27, 'x'));  // odd: padded
    struct Case {
        const char* what;
        Bytes file;
        bool direct;
        uint32_t rate;
        uint16_t channels;
        bool bigEndian;
        uint64_t offset, bytes;
    } const cases[] = {
        {"AIFF 16-bit stereo", Form("AIFF", {Chunk("COMM", Comm(2, 16)), Chunk("SSND", Ssnd(400))}),
         true, 44100, 2, true, 12 + 26 + 16, 400},
        {"AIFF-C sowt mono",
         Form("AIFC", {Chunk("COMM", Comm(1, 16, "sowt")), Chunk("SSND", Ssnd(200))}), true, 44100,
         1, false, 12 + 32 + 16, 200},
        {"AIFF-C twos", Form("AIFC", {Chunk("COMM", Comm(2, 16, "twos")), Chunk("SSND", Ssnd(40))}),
         true, 44100, 2, true, 12 + 32 + 16, 40},
        {"AIFF-C float",
         Form("AIFC", {Chunk("COMM", Comm(2, 32, "fl32")), Chunk("SSND", Ssnd(40))}), false, 44100,
         2, true, 0, 0},
        {"AIFF 24-bit", Form("AIFF", {Chunk("COMM", Comm(2, 24)), Chunk("SSND", Ssnd(60))}), false,
         44100, 2, true, 0, 0},
        {"AIFF samples first", Form("AIFF", {Chunk("SSND", Ssnd(8)), Chunk("COMM", Comm(2, 16))}),
         true, 44100, 2, true, 12 + 16, 8},
        {"AIFF half a frame", Form("AIFF", {Chunk("COMM", Comm(2, 16)), Chunk("SSND", Ssnd(7))}),
         true, 44100, 2, true, 12 + 26 + 16, 4},
        {"AIFF without SSND", Form("AIFF", {Chunk("COMM", Comm(2, 16))}), false, 44100, 2, true, 0,
         0},
        {"WAV with LIST first",
         Riff({Chunk("fmt ", Fmt(1, 2, 16)), list, Chunk("data", Bytes(16))}), true, 48000, 2,
         false, 12 + 24 + 36 + 8, 16},
        {"WAV extensible PCM",
         Riff({Chunk("fmt ", Fmt(0xFFFE, 2, 16, 1)), Chunk("data", Bytes(8))}), true, 48000, 2,
         false, 12 + 48 + 8, 8},
        {"WAV extensible float",
         Riff({Chunk("fmt ", Fmt(0xFFFE, 2, 32, 3)), Chunk("data", Bytes(8))}), false, 48000, 2,
         false, 0, 0},
        {"WAV six channels", Riff({Chunk("fmt ", Fmt(1, 6, 16)), Chunk("data", Bytes(24))}), false,
         48000, 6, false, 0, 0},
        {"WAV 24-bit", Riff({Chunk("fmt ", Fmt(1, 2, 24)), Chunk("data", Bytes(12))}), false, 48000,
         2, false, 0, 0},
        {"WAV float", Riff({Chunk("fmt ", Fmt(3, 2, 32)), Chunk("data", Bytes(16))}), false, 48000,
         2, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AudioSourceFormat f = Parse(c.file);
        EXPECT_EQ(f.direct, c.direct);
        EXPECT_EQ(f.sampleRate, c.rate);
        EXPECT_EQ(f.channels, c.channels);
        EXPECT_EQ(f.bigEndian, c.bigEndian);
        // Where the samples lie is compared only for files that can be read directly.
        if (c.direct) {
            EXPECT_EQ(f.dataOffset, c.offset);
            EXPECT_EQ(f.dataBytes, c.bytes);
        }
    }
}

TEST(AudioSourceFormat, DamagedOrForeignFilesAreDecoded) {
    // Bytes 4 to 7 hold the RIFF size and 40 to 43 the data size. Both are set to all ones, and
    // the 40 bytes that follow are what must be found.
    Bytes huge = Riff({Chunk("fmt ", Fmt(1, 2, 16)), Chunk("data", Bytes(40))});
    // A streamed WAV: unknown lengths; the samples run to the end of the file.
    for (size_t i : {4u, 5u, 6u, 7u, 40u, 41u, 42u, 43u})
        huge[i] = 0xFF;
    const AudioSourceFormat streamed = Parse(huge);
    EXPECT_TRUE(streamed.direct);
    EXPECT_EQ(streamed.dataBytes, 40u);

    // Ten thousand empty chunks and no data chunk: the walk must come to an end and find nothing
    // to read directly. The container's size is set to its maximum so that it covers the chunks
    // added after it was computed.
    Bytes loop = Riff({Chunk("fmt ", Fmt(1, 2, 16))});
    for (int i = 0; i < 10000; ++i) {
        const Bytes empty = Chunk("junk", {});
        loop.insert(loop.end(), empty.begin(), empty.end());
    }
    loop[4] = loop[5] = loop[6] = loop[7] = 0xFF;
    EXPECT_FALSE(Parse(loop).direct);

    Bytes zeroRate = Form("AIFF", {Chunk("COMM", Comm(2, 16)), Chunk("SSND", Ssnd(8))});
    // The rate's ten bytes follow the 12-byte container header, the 8-byte chunk header and 8
    // bytes of other fields, at 28 to 37. A rate of zero rules out direct reading.
    std::fill(zeroRate.begin() + 28, zeroRate.begin() + 38, 0);
    EXPECT_FALSE(Parse(zeroRate).direct);

    // Nothing at all, one byte less than a container header, another format's magic, and a RIFF
    // file whose kind is not WAVE.
    for (const Bytes& other :
         {Bytes{}, Bytes(11, 'R'), Bytes{'f', 'L', 'a', 'C', 0, 0, 0, 0, 0, 0, 0, 0},
          Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}}) {
        const AudioSourceFormat f = Parse(other);
        EXPECT_FALSE(f.direct);
        EXPECT_EQ(f.container, AudioSourceFormat::Container::kOther);
    }
    // A missing file and a folder give a format that is not direct, like foreign bytes do.
    EXPECT_FALSE(ReadAudioSourceFormat("/nonexistent/file.wav").direct);
    EXPECT_FALSE(ReadAudioSourceFormat("/").direct);
}

}  // namespace audiosourceformattest
