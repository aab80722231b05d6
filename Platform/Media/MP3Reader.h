#pragma once
// The audio decoder: the first sound stream of a local audio file as CD-DA sample data
// (44,100 Hz, 16-bit signed, two channels), delivered in whole 2352-byte blocks straight into
// the caller's buffer. Used by one thread at a time.

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Media/AudioDecoder.h"

class MP3Reader {
  public:
    // Opens at once; a file that cannot be read gives a decoder of length and rate 0.
    explicit MP3Reader(const char* path);
    ~MP3Reader();
    MP3Reader(const MP3Reader&) = delete;
    MP3Reader& operator=(const MP3Reader&) = delete;

    // Releases the file and the converter; a second call does nothing.
    void Close();
    bool Valid() const { return state_ != nullptr; }
    // The source's length in frames of TimeScale() per second.
    uint32_t Length() const { return length_; }
    uint32_t TimeScale() const { return timeScale_; }
    bool EndOfFile() const { return endOfFile_; }
    // Up to blocks × 2352 bytes, big-endian or little-endian samples. 0, or the library's
    // error when the source cannot be read on (the bytes delivered before it stay valid).
    int Convert(int blocks, uint8_t* buffer, int* bytes, bool littleEndian);

  private:
    struct State;
    int FillFrames(uint8_t* out, int frames, int* produced);
    int Feed(uint8_t* out, int room, int* written);

    std::unique_ptr<State> state_;
    uint32_t length_ = 0;
    uint32_t timeScale_ = 0;
    bool endOfFile_ = false;
};
