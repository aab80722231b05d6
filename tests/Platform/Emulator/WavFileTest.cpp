// WAV headers are outside input: only CD-DA PCM is taken, and the data chunk is found among
// other chunks and cut to what the file holds.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Emulator/Media/WavFile.h"

namespace platform::emulator {
namespace {

void Le16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
}
void Le32(std::string& s, uint32_t v) {
    Le16(s, static_cast<uint16_t>(v));
    Le16(s, static_cast<uint16_t>(v >> 16));
}

std::string Chunk(const char* id, const std::string& body, uint32_t declared = UINT32_MAX) {
    std::string s(id, 4);
    Le32(s, declared == UINT32_MAX ? static_cast<uint32_t>(body.size()) : declared);
    s += body;
    if (body.size() & 1)
        s.push_back('\0');
    return s;
}

std::string Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    std::string f;
    Le16(f, tag);
    Le16(f, channels);
    Le32(f, rate);
    Le32(f, rate * channels * bits / 8);
    Le16(f, static_cast<uint16_t>(channels * bits / 8));
    Le16(f, bits);
    if (tag == 0xFFFE) {
        Le16(f, 22);
        Le16(f, bits);
        Le32(f, 3);
        Le16(f, 1);  // sub-format GUID starts with the PCM tag
        f += std::string(14, '\0');
    }
    return f;
}

std::string Wav(const std::vector<std::string>& chunks) {
    std::string body = "WAVE";
    for (const auto& c : chunks)
        body += c;
    std::string s = "RIFF";
    Le32(s, static_cast<uint32_t>(body.size()));
    return s + body;
}

bool Find(const std::string& bytes, WavData* data, std::string* why) {
    return FindCdAudioData(
        bytes.size(),
        [&bytes](uint64_t offset, void* buffer, size_t length) {
            std::memset(buffer, 0, length);
            if (offset < bytes.size())
                std::memcpy(buffer, bytes.data() + offset,
                            std::min<size_t>(length, bytes.size() - offset));
            return true;
        },
        data, why);
}

TEST(WavFile, FindsTheDataChunk) {
    const std::string pcm(4000, 'p');
    struct Case {
        const char* what;
        std::string file;
        uint64_t offset, bytes;
    };
    const Case cases[] = {
        {"plain", Wav({Chunk("fmt ", Format(1, 2, 44100, 16)), Chunk("data", pcm)}), 44, 4000},
        {"extensible", Wav({Chunk("fmt ", Format(0xFFFE, 2, 44100, 16)), Chunk("data", pcm)}), 68,
         4000},
        {"odd chunk before data",
         Wav({Chunk("fmt ", Format(1, 2, 44100, 16)), Chunk("LIST", "abc"), Chunk("data", pcm)}),
         56, 4000},
        {"data declared longer than the file",
         Wav({Chunk("fmt ", Format(1, 2, 44100, 16)), Chunk("data", pcm, 0xFFFFFFF0)}), 44, 4000},
    };
    for (const auto& c : cases) {
        WavData data;
        std::string why;
        ASSERT_TRUE(Find(c.file, &data, &why)) << c.what << ": " << why;
        EXPECT_EQ(data.offset, c.offset) << c.what;
        EXPECT_EQ(data.bytes, c.bytes) << c.what;
    }
}

TEST(WavFile, RefusesWhatIsNotCdAudio) {
    struct Case {
        std::string file;
        const char* why;
    };
    const std::string data = Chunk("data", std::string(16, 'p'));
    const Case cases[] = {
        {"", "not a WAV file"},
        {"RIFF\x04\0\0\0AIFF", "not a WAV file"},
        {Wav({Chunk("fmt ", Format(1, 1, 44100, 16)), data}), "not 16-bit stereo PCM at 44.1 kHz"},
        {Wav({Chunk("fmt ", Format(1, 2, 48000, 16)), data}), "not 16-bit stereo PCM at 44.1 kHz"},
        {Wav({Chunk("fmt ", Format(1, 2, 44100, 24)), data}), "not 16-bit stereo PCM at 44.1 kHz"},
        {Wav({Chunk("fmt ", Format(3, 2, 44100, 16)), data}), "not 16-bit stereo PCM at 44.1 kHz"},
        {Wav({Chunk("fmt ", "short"), data}), "not 16-bit stereo PCM at 44.1 kHz"},
        {Wav({data, Chunk("fmt ", Format(1, 2, 44100, 16))}), "data before format"},
        {Wav({Chunk("fmt ", Format(1, 2, 44100, 16))}), "no data chunk"},
    };
    for (const auto& c : cases) {
        WavData found;
        std::string why;
        EXPECT_FALSE(Find(c.file, &found, &why)) << c.why;
        EXPECT_EQ(why, c.why);
    }
}

}  // namespace
}  // namespace platform::emulator
