// Bundle::image lives here, beside the other pictures: the core library draws nothing.

#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include "Platform/Kit/Core/Resources/Bundle.h"
#include "Platform/Kit/Widgets/Images/ThemeIcons.h"

namespace platform::kit {
namespace {

// Tries the PNG before the SVG and falls through to the next when a file does not load.
QIcon ImageInFolder(const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return {};
    for (const char* extension : {".png", ".svg"}) {
        const QString path = QDir(folder).filePath(name + QLatin1String(extension));
        if (QFileInfo(path).isFile()) {
            QIcon icon(path);
            // A QIcon made from a path can be non-null although its file cannot be decoded, so it
            // must list a size or render at 16 by 16.
            if (!icon.availableSizes().isEmpty() || !icon.pixmap(16, 16).isNull())
                return icon;
        }
    }
    return {};
}

}  // namespace

QIcon Bundle::image(const QString& name) const {
    if (name.isEmpty() || name.contains(u'/') || name.startsWith(u'.'))
        return {};
    {
        // The lock is released while the image loads; two threads may load the same name, and the
        // later result stays.
        std::lock_guard<std::mutex> guard(mutex_);
        const auto it = images_.find(name);
        if (it != images_.end())
            return it->second.value<QIcon>();
    }
    QIcon icon = ImageInFolder(userImagesPath(), name);
    if (icon.isNull() && !resourcePath_.isEmpty())
        icon = ImageInFolder(resourcePath_ + QStringLiteral("/Images"), name);
    if (icon.isNull()) {
        const QString themeName = themeNameForImage(name);
        if (!themeName.isEmpty())
            icon = themeIcon(themeName);
    }
    std::lock_guard<std::mutex> guard(mutex_);
    // A null icon is stored too, so a name without a picture is not searched for again.
    images_.insert_or_assign(name, QVariant::fromValue(icon));
    return icon;
}

}  // namespace platform::kit
