#pragma once
// What the first bytes of a file say it holds, for the windows that take only one kind of
// file: an MP3 stream, a JPEG picture. A file named for a kind it does not hold is told apart
// before it reaches a layout, without decoding it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::files {

// The most bytes read at the start of a file for the tests below: a picture's own segments
// come before its frame header.
inline constexpr size_t kSignatureBytes = 64 * 1024;

// An ID3v2 tag, or an MPEG audio Layer III frame header (sync, a valid bit rate and sample
// rate), as the MP3 reader opens a stream.
bool StartsAsMp3(const uint8_t* data, size_t size);
// A JPEG start of image followed by well-formed segments up to a frame header with a picture
// size, as the JPEG reader needs before it decodes.
bool StartsAsJpeg(const uint8_t* data, size_t size);

// The same for the start of the file at `path`; false when it cannot be read.
bool FileStartsAsMp3(const std::string& path);
bool FileStartsAsJpeg(const std::string& path);

}  // namespace platform::files
