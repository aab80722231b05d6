#pragma once
// A JPEG file decoded to 32-bit pixels that cairo takes as RGB24/ARGB32 (0xFFRRGGBB).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::media {

struct JpegPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;  // width x height, rows top to bottom
};

// Nothing when the file cannot be opened or is not a decodable JPEG (errors end the decoding
// instead of the process).
std::optional<JpegPicture> DecodeJpeg(const std::string& path);

}  // namespace platform::media
