#pragma once
// Play lists exported by a music library, read into entries: the tab-separated text export
// and the XML property-list export. The readers look at no file the entries name; the
// import's reading asks only whether they exist.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Base/OutsideFile.h"
#include "GUI/PlayListImport/PlayListEntry.h"

namespace gui {

// Most bytes of a play list file: far more than any exported list of tracks a disc can hold.
inline constexpr qint64 kLargestPlayList = qint64(64) << 20;
// A disc holds 99 tracks.
inline constexpr size_t kPlayListTracks = 99;
// The entries an import keeps, those past the tracks of a disc and those whose file is not
// there included: a longer list is named in part and counted, never held whole.
inline constexpr size_t kPlayListEntriesKept = 10 * kPlayListTracks;
// What an entry keeps of a file's texts, in UTF-16 units: a track's name as long as the
// longest name a disc's file systems keep (255), its artist as long as a CD-Text field can
// hold (159 bytes). A longer location names no file (paths end at 4,095 bytes) and makes no
// entry.
inline constexpr qsizetype kLongestTrackName = 255;
inline constexpr qsizetype kLongestArtist = 159;
inline constexpr qsizetype kLongestLocation = 4095;

// How far a reader goes: it stops once it has `entries` entries that `usable` accepts and
// `counts` counts, and leaves out the ones `usable` refuses (every entry is usable, and
// counts, without them), or once it keeps `kept` entries in all. An entry kept uncounted (a
// file that is not there) is named later. With `leftOut` it notes there the rows that give
// no entry, and reads on past `kept` to count the usable entries it does not keep. A relative
// location is read against `folder` (the list's own), or against the root without one.
struct PlayListLimits {
    size_t entries = SIZE_MAX;
    std::function<bool(const PlayListEntry&)> usable;
    std::function<bool(const PlayListEntry&)> counts{};
    size_t kept = SIZE_MAX;
    QString folder{};
    PlayListLeftOut* leftOut = nullptr;
};

// A play list read from its file, or why there is none: `readError` when the file was
// refused before it was parsed, else no `list` when it is no valid play list.
struct PlayListReading {
    std::optional<PlayList> list;
    platform::OutsideFileError readError = platform::OutsideFileError::None;
    PlayListLeftOut leftOut{};
};

// The text export (UTF-16 with a byte-order mark, else UTF-8 with Latin-1 for invalid bytes;
// fields end at TAB, lines at CR). Null when it is no valid play list.
PlayListReading parseTXTPlaylist(const QString& path, const PlayListLimits& limits = {});
// The first play list of the XML export, with the tracks' file URLs turned into paths. Null
// when it is no valid play list.
PlayListReading parseXMLPlaylist(const QString& path, const PlayListLimits& limits = {});
// A colon-separated volume path as a POSIX path: the start-up volume's name is dropped and
// every other part is preceded by "/", so the result never names a file relative to the
// working folder.
QString convertiTunesPath(const QString& path);
// The same over a file's bytes, with the start-up volume's name given (tests, fuzzing). Only
// the rows up to the last entry the limits let in are decoded.
std::optional<PlayList> parseTXTPlaylistText(const QByteArray& bytes, const QString& startupVolume,
                                             const PlayListLimits& limits = {});
std::optional<PlayList> parseXMLPlaylistDocument(const QByteArray& document,
                                                 const PlayListLimits& limits = {});
QString convertiTunesPathFrom(const QString& path, const QString& startupVolume);
// What the import reads a chosen file as: its extension exactly "txt" or "xml", else none.
enum class PlayListFormat { None, Text, Xml };
PlayListFormat playListFormatOf(const QString& path);
// Work the tracks of an imported list need before they are added, done on the import's
// worker (the audio list measures the entries' files there). It answers what to run on the
// main thread while the entries are added; what that answers is held meanwhile.
using PlayListPreparer =
    std::function<std::function<std::shared_ptr<void>()>(const PlayList& playList)>;
void setPlayListPreparer(PlayListPreparer preparer);
PlayListPreparer playListPreparer();

// The file at `path` read as `format`, for an import: regular files of at most
// kLargestPlayList only, every row read; the first kPlayListEntriesKept entries are kept,
// those whose file is not there too, for the list to name, and the rest counted with the
// rows that give no entry. Relative locations are read against the list's folder.
PlayListReading readPlayListForImport(const QString& path, PlayListFormat format);

}  // namespace gui
