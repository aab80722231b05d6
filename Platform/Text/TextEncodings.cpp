#include "Platform/Text/TextEncodings.h"

#include <bit>

namespace platform::text {

const char* IconvName(uint32_t encoding) {
    switch (encoding) {
        case kEncodingMacRoman:
            return "MACINTOSH";
        case kEncodingLatin1:
            return "ISO-8859-1";
        case kEncodingUTF16:
            return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
        case kEncodingUTF8:
            return "UTF-8";
        case kEncodingAscii:
            return "ASCII";
        case kEncodingDosJapanese:
            return "CP932";
        default:
            return nullptr;
    }
}

}  // namespace platform::text
