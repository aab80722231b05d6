/*
 * Works out the burn log's path from the environment and makes its folder level by level,
 * reporting the first level that fails.
 */
#include "GUI/BurnLog/BurnLogPath.h"
#include "Platform/Kit/Core/Files/NativePaths.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace gui {
namespace {

QString StateHome() {
    const QString variable = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset variable reads as an empty string, which is not absolute, so one test covers all
    // three fallback cases.
    if (QDir::isAbsolutePath(variable))
        return variable;
    return QDir::homePath() + QStringLiteral("/.local/state");
}

}  // namespace

QString burnLogPath() {
    return StateHome() + QStringLiteral("/quillmar/pyqlog.txt");
}

bool makeBurnLogFolder(QString* error) {
    const QString folder = QFileInfo(burnLogPath()).path();
    // Each level from the top, so that every one made is private.
    const QStringList levels = folder.split(u'/', Qt::SkipEmptyParts);
    QString path;
    for (const QString& level : levels) {
        path += u'/' + level;
        const QByteArray native = platform::kit::nativePath(path);
        // For "/a/b/c" this tries "/a", "/a/b", then "/a/b/c". Levels already there keep their
        // mode.
        if (::mkdir(native.constData(), 0700) == 0 || errno == EEXIST)
            continue;
        if (error != nullptr)
            *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info {};
    // EEXIST is also given for a plain file of that name, so the last level is checked here. stat
    // follows links, so a link to a folder will do.
    if (::stat(platform::kit::nativePath(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return true;
    if (error != nullptr)
        *error = folder + QStringLiteral(": not a folder");
    return false;
}

}  // namespace gui
