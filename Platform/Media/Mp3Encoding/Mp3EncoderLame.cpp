// The six MP3 encoder calls over LAME, in this process (the media module's, and the tests').

#include <lame/lame.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "Base/Diagnostics.h"
#include "Platform/Media/Mp3Encoder.h"

namespace {

// Must stay ascending: OutputRateFor takes the last entry not above the input rate, and back() as
// the highest.
constexpr std::array<uint32_t, 9> kLayer3Rates = {8000,  11025, 12000, 16000, 22050,
                                                  24000, 32000, 44100, 48000};
// kbit/s; MPEG-1 from 32 kHz, MPEG-2 from 16 kHz, MPEG-2.5 below. LAME writes MPEG-2.5
// at 64 kbit/s at most (it lowers a higher setting), so the list stops there.
constexpr std::array<uint32_t, 14> kMpeg1BitRates = {32,  40,  48,  56,  64,  80,  96,
                                                     112, 128, 160, 192, 224, 256, 320};
constexpr std::array<uint32_t, 14> kMpeg2BitRates = {8,  16, 24, 32,  40,  48,  56,
                                                     64, 80, 96, 112, 128, 144, 160};
constexpr size_t kMpeg25BitRateCount = 8;  // 8 to 64
// Each bit rate is listed once for mono and once for stereo: 2 x 14 = 28 fills the list exactly.
static_assert(2 * kMpeg1BitRates.size() <= kMp3EncMaxFormats);

// The fixed part of LAME's worst-case output; Encode takes it off the buffer size before working
// out how many samples fit.
constexpr uint32_t kLameSlackBytes = 7200;

// The Layer III rate written for an input rate; 0 when none fits.
uint32_t OutputRateFor(uint32_t inputRate) {
    // Multiples of 11,025 belong to the 44.1 kHz family: 55,125 gives 44,100, while 64,000 gives
    // 48,000.
    if (inputRate > kLayer3Rates.back())
        return inputRate % 11025 == 0 ? 44100 : 48000;
    // The last match wins, so 30,000 gives 24,000. Below 8,000 nothing matches, and mp3EncOpen
    // refuses the 0.
    uint32_t chosen = 0;
    for (uint32_t rate : kLayer3Rates)
        if (rate <= inputRate)
            chosen = rate;
    return chosen;
}

// 44,100 gives 28 entries, 11,025 gives 16. The order matters: mp3EncOpen takes the last entry as
// the first format in use.
Mp3EncFormatList FormatsAt(uint32_t rate) {
    Mp3EncFormatList list{};
    const auto& kbits = rate >= 32000 ? kMpeg1BitRates : kMpeg2BitRates;
    const size_t count = rate >= 16000 ? kbits.size() : kMpeg25BitRateCount;
    for (uint32_t channels = 1; channels <= 2; ++channels)
        for (size_t i = 0; i < count; ++i)
            list.formats[list.count++] = {rate, channels, kbits[i] * 1000};
    return list;
}

// LAME counts the other way: 0 is its best and slowest level.
int LameQuality(int quality) {
    switch (quality) {
        case 1:
            return 2;
        case 2:
            return 0;
        default:
            return 5;
    }
}

struct LameCloser {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};
using Lame = std::unique_ptr<lame_global_flags, LameCloser>;

}  // namespace

// Owns one LAME encoder set up for format_. The list of formats is fixed by the input rate at
// construction; SetFormat swaps in a new encoder, and Encode and Flush run it. Until a first
// SetFormat succeeds lame_ is null and Encode answers -1, so mp3EncOpen hands out only objects
// that have passed it.
class Mp3Encoder {
  public:
    Mp3Encoder(uint32_t inputRate, int channels, int quality)
        : inputRate_(inputRate),
          channels_(channels),
          quality_(LameQuality(quality)),
          formats_(FormatsAt(OutputRateFor(inputRate))) {}

    const Mp3EncFormatList& Formats() const { return formats_; }
    const Mp3EncFormat& Format() const { return format_; }

    bool SetFormat(const Mp3EncFormat& wanted);
    int Encode(const void* input, uint32_t bytes, uint32_t* consumed, uint8_t* output,
               uint32_t outputBytes);

  private:
    bool Listed(const Mp3EncFormat& format) const;
    int Flush(uint8_t* output, uint32_t outputBytes);

    const uint32_t inputRate_;
    const int channels_;
    const int quality_;
    const Mp3EncFormatList formats_;
    Mp3EncFormat format_{};
    Lame lame_;
    // Set by Flush and cleared by a successful SetFormat; in between, Encode refuses input.
    bool flushed_ = false;
    std::vector<int16_t> samples_;
};

bool Mp3Encoder::Listed(const Mp3EncFormat& format) const {
    const auto* end = formats_.formats + formats_.count;
    return std::any_of(formats_.formats, end, [&](const Mp3EncFormat& f) {
        return f.sampleRate == format.sampleRate && f.channels == format.channels &&
               f.bitRate == format.bitRate;
    });
}

