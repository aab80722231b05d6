#pragma once
// The plain-function interface the engine uses to decode audio files into CD-DA blocks; the
// handle is an MP3Reader. Two definitions exist: MP3Reader's own, in process (qm_media_direct,
// for tests and benchmarks), and the loader's, which loads the media module on the first
// call (qm_media_loader), so programs do not map FFmpeg before a job decodes audio.

#include <cstdint>

class MP3Reader;

inline constexpr int kCddaBlockBytes = 2352;

// Whether this program can decode audio at all: false when its media module is not installed,
// and then no file opens, whatever it holds.
bool AudioDecoderInstalled();

MP3Reader* initAudio(const char* path);
void termAudio(MP3Reader* handle);
int CloseMP3(MP3Reader* handle);
uint32_t GetMP3FrameCount(MP3Reader* handle);
uint32_t GetMP3TrackRate(MP3Reader* handle);
int GetBlockSize(MP3Reader* handle);
// swap ≠ 0 gives little-endian samples, 0 big-endian; *bytes (may be null) the bytes written.
int GetNextCDDABlock(MP3Reader* handle, int blocks, char* buffer, int* bytes, int swap);
int isEndOfFile(MP3Reader* handle);
