// The plain functions over an MP3Reader in this process.

#include "Platform/Media/AudioDecoder.h"

#include "Platform/Media/MP3Reader.h"

bool AudioDecoderInstalled() {
    return true;
}

MP3Reader* initAudio(const char* path) {
    return new MP3Reader(path);
}

void termAudio(MP3Reader* handle) {
    delete handle;
}

int CloseMP3(MP3Reader* handle) {
    if (handle != nullptr)
        handle->Close();
    return 0;
}

uint32_t GetMP3FrameCount(MP3Reader* handle) {
    return handle != nullptr ? handle->Length() : 0;
}

uint32_t GetMP3TrackRate(MP3Reader* handle) {
    return handle != nullptr ? handle->TimeScale() : 0;
}

int GetBlockSize(MP3Reader*) {
    return kCddaBlockBytes;
}

int GetNextCDDABlock(MP3Reader* handle, int blocks, char* buffer, int* bytes, int swap) {
    if (handle == nullptr) {
        if (bytes != nullptr)
            *bytes = 0;
        return 0;
    }
    return handle->Convert(blocks, reinterpret_cast<uint8_t*>(buffer), bytes, swap != 0);
}

int isEndOfFile(MP3Reader* handle) {
    return handle != nullptr && handle->EndOfFile() ? 1 : 0;
}
