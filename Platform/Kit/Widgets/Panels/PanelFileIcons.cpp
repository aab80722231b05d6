/*
 * Answers a file's icon and type name from its suffix, so files sharing one share a single cached
 * answer. Folders and roots branch off before the cache. Both lookups meet in KindOf, whose mutex
 * guards the map across threads.
 */
#include "Platform/Kit/Widgets/Panels/PanelFileIcons.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include "Platform/Kit/Widgets/Workspace/Workspace.h"

namespace platform::kit {

QIcon PanelFileIcons::icon(const QFileInfo& info) const {
    // Asked before isDir, since a root is a folder too and would get the folder icon.
    if (info.isRoot())
        return icon(Drive);
    if (info.isDir())
        return Workspace::folderIcon();
    return KindOf(info.suffix()).icon;
}

QString PanelFileIcons::type(const QFileInfo& info) const {
    if (info.isFile())
        return KindOf(info.suffix()).name;
    return QFileIconProvider::type(info);
}

PanelFileIcons::Kind PanelFileIcons::KindOf(const QString& extension) const {
    const QString key = extension.toLower();
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        const auto known = kinds_.constFind(key);
        if (known != kinds_.constEnd())
            return *known;
    }
    // By the name alone: never the file's contents.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + key,
                                                           QMimeDatabase::MatchExtension);
    Kind kind{Workspace::iconForFileType(key),
              mime.comment().isEmpty() ? mime.name() : mime.comment()};
    // The lock is not held during the lookup above, so two threads may both miss; the later insert
    // just replaces an equal entry.
    const std::lock_guard<std::mutex> guard(mutex_);
    return *kinds_.insert(key, std::move(kind));
}

PanelFileIcons* PanelFileIcons::shared() {
    static PanelFileIcons icons;
    return &icons;
}

}  // namespace platform::kit
