// The MP3 encoder calls through the media module, loaded on the first call. Without the
// module no encoder opens, and every call on a null handle answers as for none.

#include "Platform/Media/Loader/MediaModuleLoader.h"
#include "Platform/Media/Mp3Encoder.h"

using platform::media::MediaModule;

Mp3Encoder* mp3EncOpen(uint16_t sampleRate, int channels, int quality) {
    const auto* calls = MediaModule();
    return calls != nullptr ? calls->mp3Open(sampleRate, channels, quality) : nullptr;
}

// A handle exists only once the module was loaded.
const Mp3EncFormatList* mp3EncGetSupportedFormatList(Mp3Encoder* handle) {
    return handle != nullptr ? MediaModule()->mp3FormatList(handle) : nullptr;
}

int mp3EncSetOutputFormat(Mp3Encoder* handle, const Mp3EncFormat* format) {
    return handle != nullptr ? MediaModule()->mp3SetFormat(handle, format) : -1;
}

const Mp3EncFormat* mp3EncGetFormat(Mp3Encoder* handle) {
    return handle != nullptr ? MediaModule()->mp3Format(handle) : nullptr;
}

int mp3EncEncode(Mp3Encoder* handle, const void* input, uint32_t inputBytes, uint32_t* consumed,
                 uint8_t* output, uint32_t outputBytes, const uint8_t* ancillary,
                 uint32_t* ancillaryLeft) {
    if (handle != nullptr)
        return MediaModule()->mp3Encode(handle, input, inputBytes, consumed, output, outputBytes,
                                        ancillary, ancillaryLeft);
    if (consumed != nullptr)
        *consumed = 0;
    return -1;
}

void mp3EncClose(Mp3Encoder* handle) {
    if (handle != nullptr)
        MediaModule()->mp3Close(handle);
}
