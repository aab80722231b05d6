#include "Platform/Files/ContentSignatures.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace platform::files {
namespace {

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;

// ID3v2: "ID3", version below 0xFF, flags, then a size of four 7-bit bytes.
bool IsId3Tag(const uint8_t* data, size_t size) {
    if (size < 10 || data[0] != 'I' || data[1] != 'D' || data[2] != '3')
        return false;
    if (data[3] == 0xFF || data[4] == 0xFF)
        return false;
    for (size_t i = 6; i < 10; ++i)
        if ((data[i] & 0x80) != 0)
            return false;
    return true;
}

// Frame sync, MPEG 1, 2 or 2.5 Layer III, a bit rate other than free or bad, a sample rate.
bool IsLayer3FrameHeader(const uint8_t* data, size_t size) {
    if (size < 4 || data[0] != 0xFF || (data[1] & 0xE0) != 0xE0)
        return false;
    const uint8_t version = (data[1] >> 3) & 0x03;
    const uint8_t layer = (data[1] >> 1) & 0x03;
    const uint8_t bitRate = data[2] >> 4;
    const uint8_t sampleRate = (data[2] >> 2) & 0x03;
    return version != 0x01 && layer == 0x01 && bitRate != 0x00 && bitRate != 0x0F &&
           sampleRate != 0x03;
}

// Start of frame markers: C0 to CF but for the Huffman (C4), arithmetic (CC) tables and the
// reserved C8.
bool IsStartOfFrame(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length.
bool StandsAlone(uint8_t marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// An ID3v2 header, or a frame header.
constexpr size_t kMp3SignatureBytes = 10;

std::vector<uint8_t> FirstBytes(const std::string& path, size_t count) {
    std::vector<uint8_t> bytes(count);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got <= 0)
            break;
        filled += static_cast<size_t>(got);
    }
    ::close(fd);
    bytes.resize(filled);
    return bytes;
}

}  // namespace

bool StartsAsMp3(const uint8_t* data, size_t size) {
    return data != nullptr && (IsId3Tag(data, size) || IsLayer3FrameHeader(data, size));
}

bool StartsAsJpeg(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 4 || data[0] != kMarker || data[1] != kStartOfImage)
        return false;
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != kMarker)
            return false;
        const uint8_t marker = data[at + 1];
        if (marker == kMarker) {  // fill bytes before a marker
            ++at;
            continue;
        }
        if (StandsAlone(marker)) {
            at += 2;
            continue;
        }
        if (marker == kStartOfImage || marker == kEndOfImage || marker == kStartOfScan ||
            marker == 0x00)
            return false;  // no frame header before the picture data
        const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
        if (length < 2)
            return false;
        if (IsStartOfFrame(marker)) {
            // Length, precision, height, width, components.
            if (length < 8 || at + 2 + 8 > size)
                return false;
            const uint8_t* frame = data + at + 4;
            const unsigned height = unsigned(frame[1]) << 8 | frame[2];
            const unsigned width = unsigned(frame[3]) << 8 | frame[4];
            return width != 0 && height != 0 && frame[5] != 0;
        }
        at += 2 + length;
    }
    return false;
}

bool FileStartsAsMp3(const std::string& path) {
    // Folders of tens of thousands of songs are read: no more than the header.
    const std::vector<uint8_t> bytes = FirstBytes(path, kMp3SignatureBytes);
    return StartsAsMp3(bytes.data(), bytes.size());
}

bool FileStartsAsJpeg(const std::string& path) {
    const std::vector<uint8_t> bytes = FirstBytes(path, kSignatureBytes);
    return StartsAsJpeg(bytes.data(), bytes.size());
}

}  // namespace platform::files
