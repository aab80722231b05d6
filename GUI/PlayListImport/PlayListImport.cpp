#include "GUI/PlayListImport/PlayListImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <mutex>
#include <utility>

#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Files/OutsideFileRead.h"
#include "Platform/Kit/Core/PropertyList/PropertyList.h"

namespace gui {
namespace {

// The length of the well-formed UTF-8 sequence at `i`, 0 when there is none.
int Utf8SequenceAt(const QByteArray& bytes, qsizetype i) {
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    int length = 0;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

// UTF-8, each byte that starts no well-formed sequence taken as Latin-1.
QString Utf8WithLatin1(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = Utf8SequenceAt(bytes, i);
        if (length == 0) {
            text += QChar(static_cast<unsigned char>(bytes[i]));
            ++i;
            continue;
        }
        text += QString::fromUtf8(bytes.constData() + i, length);
        i += length;
    }
    return text;
}

bool HasUtf16Mark(const QByteArray& bytes) {
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

// At most `units` UTF-16 units of `text`, never ending in half a surrogate pair: neither one
// the cut made nor a lone one the file gave.
QString Bounded(QString text, qsizetype units) {
    if (text.size() > units)
        text.truncate(units);
    while (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    return text;
}

// The characters of the text export, one byte each (UTF-8 and Latin-1) or two (UTF-16 after
// its mark). TAB, CR and LF are single units in both, never part of a longer character, so
// lines and fields are found without decoding; a field is decoded only when it is used, and
// only as far as it is kept.
class TextUnits {
  public:
    explicit TextUnits(const QByteArray& bytes)
        : bytes_(bytes), wide_(HasUtf16Mark(bytes)), littleEndian_(bytes.startsWith("\xFF\xFE")),
          start_(wide_ ? 2 : 0), size_(wide_ ? (bytes.size() - 2) / 2 : bytes.size()) {}

    qsizetype size() const { return size_; }
    char16_t at(qsizetype i) const {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes_.constData());
        if (!wide_)
            return data[i];
        const unsigned char* unit = data + start_ + 2 * i;
        return littleEndian_ ? char16_t(unit[1] << 8 | unit[0]) : char16_t(unit[0] << 8 | unit[1]);
    }
    // The first TAB or CR from `i` on; size() when there is none.
    qsizetype nextBreak(qsizetype i) const {
        if (!wide_) {
            const char* data = bytes_.constData();
            while (i < size_ && data[i] != '\t' && data[i] != '\r')
                ++i;
            return i;
        }
        while (i < size_ && at(i) != u'\t' && at(i) != u'\r')
            ++i;
        return i;
    }
    // Units [begin, end) as text of at most `units` UTF-16 units.
    QString decode(qsizetype begin, qsizetype end, qsizetype units) const {
        if (wide_) {
            const qsizetype count = std::min(end - begin, units + 1);
            QStringDecoder decoder(littleEndian_ ? QStringConverter::Utf16LE
                                                 : QStringConverter::Utf16BE);
            return Bounded(decoder.decode(QByteArrayView(bytes_).sliced(start_ + 2 * begin,
                                                                        2 * count)),
                           units);
        }
        // Each character takes at most four bytes; a sequence cut at the end turns into at
        // most three characters, all past the ones kept.
        const qsizetype count = std::min(end - begin, 4 * units + 4);
        return Bounded(Utf8WithLatin1(bytes_.sliced(begin, count)), units);
    }
    // Units [begin, end) as a path: bytes that are not UTF-8 kept as they are.
    QString decodePath(qsizetype begin, qsizetype end, qsizetype units) const {
        if (wide_)
            return decode(begin, end, units);
        const qsizetype count = std::min(end - begin, 4 * units + 4);
        return Bounded(platform::kit::pathText(bytes_.sliced(begin, count)), units);
    }

  private:
    const QByteArray& bytes_;
    bool wide_;
    bool littleEndian_;
    qsizetype start_;
    qsizetype size_;
};

// Where the fields of one line of the text export lie.
struct FieldSpan {
    qsizetype begin = 0;
    qsizetype end = 0;
};

// Goes through the lines of the export: fields end at TAB, lines at CR (a LF right after a CR
// belongs to that line end). `field(column, span)` sees each field, `lineEnded()` each CR and
// answers whether to go on. A last line without its CR is never ended.
template <typename Field, typename LineEnded>
void ForEachLine(const TextUnits& text, Field field, LineEnded lineEnded) {
    qsizetype column = 0;
    qsizetype begin = 0;
    for (qsizetype i = text.nextBreak(0); i < text.size(); i = text.nextBreak(i + 1)) {
        const char16_t c = text.at(i);
        if (c == u'\t') {
            field(column++, FieldSpan{begin, i});
            begin = i + 1;
        } else if (c == u'\r') {
            field(column, FieldSpan{begin, i});
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            column = 0;
            begin = i + 1;
            if (!lineEnded())
                return;
        }
    }
}

// The header's columns of the name, the artist and the location; -1 for none.
struct Columns {
    qsizetype name = -1;
    qsizetype artist = -1;
    qsizetype location = -1;
};

bool UsableEntry(const PlayListEntry& entry, const PlayListLimits& limits) {
    return !limits.usable || limits.usable(entry);
}

bool CountedEntry(const PlayListEntry& entry, const PlayListLimits& limits) {
    return !limits.counts || limits.counts(entry);
}

QString StartupVolumeName() {
    return QStorageInfo::root().displayName();
}

// `relative` read against the list's folder; none without a folder.
QString InListFolder(const QString& relative, const QString& folder) {
    return folder.isEmpty() ? QString() : QDir::cleanPath(folder + QLatin1Char('/') + relative);
}

QString PathOfFileUrl(const QString& location, const QString& folder) {
    const QUrl url(location);
    if (!url.isValid() || url.scheme() != QStringLiteral("file"))
        return {};
    // Only files of this computer: "file:///..." or "file://localhost/...".
    const QString host = url.host();
    if (!host.isEmpty() && host != QStringLiteral("localhost"))
        return {};
    // A relative path ("file:a.mp3") names a file beside the list, never one relative to the
    // working folder.
    // Bytes as encoded: a name that is not UTF-8 is one all the same.
    const QString path = platform::kit::pathOfFileUrl(url).value_or(QString());
    if (path.isEmpty())
        return {};
    return path.startsWith(QLatin1Char('/')) ? path : InListFolder(path, folder);
}

// A location of the text export as a path: a path from the root, or a colon path of the
// start-up volume, as convertiTunesPath makes it; any other is relative and names a file
// below the list's folder, its colons taken as slashes (as convertiTunesPath does without a
// folder).
QString TextLocationPath(const QString& where, const QString& startupVolume,
                         const QString& folder) {
    const bool relative = !where.startsWith(QLatin1Char('/')) &&
                          where.section(QLatin1Char(':'), 0, 0) != startupVolume;
    if (!relative || folder.isEmpty())
        return convertiTunesPathFrom(where, startupVolume);
    return InListFolder(QString(where).replace(QLatin1Char(':'), QLatin1Char('/')), folder);
}

// A location with bytes that are not UTF-8 names the file of those bytes when there is one;
// otherwise it was written in Latin-1, and names the file its reading names.
QString ChosenLocation(const QString& reading, const QString& bytes) {
    return bytes != reading && platform::kit::existsAtPath(bytes) ? bytes : reading;
}

// Whether a reading goes on after `counted` counted entries of which it keeps `kept`: past
// `limits.kept` only to count what it does not keep.
bool ReadsOn(size_t counted, size_t kept, const PlayListLimits& limits) {
    return counted < limits.entries && (kept < limits.kept || limits.leftOut != nullptr);
}

// Keeps `entry`, or counts it once the reading keeps no more.
void Keep(PlayListEntry entry, PlayList& entries, const PlayListLimits& limits) {
    if (entries.size() < limits.kept)
        entries.push_back(std::move(entry));
    else if (limits.leftOut != nullptr)
        ++limits.leftOut->notKept;
}

void NoteUnread(size_t row, const PlayListLimits& limits) {
    if (limits.leftOut != nullptr)
        limits.leftOut->Unread(row);
}

}  // namespace

PlayListFormat playListFormatOf(const QString& path) {
    const QString extension = QFileInfo(path).suffix();
    if (extension == QStringLiteral("txt"))
        return PlayListFormat::Text;
    if (extension == QStringLiteral("xml"))
        return PlayListFormat::Xml;
    return PlayListFormat::None;
}

std::optional<PlayList> parseTXTPlaylistText(const QByteArray& bytes,
                                             const QString& startupVolume,
                                             const PlayListLimits& limits) {
    const TextUnits text(bytes);
    // Header: the first column of each name; a longer field is none of them.
    constexpr qsizetype kLongestHeaderName = 8;
    Columns columns;
    bool headerEnded = false;
    ForEachLine(
        text,
        [&](qsizetype column, FieldSpan span) {
            const QString name = text.decode(span.begin, span.end, kLongestHeaderName + 1);
            for (auto [label, at] : {std::pair{u"Name", &columns.name},
                                     std::pair{u"Artist", &columns.artist},
                                     std::pair{u"Location", &columns.location}})
                if (*at < 0 && name == QStringView(label))
                    *at = column;
        },
        [&] { return !(headerEnded = true); });
    if (!headerEnded || columns.name < 0 || columns.location < 0)
        return std::nullopt;

    PlayList entries;
    if (limits.entries == 0)
        return entries;
    size_t counted = 0;
    bool header = true;
    size_t line = 0;  // of the CR met last
    bool rowHasText = false;
    FieldSpan name, artist, location;
    ForEachLine(
        text,
        [&](qsizetype column, FieldSpan span) {
            if (header)
                return;
            rowHasText = rowHasText || span.end > span.begin;
            if (column == columns.name)
                name = span;
            if (column == columns.artist)
                artist = span;
            if (column == columns.location)
                location = span;
        },
        [&] {
            ++line;
            if (std::exchange(header, false))
                return true;
            // Each row stands alone: one that lacks a name or a location (a volume alone
            // names no file, nor does a path longer than any) makes no entry, and is noted
            // unless it is an empty line.
            const QString where = text.decode(location.begin, location.end, kLongestLocation + 1);
            PlayListEntry entry{
                text.decode(name.begin, name.end, kLongestTrackName),
                text.decode(artist.begin, artist.end, kLongestArtist),
                where.isEmpty() || where.size() > kLongestLocation
                    ? QString()
                    : ChosenLocation(
                          TextLocationPath(where, startupVolume, limits.folder),
                          TextLocationPath(
                              text.decodePath(location.begin, location.end, kLongestLocation),
                              startupVolume, limits.folder))};
            name = artist = location = FieldSpan{};
            if (entry.name.isEmpty() || entry.location.isEmpty() ||
                entry.location == QStringLiteral("/")) {
                if (rowHasText)
                    NoteUnread(line, limits);
            } else if (UsableEntry(entry, limits)) {
                counted += CountedEntry(entry, limits) ? 1 : 0;
                Keep(std::move(entry), entries, limits);
            }
            rowHasText = false;
            return ReadsOn(counted, entries.size(), limits);
        });
    return entries;
}

std::optional<PlayList> parseXMLPlaylistDocument(const QByteArray& document,
                                                 const PlayListLimits& limits) {
    const std::optional<QVariant> value = platform::kit::PropertyList::read(document);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap top = value->toMap();
    const QVariant tracksValue = top.value(QStringLiteral("Tracks"));
    const QVariantList playlists = top.value(QStringLiteral("Playlists")).toList();
    if (tracksValue.typeId() != QMetaType::QVariantMap || playlists.isEmpty())
        return std::nullopt;
    const QVariant items = playlists.front().toMap().value(QStringLiteral("Playlist Items"));
    if (items.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantMap tracks = tracksValue.toMap();
    PlayList entries;
    size_t counted = 0;
    size_t number = 0;
    for (const QVariant& item : items.toList()) {
        if (!ReadsOn(counted, entries.size(), limits))
            break;
        ++number;
        bool ok = false;
        const qlonglong id = item.toMap().value(QStringLiteral("Track ID")).toLongLong(&ok);
        const QVariantMap track = ok ? tracks.value(QString::number(id)).toMap() : QVariantMap();
        const QString location = track.value(QStringLiteral("Location")).toString();
        PlayListEntry entry{
            Bounded(track.value(QStringLiteral("Name")).toString(), kLongestTrackName),
            Bounded(track.value(QStringLiteral("Artist")).toString(), kLongestArtist),
            location.size() > 3 * kLongestLocation ? QString()
                                                   : PathOfFileUrl(location, limits.folder)};
        // A missing track, or one without a name or a local file, makes no entry.
        if (entry.name.isEmpty() || entry.location.isEmpty() ||
            entry.location.size() > kLongestLocation) {
            NoteUnread(number, limits);
            continue;
        }
        if (!UsableEntry(entry, limits))
            continue;
        counted += CountedEntry(entry, limits) ? 1 : 0;
        Keep(std::move(entry), entries, limits);
    }
    return entries;
}

namespace {

PlayListReading ReadAndParse(const QString& path,
                             const std::function<std::optional<PlayList>(const QByteArray&)>& parse) {
    PlayListReading reading;
    if (const std::optional<QByteArray> bytes =
            platform::kit::readOutsideFile(path, kLargestPlayList, &reading.readError))
        reading.list = parse(*bytes);
    return reading;
}

}  // namespace

PlayListReading parseTXTPlaylist(const QString& path, const PlayListLimits& limits) {
    const QString volume = StartupVolumeName();
    return ReadAndParse(path, [&](const QByteArray& bytes) {
        return parseTXTPlaylistText(bytes, volume, limits);
    });
}

PlayListReading parseXMLPlaylist(const QString& path, const PlayListLimits& limits) {
    return ReadAndParse(path, [&](const QByteArray& bytes) {
        return parseXMLPlaylistDocument(bytes, limits);
    });
}

namespace {

struct Preparer {
    std::mutex mutex;
    PlayListPreparer preparer;
};

Preparer& InstalledPreparer() {
    static Preparer installed;
    return installed;
}

}  // namespace

void setPlayListPreparer(PlayListPreparer preparer) {
    Preparer& installed = InstalledPreparer();
    const std::lock_guard<std::mutex> lock(installed.mutex);
    installed.preparer = std::move(preparer);
}

PlayListPreparer playListPreparer() {
    Preparer& installed = InstalledPreparer();
    const std::lock_guard<std::mutex> lock(installed.mutex);
    return installed.preparer;
}

PlayListReading readPlayListForImport(const QString& path, PlayListFormat format) {
    // Every entry goes to the audio list, which names what it cannot take: those past the
    // tracks of a disc too. What is not kept is counted, and so are the rows without entry.
    PlayListLeftOut leftOut;
    PlayListLimits limits;
    limits.kept = kPlayListEntriesKept;
    limits.folder = QFileInfo(path).absolutePath();
    limits.leftOut = &leftOut;
    PlayListReading reading;
    switch (format) {
        case PlayListFormat::Text:
            reading = parseTXTPlaylist(path, limits);
            break;
        case PlayListFormat::Xml:
            reading = parseXMLPlaylist(path, limits);
            break;
        case PlayListFormat::None:
            return {};
    }
    reading.leftOut = std::move(leftOut);
    return reading;
}

QString convertiTunesPathFrom(const QString& path, const QString& startupVolume) {
    QStringList parts = path.split(QLatin1Char(':'));
    if (!parts.isEmpty() && parts.front() == startupVolume)
        parts.removeFirst();
    QString converted;
    for (const QString& part : parts)
        converted += QLatin1Char('/') + part;
    // A location already written as a path ("/Users/...") gets no second slash.
    while (converted.startsWith(QStringLiteral("//")))
        converted.remove(0, 1);
    return converted;
}

QString convertiTunesPath(const QString& path) {
    return convertiTunesPathFrom(path, StartupVolumeName());
}

}  // namespace gui
