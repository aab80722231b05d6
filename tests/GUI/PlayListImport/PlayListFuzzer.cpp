// Play lists come from files a person picks: exports of another program, or anything else.
// The first byte chooses the reader; every entry either reader gives names a track and an
// absolute path.

#include <cstddef>
#include <cstdint>

#include "GUI/PlayListImport/PlayListImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const std::optional<gui::PlayList> list =
        (data[0] & 1) != 0 ? gui::parseXMLPlaylistDocument(bytes)
                           : gui::parseTXTPlaylistText(bytes, QStringLiteral("Macintosh HD"));
    if (!list)
        return 0;
    for (const gui::PlayListEntry& entry : *list)
        if (entry.name.isEmpty() || !entry.location.startsWith(QLatin1Char('/')))
            __builtin_trap();
    return 0;
}
