#pragma once
// Where the burn log's header finds the facts of the system it ran on. Tests point them at
// fixture files and fixed values, so a header can be compared byte for byte.

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace gui {

struct SystemFactSources {
    QString cpuInfoPath = QStringLiteral("/proc/cpuinfo");
    QString memInfoPath = QStringLiteral("/proc/meminfo");
    QString osReleasePath = QStringLiteral("/etc/os-release");
    // Each empty one asks the system: uname -r, the online processors, the bundle's
    // "CFBundleVersion", the clock.
    std::function<QString()> kernelRelease;
    std::function<long()> onlineProcessors;
    std::function<QString()> applicationVersion;
    std::function<QDateTime()> now;
    // The drive database's version; empty: the installed one's (getCurrentBDBVersion); no
    // answer: "Unknown".
    std::function<std::optional<int>()> databaseVersion;
};

// Installs `sources` and answers the ones they replace. Any thread.
SystemFactSources setSystemFactSources(SystemFactSources sources);
SystemFactSources systemFactSources();

// "2005-03-01 14:05:09 +0100".
QString burnLogDateText(const QDateTime& moment);

}  // namespace gui
