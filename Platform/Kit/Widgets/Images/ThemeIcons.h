#pragma once
// Pictures from the user's desktop icon theme, with Adwaita behind it.

#include <QIcon>
#include <QString>
#include <QStringList>

namespace platform::kit {

// The freedesktop icon-naming name that stands for one of the windows' picture names
// ("CdIcon", "Folder", "cdimage", ...); null when our own picture serves.
QString themeNameForImage(const QString& name);
// The theme's icon `themeName`; the first call makes sure a fallback theme is set.
QIcon themeIcon(const QString& themeName);
// The theme names the windows ask for: the alerts' pictures and those standing for ours.
QStringList themeIconNames();
// The folders searched for icon themes beside Qt's own (the user's, the XDG data folders').
QStringList themeIconFolders();

}  // namespace platform::kit
