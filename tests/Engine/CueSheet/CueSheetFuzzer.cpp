// Cue sheets come from anywhere: lay out any text against data files of several sizes; every
// track it accepts must lie in order and start inside the data file, with its pre-gap before
// its start and its index points inside it; every code it keeps must have its form, an ISRC
// only on an audio track; every line it names can be quoted. The FILE line is read from any
// text too.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Base/Diagnostics.h"
#include "Engine/CueSheet/CueSheetLayout.h"
#include "Engine/Utilities/DiscCodes.h"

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
        if (layout.places.size() != layout.tracks.size())
            std::abort();
        if (!layout.catalogue.empty() && !engine::IsCatalogueNumber(layout.catalogue))
            std::abort();
        uint64_t end = 0;
        for (size_t i = 0; i < layout.tracks.size(); ++i) {
            const BinQ_Track& t = layout.tracks[i];
            const CueTrackPlace& place = layout.places[i];
            // The first track's PREGAP lies before the disc's first block up to its two
            // seconds.
            const uint64_t preGap =
                (i > 0                              ? uint64_t{place.silentPreGap}
                 : place.silentPreGap > kDiscPreGap ? place.silentPreGap - kDiscPreGap
                                                    : 0) +
                place.filePreGap;
            if (t.startBlock < end || t.byteOffset > bytes || t.startBlock - end < preGap)
                std::abort();
            if (!place.isrc.empty() && (!engine::IsIsrc(place.isrc) || t.mode != 0))
                std::abort();
            for (const unsigned line :
                 {place.line, place.preGapLine, place.silentPreGapLine, place.laterIndexLine})
                if (line > layout.lines.size() || QuoteCueLine(layout, line).size() > 100)
                    std::abort();
            uint32_t index = 0;
            for (const uint32_t later : place.laterIndexes) {
                if (later <= index || later >= t.length)
                    std::abort();
                index = later;
            }
            end = uint64_t{t.startBlock} + t.length + place.postGap;
        }
        if (end > layout.totalBlocks)
            std::abort();
    }
    CueDataFile file;
    if (ReadCueDataFile(text, &file) == 0 && (file.name.empty() || file.line == 0))
        std::abort();
    ReadTimeEntry(text.c_str(), nullptr);
    return 0;
}
