#include "Platform/Kit/Widgets/Workspace/Workspace.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>

#include <mutex>

#include "Platform/Kit/Widgets/Images/ThemeIcons.h"

namespace platform::kit {
namespace {

Workspace::Opener& CurrentOpener() {
    static Workspace::Opener opener;
    return opener;
}

QIcon LookUpIconForMimeType(const QMimeType& type) {
    for (const QString& name : {type.iconName(), type.genericIconName()}) {
        const QIcon icon = themeIcon(name);
        if (!icon.isNull())
            return icon;
    }
    for (const QString& parent : type.allAncestors()) {
        const QIcon icon = themeIcon(QMimeDatabase().mimeTypeForName(parent).genericIconName());
        if (!icon.isNull())
            return icon;
    }
    return themeIcon(QStringLiteral("text-x-generic"));
}

// A layout of many thousand files asks for the same few kinds over and over; the theme's
// search for each takes long.
QIcon IconForMimeType(const QMimeType& type) {
    static std::mutex lock;
    static QHash<QString, QIcon> icons;
    const std::lock_guard<std::mutex> guard(lock);
    const auto known = icons.constFind(type.name());
    if (known != icons.constEnd())
        return *known;
    return icons.insert(type.name(), LookUpIconForMimeType(type)).value();
}

bool Open(const QUrl& url) {
    if (!url.isValid())
        return false;
    if (CurrentOpener())
        return CurrentOpener()(url);
    return QDesktopServices::openUrl(url);
}

}  // namespace

QIcon Workspace::iconForFile(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) {
        if (isFilePackageAtPath(path))
            return IconForMimeType(
                QMimeDatabase().mimeTypeForName(QStringLiteral("application/x-executable")));
        return folderIcon();
    }
    return IconForMimeType(QMimeDatabase().mimeTypeForFile(info));
}

QIcon Workspace::iconForFileType(const QString& extension) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension,
                                                           QMimeDatabase::MatchExtension);
    return IconForMimeType(type);
}

QIcon Workspace::folderIcon() {
    return themeIcon(QStringLiteral("folder"));
}

bool Workspace::isFilePackageAtPath(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir())
        return false;
    static const char* const kPackageExtensions[] = {"app",  "bundle", "framework", "plugin",
                                                     "kext", "pkg",    "mpkg"};
    const QString suffix = info.suffix();
    for (const char* extension : kPackageExtensions) {
        if (suffix.compare(QLatin1String(extension), Qt::CaseInsensitive) == 0)
            return true;
    }
    return QFileInfo(QDir(path).filePath(QStringLiteral("Contents/Info.plist"))).isFile();
}

bool Workspace::openFile(const QString& path) {
    if (path.isEmpty())
        return false;
    return Open(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool Workspace::openURL(const QUrl& url) {
    return Open(url);
}

void Workspace::setOpener(Opener opener) {
    CurrentOpener() = std::move(opener);
}

}  // namespace platform::kit
