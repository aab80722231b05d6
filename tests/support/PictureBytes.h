#pragma once
// The bytes of a JPEG picture as the picture window tells one: a start of image, a JFIF
// segment and a frame header of 16 x 16 pixels, then a scan, padded to the size asked for.

#include <string>

namespace testsupport {

inline std::string JpegBytes(size_t bytes = 64) {
    std::string data(
        "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"
        "\xFF\xC0\x00\x0B\x08\x00\x10\x00\x10\x01\x01\x11\x00\xFF\xDA\x00\x08",
        37);
    if (data.size() < bytes)
        data.resize(bytes, '\0');
    return data;
}

}  // namespace testsupport
