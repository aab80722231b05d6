/*
 * Gathers the computer's, the system's and the program's facts for the burn log's header as ready
 * text. Each fact takes a copy of the installed sources under a mutex and then works without the
 * lock, on the file a path names or on a function that stands in for the system's answer. The
 * /proc figures go from FileLines through ProcValue, and memory sizes on through MemInfoBytes and
 * MegabytesText. A fact that cannot be had becomes an empty string, "Unknown" or a fallback, so
 * the header is written all the same.
 */
#include "GUI/BurnLog/SystemFacts.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>

#include <cstdlib>
#include <mutex>
#include <utility>

#include "Base/Diagnostics.h"
#include "GUI/DriveDatabase/DriveDatabaseFile.h"
#include "GUI/Services/VYRUtils.h"
#include "Platform/Kit/Core/Resources/Bundle.h"

namespace gui {
namespace {

// A static inside a function is built on its first call, thread-safely, so the order in which
// files are initialised does not matter.
std::mutex& SourcesMutex() {
    static std::mutex mutex;
    return mutex;
}

// To be touched only with SourcesMutex held, as the two functions that use it do.
SystemFactSources& InstalledSources() {
    static SystemFactSources sources;
    return sources;
}

// Facts files are small; more than this is not one.
constexpr qint64 kMaxFactsFileBytes = 1 << 20;

// A file that cannot be opened gives no lines, so its callers treat it like one that lacks the
// name they look for.
QList<QByteArray> FileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reads up to the limit without asking for the size, which /proc files report as 0.
    return file.read(kMaxFactsFileBytes).split('\n');
}

// The value after "name" and the first ':' in a /proc file, trimmed; nothing when no line
// has that name.
std::optional<QString> ProcValue(const QString& path, const QByteArray& name) {
    // The first match wins: /proc/cpuinfo repeats its names for each processor, so the first
    // processor's value is taken. The name must match whole, which keeps "Inactive" from finding
    // "Inactive(anon)".
    for (const QByteArray& line : FileLines(path)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed() == name)
            return QString::fromUtf8(line.mid(colon + 1).trimmed());
    }
    return std::nullopt;
}

// A /proc/meminfo figure ("MemTotal:  16318412 kB") in bytes.
std::optional<uint64_t> MemInfoBytes(const QString& path, const QByteArray& name) {
    const std::optional<QString> value = ProcValue(path, name);
    if (!value)
        return std::nullopt;
    // "16318412 kB" parts into the figure and its unit; an empty value or a figure that is no
    // number gives nothing.
    const QStringList parts = value->split(u' ', Qt::SkipEmptyParts);
    bool ok = false;
    const qulonglong figure = parts.isEmpty() ? 0 : parts.front().toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    // 16318412 kB become 16710053888 bytes, which MegabytesText shows as "15935 MB", the fraction
    // cut off. Without "kB" the figure is taken as bytes.
    const bool kilobytes = parts.size() > 1 && parts[1] == u"kB";
    return kilobytes ? figure * 1024 : figure;
}

QString MegabytesText(uint64_t bytes) {
    return QStringLiteral("%1 MB").arg(bytes >> 20);
}

// PRETTY_NAME's value, its shell quoting undone.
QString PrettyName(const QString& osReleasePath) {
    for (const QByteArray& raw : FileLines(osReleasePath)) {
        const QByteArray line = raw.trimmed();
        if (!line.startsWith("PRETTY_NAME="))
            continue;
        // 12 is the length of "PRETTY_NAME=".
        QByteArray value = line.mid(12);
        // Only a matching pair of quotes is taken off; the size check keeps a single quote from
        // counting as both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        QByteArray plain;
        // A backslash gives way to the character after it, so \" becomes a plain quote; one at the
        // very end stays.
        for (qsizetype i = 0; i < value.size(); ++i)
            plain += value[i] == '\\' && i + 1 < value.size() ? value[++i] : value[i];
        return QString::fromUtf8(plain);
    }
    return {};
}

QString UnameRelease() {
    struct utsname name {};
    return ::uname(&name) == 0 ? QString::fromUtf8(name.release) : QString();
}

}  // namespace