// LAME's parameters are fixed once set up, so each format gets an encoder of its own.
bool Mp3Encoder::SetFormat(const Mp3EncFormat& wanted) {
    if (!Listed(wanted))
        return false;
    // Built aside: lame_ and format_ change only after lame_init_params succeeds, so a refusal
    // leaves the old encoder working. Success closes the old one with whatever it still held, so a
    // caller who wants those last bytes flushes first.
    Lame lame(lame_init());
    if (!lame)
        return false;
    lame_global_flags* gf = lame.get();
    lame_set_in_samplerate(gf, static_cast<int>(inputRate_));
    lame_set_num_channels(gf, channels_);
    // Left unset, LAME would choose an output rate of its own.
    lame_set_out_samplerate(gf, static_cast<int>(wanted.sampleRate));
    lame_set_VBR(gf, vbr_off);
    // LAME takes kbit/s: 128,000 becomes 128.
    lame_set_brate(gf, static_cast<int>(wanted.bitRate / 1000));
    lame_set_mode(gf, wanted.channels == 1                        ? MONO
                      : wanted.stereo == Mp3EncStereo::kSeparate ? STEREO
                                                                 : JOINT_STEREO);
    lame_set_quality(gf, quality_);
    lame_set_bWriteVbrTag(gf, 0);
    lame_set_write_id3tag_automatic(gf, 0);
    if (lame_init_params(gf) < 0) {
        engine::DiagLine("mp3 encoder: LAME refuses %u Hz, %d channels in, %u bit/s out",
                         inputRate_, channels_, wanted.bitRate);
        return false;
    }
    lame_ = std::move(lame);
    format_ = wanted;
    // LAME turns mono input into mono output whatever mode was set, so the channel count is read
    // back: the stereo entry chosen by mp3EncOpen then shows as 1.
    format_.channels = lame_get_mode(gf) == MONO ? 1 : 2;
    flushed_ = false;
    return true;
}

int Mp3Encoder::Flush(uint8_t* output, uint32_t outputBytes) {
    if (flushed_)
        return 0;
    // Set before LAME answers, so a flush that fails is not repeated either.
    flushed_ = true;
    return lame_encode_flush(lame_.get(), output, static_cast<int>(outputBytes));
}

int Mp3Encoder::Encode(const void* input, uint32_t bytes, uint32_t* consumed, uint8_t* output,
                       uint32_t outputBytes) {
    *consumed = 0;
    // The minimum size also keeps the subtraction of kLameSlackBytes below from wrapping round.
    if (!lame_ || output == nullptr || outputBytes < kMp3EncMinOutputBytes)
        return -1;
    if (bytes == 0)
        return Flush(output, outputBytes);
    if (flushed_ || input == nullptr)
        return -1;
    const uint32_t frameBytes = 2 * static_cast<uint32_t>(channels_);
    // Turns the worst case of 1.25 x samples + 7,200 bytes around: an 8,192-byte buffer leaves
    // 992, and 992 x 4 / 5 = 793 sample frames.
    const uint32_t fitting = (outputBytes - kLameSlackBytes) * 4 / 5;
    const uint32_t frames = std::min(bytes / frameBytes, fitting);
    if (frames == 0) {
        *consumed = bytes;  // a partial sample frame: nothing to encode
        return 0;
    }
    samples_.resize(size_t{frames} * static_cast<size_t>(channels_));
    // Copied because `input` is untyped and may not be aligned for int16_t.
    std::memcpy(samples_.data(), input, size_t{frames} * frameBytes);
    // For mono LAME reads only the left buffer; the same pointer fills the right one's place. An
    // answer of 0 is no error: LAME holds samples until it can write a frame.
    const int written =
        channels_ == 2
            ? lame_encode_buffer_interleaved(lame_.get(), samples_.data(), static_cast<int>(frames),
                                             output, static_cast<int>(outputBytes))
            : lame_encode_buffer(lame_.get(), samples_.data(), samples_.data(),
                                 static_cast<int>(frames), output, static_cast<int>(outputBytes));
    // On an error *consumed stays 0. Otherwise the caller brings the rest again: of 10,000 stereo
    // bytes with an 8,192-byte output, 793 x 4 = 3,172 are taken.
    if (written >= 0)
        *consumed = frames * frameBytes;
    return written;
}

Mp3Encoder* mp3EncOpen(uint16_t sampleRate, int channels, int quality) {
    if ((channels != 1 && channels != 2) || OutputRateFor(sampleRate) == 0)
        return nullptr;
    auto encoder = std::make_unique<Mp3Encoder>(sampleRate, channels, quality);
    const Mp3EncFormatList& list = encoder->Formats();
    if (!encoder->SetFormat(list.formats[list.count - 1]))
        return nullptr;
    // The caller owns the encoder from here and gives it back through mp3EncClose.
    return encoder.release();
}

const Mp3EncFormatList* mp3EncGetSupportedFormatList(Mp3Encoder* handle) {
    return handle != nullptr ? &handle->Formats() : nullptr;
}

int mp3EncSetOutputFormat(Mp3Encoder* handle, const Mp3EncFormat* format) {
    return handle != nullptr && format != nullptr && handle->SetFormat(*format) ? 0 : -1;
}

// Points into the encoder: a later successful format change shows through it, and it ends with
// mp3EncClose.
const Mp3EncFormat* mp3EncGetFormat(Mp3Encoder* handle) {
    return handle != nullptr ? &handle->Format() : nullptr;
}

int mp3EncEncode(Mp3Encoder* handle, const void* input, uint32_t inputBytes, uint32_t* consumed,
                 uint8_t* output, uint32_t outputBytes, const uint8_t* /*ancillary*/,
                 uint32_t* /*ancillaryLeft*/) {
    // Counted apart so that `consumed` may be null, and reads 0 when the call is refused, a null
    // handle included.
    uint32_t taken = 0;
    const int result =
        handle != nullptr ? handle->Encode(input, inputBytes, &taken, output, outputBytes) : -1;
    if (consumed != nullptr)
        *consumed = taken;
    return result;
}

void mp3EncClose(Mp3Encoder* handle) {
    delete handle;
}
