#pragma once
// What the media module (FFmpeg, cairo, pango, LAME) hands the loader: one table of calls, taken
// from qm_media_module_calls() once the module is loaded. Module and loader come from one
// build; the version only guards against a stray file of another.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Platform/Media/Drawing/StillCanvas.h"
#include "Platform/Media/Encoding/StillEncoder.h"
#include "Platform/Media/Mp3Encoder.h"

class MP3Reader;

namespace platform::media {

inline constexpr uint32_t kMediaCallsVersion = 2;

struct MediaCalls {
    uint32_t version;
    MP3Reader* (*initAudio)(const char* path);
    void (*termAudio)(MP3Reader* handle);
    int (*closeAudio)(MP3Reader* handle);
    uint32_t (*frameCount)(MP3Reader* handle);
    uint32_t (*trackRate)(MP3Reader* handle);
    int (*nextCddaBlock)(MP3Reader* handle, int blocks, char* buffer, int* bytes, int swap);
    int (*endOfFile)(MP3Reader* handle);
    std::unique_ptr<StillCanvas> (*createCanvas)();
    EncodedStill (*encodeStill)(const StillPicture& picture, StillStandard standard, int frames,
                                size_t maxBytes);
    Mp3Encoder* (*mp3Open)(uint16_t sampleRate, int channels, int quality);
    const Mp3EncFormatList* (*mp3FormatList)(Mp3Encoder* handle);
    int (*mp3SetFormat)(Mp3Encoder* handle, const Mp3EncFormat* format);
    const Mp3EncFormat* (*mp3Format)(Mp3Encoder* handle);
    int (*mp3Encode)(Mp3Encoder* handle, const void* input, uint32_t inputBytes, uint32_t* consumed,
                     uint8_t* output, uint32_t outputBytes, const uint8_t* ancillary,
                     uint32_t* ancillaryLeft);
    void (*mp3Close)(Mp3Encoder* handle);
};

}  // namespace platform::media

extern "C" const platform::media::MediaCalls* qm_media_module_calls();
