#pragma once
// What a CDDB server writes, read into the client's records: the choices of an inexact
// match, the answer line of an exact one, and a database entry. Every text comes from the
// network and is checked as it is taken.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace gui::cddb {

// The escapes of an entry: \n, \t, and a backslash before any other character.
QString decodeString(const QString& text);

// "artist / title / more": the artist before the first " / " (none without one), the title
// after it up to a second " / ", or the whole text.
struct ArtistAndTitle {
    std::optional<QString> artist;
    QString title;
};
ArtistAndTitle SplitArtistTitle(const QString& text);

// One line of an inexact-match list, or the rest of an exact-match answer line.
struct Choice {
    QString genre;
    QString discId;
    ArtistAndTitle names;
};
// "category id rest"; `skipCode` first drops the answer's leading code ("200 ...").
Choice ParseChoiceLine(const QString& line, bool skipCode);

// The titles of an entry, track n at index n.
inline constexpr int kMaxTitleIndex = 98;

struct Entry {
    QString discTitle;     // raw: decoded when split
    QString extendedData;  // raw
    QStringList titles;
    std::optional<int> revision;
};
// Reads the lines after "210 ..." up to the line ".". `nextLine` throws to end the read.
Entry ReadEntry(const std::function<QString()>& nextLine);

// The leading integer of a line, 0 without one.
int LeadingNumber(const QString& line);

}  // namespace gui::cddb
