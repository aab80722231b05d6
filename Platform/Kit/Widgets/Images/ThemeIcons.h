#pragma once
// Pictures from the user's desktop icon theme, with Adwaita behind it.

#include <QIcon>
#include <QString>

namespace platform::kit {

// The freedesktop icon-naming name that stands for one of the windows' picture names
// ("CdIcon", "Folder", "cdimage", ...); null when our own picture serves.
QString themeNameForImage(const QString& name);
// The theme's icon `themeName`; the first call makes sure a fallback theme is set.
QIcon themeIcon(const QString& themeName);

}  // namespace platform::kit
