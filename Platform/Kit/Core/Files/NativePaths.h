#pragma once
// Paths as the windows carry them. A Linux path is bytes, and a name need not be UTF-8; Qt's
// own conversions put U+FFFD for such bytes, and the changed path names nothing. Here each
// byte that breaks UTF-8 travels as one unpaired surrogate (U+DC80-U+DCFF) and comes back as
// itself, so a path the file system gave is the one opened, whatever its bytes. A path that
// is valid UTF-8 reads as Qt reads it.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <string>
#include <string_view>

namespace platform::kit {

// The path's bytes, as the system takes them.
QByteArray nativePath(const QString& path);
std::string nativePathString(const QString& path);

// The path given by the system's bytes, to be handed back through nativePath().
QString pathText(std::string_view native);
inline QString pathText(const QByteArray& native) {
    return pathText(std::string_view(native.constData(), static_cast<size_t>(native.size())));
}
inline QString pathText(const char* native) {
    return native != nullptr ? pathText(std::string_view(native)) : QString();
}
inline QString pathText(const std::string& native) {
    return pathText(std::string_view(native));
}

// The path as a person reads it: each byte that breaks UTF-8 by its Latin-1 (Windows-1252)
// reading, as a disc's names hold it.
QString pathDisplayText(const QString& path);

// What the file system says of the path's bytes (Qt's file facts would ask of the changed
// path): a folder, links followed; a symbolic link itself.
bool isFolderAtPath(const QString& path);
bool isLinkAtPath(const QString& path);
// Something is there, a link to nothing included.
bool existsAtPath(const QString& path);

// A file URL of the path's bytes, and the path a local file URL names, bytes as sent; none
// for a URL that is not a local file.
QUrl fileUrlOfPath(const QString& path);
std::optional<QString> pathOfFileUrl(const QUrl& url);

}  // namespace platform::kit
