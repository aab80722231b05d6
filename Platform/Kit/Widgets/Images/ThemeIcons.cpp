#include "Platform/Kit/Widgets/Images/ThemeIcons.h"

#include <QDir>
#include <QHash>
#include <QStandardPaths>

namespace platform::kit {

QString themeNameForImage(const QString& name) {
    static const QHash<QString, QString> kNames{
        {QStringLiteral("CdIcon"), QStringLiteral("media-optical")},
        {QStringLiteral("cdimage"), QStringLiteral("media-optical")},
        {QStringLiteral("Folder"), QStringLiteral("folder")},
        {QStringLiteral("FSIconImage-Default"), QStringLiteral("text-x-generic")},
        {QStringLiteral("Drive"), QStringLiteral("drive-optical")},
        {QStringLiteral("Audio"), QStringLiteral("audio-x-generic")},
        {QStringLiteral("Record"), QStringLiteral("media-record")},
    };
    return kNames.value(name);
}

QIcon themeIcon(const QString& themeName) {
    // Without a desktop session (offscreen, a bare X server) Qt knows no theme at all.
    static const bool themed = [] {
        // Platforms without a desktop theme search no XDG folder at all.
        QStringList paths = QIcon::themeSearchPaths();
        QStringList xdg{QDir::homePath() + QStringLiteral("/.icons")};
        xdg << QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                         QStringLiteral("icons"), QStandardPaths::LocateDirectory);
        xdg << QStringLiteral("/usr/share/icons");
        for (const QString& path : xdg) {
            if (!paths.contains(path) && QDir(path).exists())
                paths << path;
        }
        QIcon::setThemeSearchPaths(paths);
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == u"hicolor")
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    (void)themed;
    return QIcon::fromTheme(themeName);
}

}  // namespace platform::kit
