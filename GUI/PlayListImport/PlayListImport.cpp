#include "GUI/PlayListImport/PlayListImport.h"

#include <QFileInfo>

namespace gui {

PlayListFormat playListFormatOf(const QString& path) {
    const QString extension = QFileInfo(path).suffix();
    if (extension == QStringLiteral("txt"))
        return PlayListFormat::Text;
    if (extension == QStringLiteral("xml"))
        return PlayListFormat::Xml;
    return PlayListFormat::None;
}

std::optional<PlayList> parseTXTPlaylist(const QString& /*path*/) {
    return std::nullopt;
}

std::optional<PlayList> parseXMLPlaylist(const QString& /*path*/) {
    return std::nullopt;
}

QString convertiTunesPath(const QString& path) {
    return path;
}

}  // namespace gui
