#pragma once
// The desktop as the windows see it: icons of files, folders and file-name extensions from
// the user's icon theme, the file-package rule, and opening files and URLs in the user's
// preferred applications (never through a shell).

#include <QIcon>
#include <QString>
#include <QUrl>

#include <functional>

namespace platform::kit {

class Workspace {
  public:
    using Opener = std::function<bool(const QUrl& url)>;

    // The icon of the file or folder at `path` by its MIME type (its contents when the name
    // says nothing); a package shows as a package. Null only when the theme has no icon at
    // all.
    static QIcon iconForFile(const QString& path);
    // The icon of files with the name extension `extension` ("mp3", no dot).
    static QIcon iconForFileType(const QString& extension);
    static QIcon folderIcon();

    // A folder shown as one item: it holds Contents/Info.plist, or its name ends in .app,
    // .bundle, .framework, .plugin, .kext, .pkg or .mpkg, in any case.
    static bool isFilePackageAtPath(const QString& path);

    // Hand `path` or `url` to the user's preferred application; false when none took it.
    static bool openFile(const QString& path);
    static bool openURL(const QUrl& url);
    // Replaces the desktop's handler for both (tests record the calls); empty restores it.
    static void setOpener(Opener opener);
};

}  // namespace platform::kit
