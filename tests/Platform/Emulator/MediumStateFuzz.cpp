// Feeds arbitrary text to the medium state file parser; what it accepts must serialise and
// parse back to the same text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Emulator/State/MediumState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::emulator;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto m = ParseMediumState(text, nullptr, &error);
    if (!m)
        return 0;
    const std::string again = MediumStateText(*m);
    auto back = ParseMediumState(again, nullptr, &error);
    if (!back || MediumStateText(*back) != again)
        __builtin_trap();
    return 0;
}
