#include "GUI/PlayListImport/PlayListImport.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QUrl>
#include <QVariantMap>

#include "Platform/Kit/Core/PropertyList/PropertyList.h"

namespace gui {
namespace {

// Larger files are no play list a person exported.
constexpr qint64 kLargestPlayList = 64 * 1024 * 1024;

std::optional<QByteArray> ReadWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestPlayList)
        return std::nullopt;
    return file.readAll();
}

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

QString TextOf(const QByteArray& bytes) {
    if (!HasUtf16Mark(bytes))
        return Utf8WithLatin1(bytes);
    QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                         : QStringConverter::Utf16BE);
    return decoder.decode(bytes.mid(2));
}

// Fields of one line of the text export.
struct TextLine {
    QStringList fields;
    bool ended = false;  // by a CR
};

// The lines of the export: fields end at TAB, lines at CR (a LF right after a CR belongs
// to that line end).
std::vector<TextLine> LinesOf(const QString& text) {
    std::vector<TextLine> lines;
    TextLine line;
    QString field;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\t')) {
            line.fields << field;
            field.clear();
        } else if (c == QLatin1Char('\r')) {
            line.fields << field;
            line.ended = true;
            lines.push_back(line);
            line = {};
            field.clear();
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !line.fields.isEmpty()) {
        line.fields << field;
        lines.push_back(line);
    }
    return lines;
}

QString FieldAt(const QStringList& fields, qsizetype column) {
    return column >= 0 && column < fields.size() ? fields[column] : QString();
}

QString StartupVolumeName() {
    return QStorageInfo::root().displayName();
}

QString PathOfFileUrl(const QString& location) {
    const QUrl url(location);
    if (!url.isValid() || url.scheme() != QStringLiteral("file"))
        return {};
    // Only files of this computer: "file:///..." or "file://localhost/...".
    const QString host = url.host();
    if (!host.isEmpty() && host != QStringLiteral("localhost"))
        return {};
    // A relative path names no file of the library.
    const QString path = url.path(QUrl::FullyDecoded);
    return path.startsWith(QLatin1Char('/')) ? path : QString();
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
                                             const QString& startupVolume) {
    const std::vector<TextLine> lines = LinesOf(TextOf(bytes));
    if (lines.empty() || !lines.front().ended)
        return std::nullopt;
    const QStringList& header = lines.front().fields;
    const qsizetype name = header.indexOf(QStringLiteral("Name"));
    const qsizetype artist = header.indexOf(QStringLiteral("Artist"));
    const qsizetype location = header.indexOf(QStringLiteral("Location"));
    if (name < 0 || location < 0)
        return std::nullopt;
    PlayList entries;
    for (size_t i = 1; i < lines.size(); ++i) {
        // A last line without its CR makes no entry.
        if (!lines[i].ended)
            continue;
        const QString where = FieldAt(lines[i].fields, location);
        PlayListEntry entry{FieldAt(lines[i].fields, name), FieldAt(lines[i].fields, artist),
                            where.isEmpty() ? QString()
                                            : convertiTunesPathFrom(where, startupVolume)};
        // Each row stands alone: one that lacks a name or a location (a volume alone names no
        // file) makes no entry.
        if (entry.name.isEmpty() || entry.location.isEmpty())
            continue;
        entries.push_back(entry);
    }
    return entries;
}

std::optional<PlayList> parseTXTPlaylist(const QString& path) {
    const std::optional<QByteArray> bytes = ReadWhole(path);
    if (!bytes)
        return std::nullopt;
    return parseTXTPlaylistText(*bytes, StartupVolumeName());
}

std::optional<PlayList> parseXMLPlaylistDocument(const QByteArray& document) {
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
    for (const QVariant& item : items.toList()) {
        bool ok = false;
        const qlonglong id = item.toMap().value(QStringLiteral("Track ID")).toLongLong(&ok);
        if (!ok)
            continue;
        const QVariantMap track = tracks.value(QString::number(id)).toMap();
        PlayListEntry entry{track.value(QStringLiteral("Name")).toString(),
                            track.value(QStringLiteral("Artist")).toString(),
                            PathOfFileUrl(track.value(QStringLiteral("Location")).toString())};
        // A missing track, or one without a name or a local file, makes no entry.
        if (entry.name.isEmpty() || entry.location.isEmpty())
            continue;
        entries.push_back(entry);
    }
    return entries;
}

std::optional<PlayList> parseXMLPlaylist(const QString& path) {
    const std::optional<QByteArray> bytes = ReadWhole(path);
    if (!bytes)
        return std::nullopt;
    return parseXMLPlaylistDocument(*bytes);
}

QString convertiTunesPathFrom(const QString& path, const QString& startupVolume) {
    QStringList parts = path.split(QLatin1Char(':'));
    if (!parts.isEmpty() && parts.front() == startupVolume)
        parts.removeFirst();
    QString converted;
    for (const QString& part : parts)
        converted += QLatin1Char('/') + part;
    return converted;
}

QString convertiTunesPath(const QString& path) {
    return convertiTunesPathFrom(path, StartupVolumeName());
}

}  // namespace gui
