// Cue sheets come from anywhere: lay out any text against data files of several sizes; every
// track it accepts must lie in order and start inside the data file.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Base/Diagnostics.h"
#include "Engine/CueSheet/CueSheetLayout.h"

using namespace engine::cuesheet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::ScopedDiagSink quiet(nullptr);
    if (data == nullptr)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const uint64_t bytes : {uint64_t{1}, uint64_t{2352} * 12000, uint64_t{1} << 50}) {
        CueLayout layout;
        if (LayOutCueSheet(text, bytes, &layout) != 0)
            continue;
        if (layout.tracks.size() > kMaxTracks)
            std::abort();
        uint64_t end = 0;
        for (const BinQ_Track& t : layout.tracks) {
            if (t.startBlock < end || t.byteOffset > bytes)
                std::abort();
            end = uint64_t{t.startBlock} + t.length;
        }
        if (end > layout.totalBlocks)
            std::abort();
    }
    ReadTimeEntry(text.c_str(), nullptr);
    return 0;
}
