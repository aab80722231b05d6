// Play lists come from files a person picks: exports of another program, or anything else.
// The first byte chooses the reader and how many entries it may give or keep; every entry
// either reader gives names a track and an absolute path, with texts no longer than a disc
// holds, and the rows it notes without entry are numbered in order from 1.

#include <algorithm>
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
    // Others read as an import does: relative rows beside the list, every row read, those
    // without entry noted and what is not kept counted.
    gui::PlayListLeftOut leftOut;
    if ((data[0] & 2) == 0 && (data[0] & 4) != 0) {
        limits.kept = data[0] >> 3;
        limits.folder = QStringLiteral("/lists");
        limits.leftOut = &leftOut;
    }
    const std::optional<gui::PlayList> list =
        (data[0] & 1) != 0 ? gui::parseXMLPlaylistDocument(bytes, limits)
                           : gui::parseTXTPlaylistText(bytes, QStringLiteral("Macintosh HD"), limits);
    if (!list)
        return 0;
    if (list->size() > limits.entries || list->size() > limits.kept)
        __builtin_trap();
    if (leftOut.unreadRows.size() > gui::kNamedUnreadRows ||
        leftOut.unreadCount < leftOut.unreadRows.size() ||
        !std::is_sorted(leftOut.unreadRows.begin(), leftOut.unreadRows.end()) ||
        (!leftOut.unreadRows.empty() && leftOut.unreadRows.front() == 0))
        __builtin_trap();
    for (const gui::PlayListEntry& entry : *list)
        if (entry.name.isEmpty() || !entry.location.startsWith(QLatin1Char('/')) ||
            entry.name.size() > gui::kLongestTrackName || entry.artist.size() > gui::kLongestArtist ||
            (limits.usable && !limits.usable(entry)) ||
            (!entry.name.isEmpty() && entry.name.back().isHighSurrogate()))
            __builtin_trap();
    return 0;
}
