#include "GUI/Shell/BurnLogFile.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "Base/Diagnostics.h"

namespace gui {
namespace {

BurnLogFile::Opener& CurrentOpener() {
    static BurnLogFile::Opener opener;
    return opener;
}

bool CreateEmpty(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}

}  // namespace

QString BurnLogFile::path() {
    return QDir::homePath() + QStringLiteral("/Library/Logs/pyqlog.txt");
}

void BurnLogFile::view() {
    const QString log = path();
    if (!QFileInfo::exists(log) && !CreateEmpty(log))
        engine::DiagLine("burn log: %s cannot be created", qPrintable(log));
    if (CurrentOpener())
        CurrentOpener()(log);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(log));
}

void BurnLogFile::clear() {
    const QString log = path();
    if (QFileInfo::exists(log) && !QFile::remove(log))
        engine::DiagLine("burn log: %s cannot be deleted", qPrintable(log));
}

void BurnLogFile::setOpener(Opener opener) {
    CurrentOpener() = std::move(opener);
}

}  // namespace gui
