// Play lists come from files a person picks: exports of another program, or anything else.
// The first byte chooses the reader and how many entries it may give; every entry either
// reader gives names a track and an absolute path, with texts no longer than a disc holds.

#include <cstddef>
#include <cstdint>

#include "GUI/PlayListImport/PlayListImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    // Some limits refuse every other entry, as an import refuses those whose file is missing.
    gui::PlayListLimits limits;
    if ((data[0] & 2) != 0)
        limits = {size_t(data[0] >> 2), [](const gui::PlayListEntry& entry) {
                      return entry.name.size() % 2 == 0;
                  }};
    const std::optional<gui::PlayList> list =
        (data[0] & 1) != 0 ? gui::parseXMLPlaylistDocument(bytes, limits)
                           : gui::parseTXTPlaylistText(bytes, QStringLiteral("Macintosh HD"), limits);
    if (!list)
        return 0;
    if (list->size() > limits.entries)
        __builtin_trap();
    for (const gui::PlayListEntry& entry : *list)
        if (entry.name.isEmpty() || !entry.location.startsWith(QLatin1Char('/')) ||
            entry.name.size() > gui::kLongestTrackName || entry.artist.size() > gui::kLongestArtist ||
            (limits.usable && !limits.usable(entry)) ||
            (!entry.name.isEmpty() && entry.name.back().isHighSurrogate()))
            __builtin_trap();
    return 0;
}
