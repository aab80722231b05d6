#pragma once
// Encodes one picture as a short MPEG program stream in a disc type's multiplexing format,
// entirely in memory: a still never passes through a file.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::media {

enum class StillStandard : uint8_t {
    kVideoCD,       // MPEG-1 video, Video CD packs
    kSuperVideoCD,  // MPEG-2 video, Super Video CD packs
};

struct StillPicture {
    const uint8_t* bgra;  // 32-bit pixels, blue first in memory (cairo's ARGB32)
    int width;
    int height;
    int stride;  // bytes per row
};

enum class StillStatus : uint8_t {
    kOk,
    kFailed,    // a codec or muxer step failed
    kTooLarge,  // not even the coarsest quantiser fits the limit
    kNoMemory,
};

struct EncodedStill {
    StillStatus status = StillStatus::kFailed;
    std::vector<uint8_t> stream;  // whole 2324-byte packs
};

inline constexpr size_t kStillPackBytes = 2324;

// `frames` identical frames at 25 per second, no B pictures, one I picture; the quantiser
// is raised until the stream is at most maxBytes. kFailed when the media module cannot be
// loaded.
EncodedStill EncodeStill(const StillPicture& picture, StillStandard standard, int frames,
                         size_t maxBytes);
// The encoder itself, in this process (the media module's, and EncodeStill's where a program
// links the encoding library).
EncodedStill EncodeStillPicture(const StillPicture& picture, StillStandard standard, int frames,
                                size_t maxBytes);

}  // namespace platform::media
