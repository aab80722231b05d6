#include "GUI/Shell/BurnLogFile.h"

#include <QFile>
#include <QFileInfo>

#include "Base/Diagnostics.h"
#include "GUI/BurnLog/BurnLogPath.h"
#include "Platform/Kit/Widgets/Workspace/Workspace.h"

namespace gui {
namespace {

bool CreateEmpty(const QString& path) {
    QString error;
    if (!makeBurnLogFolder(&error)) {
        engine::DiagLine("burn log: %s", qPrintable(error));
        return false;
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}

}  // namespace

QString BurnLogFile::path() {
    return burnLogPath();
}

void BurnLogFile::view() {
    const QString log = path();
    if (!QFileInfo::exists(log) && !CreateEmpty(log))
        engine::DiagLine("burn log: %s cannot be created", qPrintable(log));
    if (!platform::kit::Workspace::openFile(log))
        engine::DiagLine("burn log: no application opened %s", qPrintable(log));
}

void BurnLogFile::clear() {
    const QString log = path();
    if (QFileInfo::exists(log) && !QFile::remove(log))
        engine::DiagLine("burn log: %s cannot be deleted", qPrintable(log));
}

}  // namespace gui
