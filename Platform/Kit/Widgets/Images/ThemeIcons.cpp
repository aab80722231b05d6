/*
 * Maps image names to freedesktop theme icon names and loads such icons through QIcon. The first
 * call of themeIcon extends Qt's search paths with the folders from themeIconFolders and fills in
 * missing theme names; later calls go straight to the lookup. That setup changes QIcon's settings
 * for the whole application.
 */
#include "Platform/Kit/Widgets/Images/ThemeIcons.h"

#include <QDir>
#include <QHash>
#include <QStandardPaths>

namespace platform::kit {

namespace {

const QHash<QString, QString>& ThemeNames() {
    static const QHash<QString, QString> kNames{
        {QStringLiteral("CdIcon"), QStringLiteral("media-optical")},
        {QStringLiteral("cdimage"), QStringLiteral("media-optical")},
        {QStringLiteral("Folder"), QStringLiteral("folder")},
        {QStringLiteral("FSIconImage-Default"), QStringLiteral("text-x-generic")},
        {QStringLiteral("Drive"), QStringLiteral("drive-optical")},
        {QStringLiteral("Audio"), QStringLiteral("audio-x-generic")},
        {QStringLiteral("Record"), QStringLiteral("media-record")},
    };
    return kNames;
}

}  // namespace

// An unknown name gives an empty string, which Bundle::image takes as having no theme icon. Case
// matters: "Folder" is known, "folder" is not.
QString themeNameForImage(const QString& name) {
    return ThemeNames().value(name);
}

QStringList themeIconNames() {
    QStringList names{QStringLiteral("dialog-warning"), QStringLiteral("dialog-information"),
                      QStringLiteral("dialog-error"), QStringLiteral("dialog-question")};
    for (const QString& name : ThemeNames()) {
        // Several images can share a theme icon, as CdIcon and cdimage do with media-optical,
        // which must be listed once. Names after the four dialog icons come in no fixed order.
        if (!names.contains(name))
            names << name;
    }
    return names;
}

QStringList themeIconFolders() {
    QStringList folders{QDir::homePath() + QStringLiteral("/.icons")};
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << data + QStringLiteral("/icons");
    folders << QStringLiteral("/usr/share/icons");
    // The standard data locations often include /usr/share already, which would list its icon
    // folder twice.
    folders.removeDuplicates();
    return folders;
}

QIcon themeIcon(const QString& themeName) {
    // Without a desktop session (offscreen, a bare X server) Qt knows no theme at all.
    static const bool themed = [] {
        // Platforms without a desktop theme search no XDG folder at all.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& path : themeIconFolders()) {
            // New folders go behind the ones Qt already has, so those keep precedence.
            if (!paths.contains(path) && QDir(path).exists())
                paths << path;
        }
        QIcon::setThemeSearchPaths(paths);
        // A fallback of hicolor counts as none, since that base theme need not hold the general
        // icons asked for here.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == u"hicolor")
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        // A theme name that is already set, such as the desktop's, is left in place.
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    (void)themed;
    return QIcon::fromTheme(themeName);
}

}  // namespace platform::kit
