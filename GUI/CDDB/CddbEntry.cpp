/*
 * Turns lines of a CDDB server into records without touching the network itself: ReadEntry gets
 * its lines from a callback. Keys that come more than once are joined, as long values are spread
 * over several lines. Track titles are decoded here, while the disc title and extended data stay
 * raw for the caller.
 */
#include "GUI/CDDB/CddbEntry.h"

#include "GUI/CDDB/StringParser.h"

namespace gui::cddb {
namespace {

const QString kSeparator = QStringLiteral(" / ");
const QString kRevision = QStringLiteral("# Revision: ");

// The number after "TTITLE" and before "="; none when it is not one of ours.
std::optional<int> TitleIndex(const QString& line, qsizetype equals) {
    constexpr qsizetype kKeywordLength = 6;
    // Without '=' the number runs to the end of the line. "TTITLE12=..." gives 12, while
    // "TTITLE=..." and "TTITLE99=..." give none.
    const qsizetype end = equals < 0 ? line.size() : equals;
    bool ok = false;
    const int n = QStringView(line).mid(kKeywordLength, end - kKeywordLength).toInt(&ok);
    if (!ok || n < 0 || n > kMaxTitleIndex)
        return std::nullopt;
    return n;
}

}  // namespace

QString decodeString(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash at the end of the text has nothing to escape and is kept.
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[++i];
        out += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
    }
    return out;
}

ArtistAndTitle SplitArtistTitle(const QString& text) {
    const qsizetype first = text.indexOf(kSeparator);
    if (first < 0)
        return {std::nullopt, text};
    const QString rest = text.mid(first + kSeparator.size());
    const qsizetype second = rest.indexOf(kSeparator);
    // "A / B / C" gives artist "A" and title "B"; "C" is dropped.
    return {text.left(first), second < 0 ? rest : rest.left(second)};
}

Choice ParseChoiceLine(const QString& line, bool skipCode) {
    StringParser parser(line, u' ');
    if (skipCode)
        parser.nextToken();
    Choice choice;
    choice.genre = parser.nextToken();
    choice.discId = parser.nextToken();
    choice.names = SplitArtistTitle(parser.remainder());
    return choice;
}

int LeadingNumber(const QString& line) {
    qsizetype end = 0;
    // At most nine ASCII digits are taken, so the number always fits an int.
    while (end < line.size() && end < 9 && line[end].isDigit() && line[end].unicode() < 128)
        ++end;
    return end == 0 ? 0 : QStringView(line).left(end).toInt();
}

Entry ReadEntry(const std::function<QString()>& nextLine) {
    Entry entry;
    QString line = nextLine();
    // Comment lines are looked at only ahead of the first other line; the revision is read there.
    while (line.startsWith(u'#')) {
        if (line.startsWith(kRevision))
            entry.revision = LeadingNumber(line.mid(kRevision.size()));
        line = nextLine();
    }
    for (; line != QStringLiteral("."); line = nextLine()) {
        if (line.startsWith(QStringLiteral("DTITLE="))) {
            entry.discTitle += line.mid(7);
        } else if (line.startsWith(QStringLiteral("TTITLE"))) {
            const qsizetype equals = line.indexOf(u'=');
            const std::optional<int> n = TitleIndex(line, equals);
            if (!n)
                continue;
            // Titles may come in any order: track 3 first makes four places, of which 0 to 2 stay
            // empty until filled. The limit in TitleIndex bounds this growth.
            while (entry.titles.size() <= *n)
                entry.titles.append(QString());
            entry.titles[*n] += decodeString(equals < 0 ? QString() : line.mid(equals + 1));
        } else if (line.startsWith(QStringLiteral("EXTD="))) {
            entry.extendedData += line.mid(5);
        }
    }
    return entry;
}

}  // namespace gui::cddb
