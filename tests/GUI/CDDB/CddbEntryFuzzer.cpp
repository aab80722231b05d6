// A CDDB server's answers come from the network: every reader of them must answer.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include <QByteArray>
#include <QStringList>

#include "GUI/CDDB/CddbEntry.h"
#include "GUI/CDDB/DiscId.h"

// The same input is tried as an entry, as lines of a choice list and as a raw TOC. A broken bound
// traps, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = QString::fromLatin1(bytes).split(QLatin1Char('\n'));
    qsizetype next = 0;
    try {
        const gui::cddb::Entry entry = gui::cddb::ReadEntry([&] {
            // Input without a closing "." runs out of lines; the exception ends the read, and the
            // handler below accepts that as a normal outcome.
            if (next == lines.size())
                throw std::out_of_range("no more lines");
            return lines[next++];
        });
        // Title numbers start at 0, so the largest index allows one title more than its value.
        if (entry.titles.size() > gui::cddb::kMaxTitleIndex + 1)
            __builtin_trap();
        gui::cddb::SplitArtistTitle(gui::cddb::decodeString(entry.discTitle));
    } catch (const std::out_of_range&) {
    }
    for (const QString& line : lines)
        gui::cddb::ParseChoiceLine(line, true);
    const std::string query = gui::cddb::QueryLine(data, static_cast<int>(size));
    if (query.size() > 32768 + 64)
        __builtin_trap();
    return 0;
}
