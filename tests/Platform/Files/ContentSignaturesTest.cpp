#include "Platform/Files/ContentSignatures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A JFIF segment, then a baseline frame header of 16 x 16 pixels, then the scan.
Bytes Jpeg() {
    return {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00, 0x01, 0x01,
            0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00,
            0x10, 0x00, 0x10, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xDA, 0x00, 0x08};
}

Bytes Cut(Bytes bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

struct Case {
    const char* name;
    Bytes bytes;
    bool mp3;
    bool jpeg;
};

TEST(ContentSignatures, TheFirstBytesTellAnMp3StreamAndAJpegPicture) {
    const Case table[] = {
        {"empty", {}, false, false},
        {"text", {'n', 'o', ' ', 'f', 'r', 'a', 'm', 'e', 's'}, false, false},
        {"mpeg-1 layer III frame", {0xFF, 0xFB, 0x90, 0x00}, true, false},
        {"mpeg-2 layer III frame", {0xFF, 0xF3, 0x48, 0xC4}, true, false},
        {"layer II frame", {0xFF, 0xFD, 0x90, 0x00}, false, false},
        {"free bit rate", {0xFF, 0xFB, 0x00, 0x00}, false, false},
        {"reserved sample rate", {0xFF, 0xFB, 0x9C, 0x00}, false, false},
        {"id3 tag", {'I', 'D', '3', 0x04, 0x00, 0x00, 0x00, 0x00, 0x02, 0x01}, true, false},
        {"id3 with a bad size", {'I', 'D', '3', 0x04, 0x00, 0x00, 0x80, 0x00, 0x02, 0x01}, false,
         false},
        {"jpeg", Jpeg(), false, true},
        {"jpeg cut in its frame header", Cut(Jpeg(), 28), false, false},
        {"start of image alone", {0xFF, 0xD8, 0xFF, 0xD9}, false, false},
        {"jpeg of no width", [] {
             Bytes bytes = Jpeg();
             bytes[27] = bytes[28] = 0;
             return bytes;
         }(), false, false},
        {"scan before a frame", {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 0, 0, 0, 0}, false, false},
        {"segment of length 0", {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x00, 0, 0}, false, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::files::StartsAsMp3(c.bytes.data(), c.bytes.size()), c.mp3);
        EXPECT_EQ(platform::files::StartsAsJpeg(c.bytes.data(), c.bytes.size()), c.jpeg);
    }
}

TEST(ContentSignatures, AFileThatCannotBeOpenedHoldsNeither) {
    EXPECT_FALSE(platform::files::FileStartsAsMp3("/nonexistent/song.mp3"));
    EXPECT_FALSE(platform::files::FileStartsAsJpeg("/nonexistent/picture.jpg"));
}

}  // namespace
