#pragma once
// MPEG-1/2 Layer III encoding of 16-bit PCM through six plain calls over an opaque handle
// (LAME does the work). Two definitions exist, as for the audio decoder: LAME's own, in
// process (qm_media_mp3, for tests), and the loader's, which loads the media module on the
// first call (qm_media_loader), so programs do not map the encoder before they encode.
//
// Quality 0, 1 and 2 ("good", "better", "best") are LAME's quality levels 5, 2 and 0; any
// other value is taken as 0. Output is constant bit rate, mono, joint stereo or stereo, with
// no Xing/Info frame and no ID3 tag.

#include <cstddef>
#include <cstdint>

class Mp3Encoder;

// How two channels are coded; mono ignores it. Not part of a listed format: every
// two-channel format of the list is written either way.
enum class Mp3EncStereo : uint32_t { kJoint = 0, kSeparate = 1 };

struct Mp3EncFormat {
    uint32_t sampleRate;  // Hz
    uint32_t channels;    // 1 or 2
    uint32_t bitRate;     // bit/s
    Mp3EncStereo stereo = Mp3EncStereo::kJoint;
};

// The legal Layer III bit rates at the output rate (MPEG-1: 32-320 kbit/s at 32, 44.1 and
// 48 kHz; MPEG-2: 8-160 kbit/s at 16, 22.05 and 24 kHz; MPEG-2.5: 8-64 kbit/s below, as
// far as LAME writes them), mono first, then stereo, each ascending in bit rate: the last
// entry is stereo at the highest rate.
inline constexpr size_t kMp3EncMaxFormats = 28;
struct Mp3EncFormatList {
    uint32_t count;
    Mp3EncFormat formats[kMp3EncMaxFormats];
};

// An encoder may need 1.25 x samples + 7,200 bytes; an output buffer this large always
// takes at least one sample frame and the final flush.
inline constexpr uint32_t kMp3EncMinOutputBytes = 8192;

// Input rates from 8,000 Hz are taken; one that is no Layer III rate is resampled to the
// nearest lower one (above 48 kHz: 44.1 or 48 kHz by family). Null for other rates, other
// channel counts, or when the encoder cannot be set up (or loaded).
Mp3Encoder* mp3EncOpen(uint16_t sampleRate, int channels, int quality);
const Mp3EncFormatList* mp3EncGetSupportedFormatList(Mp3Encoder* handle);
// 0, or -1 for a format not in the list (the encoder is then unchanged) or a null handle.
int mp3EncSetOutputFormat(Mp3Encoder* handle, const Mp3EncFormat* format);
// The format in use (channels as the encoder really writes them: mono input gives 1).
const Mp3EncFormat* mp3EncGetFormat(Mp3Encoder* handle);
// Encodes interleaved host-order 16-bit samples. Takes only as much input as is sure to fit
// the output (a trailing partial sample frame is taken and dropped) and stores the bytes
// taken in *consumed. With no input it flushes the encoder and answers the last bytes; the
// call after that answers 0. Answers the MP3 bytes written, or a negative value on error
// (an output buffer below kMp3EncMinOutputBytes, input after the flush, an encoder error).
// LAME carries no ancillary data: *ancillaryLeft is left as it is.
int mp3EncEncode(Mp3Encoder* handle, const void* input, uint32_t inputBytes, uint32_t* consumed,
                 uint8_t* output, uint32_t outputBytes, const uint8_t* ancillary,
                 uint32_t* ancillaryLeft);
// Frees the encoder; null is ignored.
void mp3EncClose(Mp3Encoder* handle);
