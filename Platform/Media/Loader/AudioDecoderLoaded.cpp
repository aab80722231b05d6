// The plain audio functions through the media module, loaded on the first call. Without the
// module no file opens: the handle is null and every call on it answers as for no file, and
// AudioDecoderInstalled tells the windows why.

#include "Platform/Media/AudioDecoder.h"
#include "Platform/Media/Loader/MediaModuleLoader.h"

using platform::media::MediaModule;

bool AudioDecoderInstalled() {
    return MediaModule() != nullptr;
}

MP3Reader* initAudio(const char* path) {
    const auto* calls = MediaModule();
    return calls != nullptr ? calls->initAudio(path) : nullptr;
}

// A handle exists only once the module was loaded.
void termAudio(MP3Reader* handle) {
    if (handle != nullptr)
        MediaModule()->termAudio(handle);
}

int CloseMP3(MP3Reader* handle) {
    return handle != nullptr ? MediaModule()->closeAudio(handle) : 0;
}

uint32_t GetMP3FrameCount(MP3Reader* handle) {
    return handle != nullptr ? MediaModule()->frameCount(handle) : 0;
}

uint32_t GetMP3TrackRate(MP3Reader* handle) {
    return handle != nullptr ? MediaModule()->trackRate(handle) : 0;
}

int GetBlockSize(MP3Reader*) {
    return kCddaBlockBytes;
}

int GetNextCDDABlock(MP3Reader* handle, int blocks, char* buffer, int* bytes, int swap) {
    if (handle != nullptr)
        return MediaModule()->nextCddaBlock(handle, blocks, buffer, bytes, swap);
    if (bytes != nullptr)
        *bytes = 0;
    return 0;
}

int isEndOfFile(MP3Reader* handle) {
    return handle != nullptr ? MediaModule()->endOfFile(handle) : 0;
}
