#pragma once
// Play lists exported by a music library, read into entries: the tab-separated text export
// and the XML property-list export. Neither reads the files the entries name.

#include <QByteArray>
#include <QString>

#include <optional>

#include "GUI/PlayListImport/PlayListEntry.h"

namespace gui {

// The text export (UTF-16 with a byte-order mark, else UTF-8 with Latin-1 for invalid bytes;
// fields end at TAB, lines at CR). Null when it is no valid play list.
std::optional<PlayList> parseTXTPlaylist(const QString& path);
// The first play list of the XML export, with the tracks' file URLs turned into paths. Null
// when it is no valid play list.
std::optional<PlayList> parseXMLPlaylist(const QString& path);
// A colon-separated volume path as a POSIX path: the start-up volume's name is dropped and
// every other part is preceded by "/", so the result never names a file relative to the
// working folder.
QString convertiTunesPath(const QString& path);
// The same over a file's bytes, with the start-up volume's name given (tests, fuzzing).
std::optional<PlayList> parseTXTPlaylistText(const QByteArray& bytes, const QString& startupVolume);
std::optional<PlayList> parseXMLPlaylistDocument(const QByteArray& document);
QString convertiTunesPathFrom(const QString& path, const QString& startupVolume);
// What the import reads a chosen file as: its extension exactly "txt" or "xml", else none.
enum class PlayListFormat { None, Text, Xml };
PlayListFormat playListFormatOf(const QString& path);

}  // namespace gui
