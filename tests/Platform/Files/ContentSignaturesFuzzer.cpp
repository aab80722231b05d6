// The first bytes of any file a user adds to an MP3 or picture disc.

#include <cstdint>

#include "Platform/Files/ContentSignatures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::files::StartsAsMp3(data, size);
    platform::files::StartsAsJpeg(data, size);
    return 0;
}
