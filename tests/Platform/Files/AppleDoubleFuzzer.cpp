// AppleDouble companions lie beside source files of any origin.

#include <cstdint>

#include "Platform/Files/AppleDouble.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The companion may be longer than the part read, or cut short.
    platform::files::ParseAppleDouble(data, size, size);
    platform::files::ParseAppleDouble(data, size, size / 2);
    platform::files::ParseAppleDouble(data, size, uint64_t(size) * 4);
    return 0;
}
