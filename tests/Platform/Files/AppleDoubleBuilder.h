#pragma once
// Builds AppleDouble companions by hand for tests: a resource fork and Finder info.

#include <cstdint>
#include <string>

#include "Base/ByteOrder.h"

namespace testsupport {

inline std::string MakeAppleDouble(const std::string& rsrc, uint32_t type, uint32_t creator,
                                   uint16_t finderFlags) {
    const uint32_t header = 26 + 2 * 12;
    const uint32_t finderAt = header;
    const uint32_t rsrcAt = finderAt + 32;
    std::string out(rsrcAt, '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    byteorder::StoreBE32(p, 0x00051607);
    byteorder::StoreBE32(p + 4, 0x00020000);
    byteorder::StoreBE16(p + 24, 2);
    byteorder::StoreBE32(p + 26, 9);
    byteorder::StoreBE32(p + 30, finderAt);
    byteorder::StoreBE32(p + 34, 32);
    byteorder::StoreBE32(p + 38, 2);
    byteorder::StoreBE32(p + 42, rsrcAt);
    byteorder::StoreBE32(p + 46, static_cast<uint32_t>(rsrc.size()));
    byteorder::StoreBE32(p + finderAt, type);
    byteorder::StoreBE32(p + finderAt + 4, creator);
    byteorder::StoreBE16(p + finderAt + 8, finderFlags);
    return out + rsrc;
}

}  // namespace testsupport