// The exchange happens under one lock, so the caller gets exactly the sources it replaced and can
// install them again.
SystemFactSources setSystemFactSources(SystemFactSources sources) {
    const std::lock_guard lock(SourcesMutex());
    return std::exchange(InstalledSources(), std::move(sources));
}

// Answers a copy, so callers can run its functions without the lock and a later change does not
// touch them.
SystemFactSources systemFactSources() {
    const std::lock_guard lock(SourcesMutex());
    return InstalledSources();
}

QString burnLogDateText(const QDateTime& moment) {
    const QDate date = moment.date();
    const QTime time = moment.time();
    // Minutes east of UTC. The sign is printed apart from the magnitude: -12600 seconds are -210
    // minutes, shown as "-0330".
    const int offset = moment.offsetFromUtc() / 60;
    const int magnitude = std::abs(offset);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d %c%02d%02d", date.year(),
                             date.month(), date.day(), time.hour(), time.minute(),
                             time.second(), offset < 0 ? '-' : '+', magnitude / 60,
                             magnitude % 60);
}

}  // namespace gui

using gui::SystemFactSources;
using gui::systemFactSources;

QString VYRUtils::processorType() {
    return gui::ProcValue(systemFactSources().cpuInfoPath, "model name")
        .value_or(QStringLiteral("Unknown"));
}

QString VYRUtils::numberOfProcessors() {
    const SystemFactSources sources = systemFactSources();
    const long count =
        sources.onlineProcessors ? sources.onlineProcessors() : ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf answers -1 when it fails; that, like 0, is shown as one processor.
    return QStringLiteral("%1 CPU(s)").arg(count > 0 ? count : 1);
}

QString VYRUtils::processorClockSpeedInMhz() {
    const std::optional<QString> speed = gui::ProcValue(systemFactSources().cpuInfoPath, "cpu MHz");
    bool ok = false;
    const double mhz = speed ? speed->toDouble(&ok) : 0.0;
    // The fraction is cut off, not rounded: "2400.953" becomes "2400 Mhz". No such line or no
    // number gives an empty text.
    return ok && mhz >= 0 ? QStringLiteral("%1 Mhz").arg(static_cast<qulonglong>(mhz)) : QString();
}

QString VYRUtils::totalMemory() {
    const std::optional<uint64_t> bytes =
        gui::MemInfoBytes(systemFactSources().memInfoPath, "MemTotal");
    return bytes ? gui::MegabytesText(*bytes) : QString();
}

QString VYRUtils::memoryAvailable() {
    const QString path = systemFactSources().memInfoPath;
    const std::optional<uint64_t> free = gui::MemInfoBytes(path, "MemFree");
    const std::optional<uint64_t> inactive = gui::MemInfoBytes(path, "Inactive");
    // Both figures are needed: a sum with one of them missing would pass for a real amount.
    if (!free || !inactive) {
        engine::DiagLine("Failed to get VM statistics.");
        return {};
    }
    return gui::MegabytesText(*free + *inactive);
}

QString VYRUtils::systemVersion() {
    const SystemFactSources sources = systemFactSources();
    const QString release = sources.kernelRelease ? sources.kernelRelease() : gui::UnameRelease();
    const QString name = gui::PrettyName(sources.osReleasePath);
    // With one of the two empty the other stands alone, without a stray space.
    if (name.isEmpty() || release.isEmpty())
        return name + release;
    return name + u' ' + release;
}

QString VYRUtils::quickTimeVersion() {
    // No such framework here: the failure text.
    return QStringLiteral("Unknown");
}

QString VYRUtils::PYQ_Version() {
    const SystemFactSources sources = systemFactSources();
    if (sources.applicationVersion)
        return sources.applicationVersion();
    return platform::kit::Bundle::main().infoValue(QStringLiteral("CFBundleVersion")).toString();
}

// Only a source of databaseVersion can lead to "Unknown"; the installed database's version is a
// plain number.
QString VYRUtils::PYQ_BDBVersion() {
    const SystemFactSources sources = systemFactSources();
    const std::optional<int> version = sources.databaseVersion
                                           ? sources.databaseVersion()
                                           : static_cast<int>(gui::getCurrentBDBVersion());
    return version ? QString::number(*version) : QStringLiteral("Unknown");
}
