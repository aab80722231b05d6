// Feeds arbitrary cue sheets to the parser and lays the good ones out with made-up file sizes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Emulator/Media/CueSheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::emulator;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CueSheet sheet;
    std::string error;
    if (!ParseCueSheet(text, &sheet, &error))
        return 0;
    for (uint64_t scale : {uint64_t{0}, uint64_t{2352}, uint64_t{2352} * 4500, uint64_t{1} << 40}) {
        std::vector<uint64_t> sizes;
        for (size_t i = 0; i < sheet.files.size(); ++i)
            sizes.push_back(scale * (i + 1) + size);
        CueLayout layout;
        if (!LayOutCueSheet(sheet, sizes, &layout, &error))
            continue;
        for (size_t i = 0; i < layout.tracks.size(); ++i) {
            const auto& t = layout.tracks[i];
            if (t.length == 0 || t.start + t.length > 100 * 60 * 75)
                __builtin_trap();
            if (i > 0 && t.start <= layout.tracks[i - 1].start)
                __builtin_trap();
        }
    }
    return 0;
}
