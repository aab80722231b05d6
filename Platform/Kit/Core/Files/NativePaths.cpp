/*
 * Converts between path bytes and QString, giving each byte that breaks UTF-8 the unit 0xDC00 plus
 * its value, and asks the file system about the bytes rather than the text. pathText() makes these
 * units and nativePath() turns them into bytes; the stat and URL functions build on those two.
 */
#include "Platform/Kit/Core/Files/NativePaths.h"

#include <sys/stat.h>

#include "Platform/Text/Utf8Names.h"

namespace platform::kit {
namespace {

constexpr char16_t kFirstEscape = 0xDC80;  // the unit standing for byte 0x80
constexpr char16_t kLastEscape = 0xDCFF;

bool IsEscape(char16_t unit) {
    return unit >= kFirstEscape && unit <= kLastEscape;
}

}  // namespace

QByteArray nativePath(const QString& path) {
    const char16_t* units = reinterpret_cast<const char16_t*>(path.utf16());
    const qsizetype count = path.size();
    qsizetype plain = 0;
    while (plain < count && !IsEscape(units[plain]))
        ++plain;
    if (plain == count)
        return path.toUtf8();
    QByteArray out = QStringView(units, plain).toUtf8();
    for (qsizetype i = plain; i < count;) {
        if (IsEscape(units[i])) {
            // The unit 0xDCE9 becomes the single byte 0xE9, where toUtf8() would put a replacement
            // for it.
            out.append(static_cast<char>(units[i] - 0xDC00));
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < count && !IsEscape(units[end]))
            ++end;
        out.append(QStringView(units + i, end - i).toUtf8());
        i = end;
    }
    return out;
}

std::string nativePathString(const QString& path) {
    return nativePath(path).toStdString();
}

QString pathText(std::string_view native) {
    if (text::IsValidUtf8(native))
        return QString::fromUtf8(native.data(), static_cast<qsizetype>(native.size()));
    QString out;
    out.reserve(static_cast<qsizetype>(native.size()));
    while (!native.empty()) {
        size_t valid = 0;
        while (valid < native.size()) {
            // Measures the run of whole sequences from the front; a length of zero ends it at the
            // byte that has to be escaped.
            const size_t length = text::Utf8SequenceLength(native.substr(valid));
            if (length == 0)
                break;
            valid += length;
        }
        out += QString::fromUtf8(native.data(), static_cast<qsizetype>(valid));
        native.remove_prefix(valid);
        if (!native.empty()) {
            // Takes one byte only and then looks for valid text again, so the bytes 'a', 0xE9, 'b'
            // become a, U+DCE9, b.
            out += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(native[0])));
            native.remove_prefix(1);
        }
    }
    return out;
}

// For showing only: the replaced units no longer lead back to the original bytes through
// nativePath().
QString pathDisplayText(const QString& path) {
    QString out = path;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t unit = out.at(i).unicode();
        if (IsEscape(unit))
            out[i] = QChar(static_cast<char16_t>(
                text::CodePointOfStrayByte(static_cast<unsigned char>(unit - 0xDC00))));
    }
    return out;
}

// False also when stat() itself fails, for example below a folder that may not be searched, so it
// does not prove that nothing is there.
bool isFolderAtPath(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::stat(nativePath(path).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode);
}

bool isLinkAtPath(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::lstat(nativePath(path).constData(), &info) == 0 &&
           S_ISLNK(info.st_mode);
}

bool existsAtPath(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::lstat(nativePath(path).constData(), &info) == 0;
}

QUrl fileUrlOfPath(const QString& path) {
    const QByteArray native = nativePath(path);
    if (text::IsValidUtf8(std::string_view(native.constData(), size_t(native.size()))))
        return QUrl::fromLocalFile(path);
    // Bytes that are not UTF-8 stay percent-encoded in a URL, as file managers send them.
    return QUrl::fromEncoded(QByteArrayLiteral("file://") + native.toPercentEncoding("/"),
                             QUrl::StrictMode);
}

std::optional<QString> pathOfFileUrl(const QUrl& url) {
    if (!url.isLocalFile())
        return std::nullopt;
    // The fully encoded path is plain ASCII, so toLatin1() loses nothing, and decoding it yields
    // raw bytes: %E9 becomes the byte 0xE9, which pathText() holds as U+DCE9.
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return pathText(path);
}

}  // namespace platform::kit
