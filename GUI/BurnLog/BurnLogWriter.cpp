// The burn log's blocks (header, lines, end block) and the appending of a finished per-burn
// log to the burn log. Text is UTF-8 with LF line ends; each block is one write. Logs of older
// versions had CR line ends: appending turns them into LF.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <utility>
#include <mutex>

#include "Base/OutsideFile.h"
#include "Base/ReplacingFile.h"
#include "Base/UniqueFd.h"
#include "Engine/Utilities/GeneralUtilities.h"
#include "GUI/BurnLog/BurnLogPath.h"
#include "GUI/BurnLog/SystemFacts.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Resources/Format.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"

namespace {

constexpr char16_t kLF = u'\n';
// How far into a burn log the CR line ends of an older version are looked for.
constexpr qint64 kOldLineEndProbeBytes = 64 * 1024;

void WriteWhole(FILE* log, const QString& text) {
    if (log == nullptr)
        return;
    const QByteArray bytes = text.toUtf8();
    GU_Log_Write(log, bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString Now() {
    const gui::SystemFactSources sources = gui::systemFactSources();
    return gui::burnLogDateText(sources.now ? sources.now() : QDateTime::currentDateTime());
}

QString ResultText(uint32_t result) {
    switch (result) {
        case 0:
            return QStringLiteral("Successful");
        case 1:
            return QStringLiteral("Cancelled");
        default:
            return QStringLiteral("Error(s) Occurred");
    }
}

// The reason an append failed, on standard error; always false.
bool AppendFailed(const QString& reason) {
    std::fprintf(stderr, "quillmar: burn log: %s\n", qPrintable(reason));
    return false;
}

QString ErrnoText(const QString& path) {
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Copies everything `from` holds, from where it stands, to `to`, each piece written whole, CR
// line ends of an older version's log as LF; then flushes `to` to disk.
bool CopyAll(int from, FILE* to) {
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t count = ::read(from, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count == 0)
            return std::fflush(to) == 0 && ::fsync(::fileno(to)) == 0;
        if (count < 0)
            return false;
        const auto length = static_cast<size_t>(count);
        std::replace(buffer.begin(), buffer.begin() + count, '\r', '\n');
        if (GU_Log_Write(to, buffer.data(), length) != length)
            return false;
    }
}

// CopyAll into a new file on `fd`, which it closes; false when any of it fails.
bool CopyToNewFile(int from, int fd) {
    FILE* to = ::fdopen(fd, "w");
    if (to == nullptr) {
        ::close(fd);
        return false;
    }
    const bool copied = CopyAll(from, to);
    return GU_Log_Close(to) == 0 && copied;
}

QString RefusalText(const QString& path, const platform::OutsideFile& file) {
    return path + QStringLiteral(": ") +
           (file.errorNumber != 0
                ? QString::fromLocal8Bit(std::strerror(file.errorNumber))
                : QString::fromLatin1(platform::OutsideFileErrorText(file.error)));
}

// Whether the log's first bytes hold a CR, as an older version's log does.
bool HasOldLineEnds(int fd) {
    std::array<char, kOldLineEndProbeBytes> probe;
    const ssize_t count = ::pread(fd, probe.data(), probe.size(), 0);
    return count > 0 &&
           std::find(probe.begin(), probe.begin() + count, '\r') != probe.begin() + count;
}

// A burn log an older version wrote with CR line ends gets LF ones, streamed into a file that
// replaces it whole; one that cannot be read or replaced stays as it was (the reason on
// standard error). Only a regular file is read: what else stands there is the append's to
// refuse.
void ConvertOldLineEnds(const QString& logPath) {
    const QByteArray native = platform::kit::nativePath(logPath);
    const platform::OutsideFile old = platform::OpenOutsideFile(native.toStdString());
    if (!old.IsOpen() || !HasOldLineEnds(old.fd.Get()))
        return;
    platform::ReplacingFile converted(native.toStdString());
    if (!converted.Create() || !CopyToNewFile(old.fd.Get(), converted.ReleaseFd()) ||
        !converted.Commit())
        AppendFailed(ErrnoText(logPath));
}

// Appends and flushes to disk; on failure the burn log is cut back to where it was, so it
// never holds part of a block. A pipe, a device or a folder in its place is refused unwritten.
bool AppendFile(int from, const QString& logPath, QString* reason) {
    ConvertOldLineEnds(logPath);
    const QByteArray native = platform::kit::nativePath(logPath);
    platform::OutsideFile log = platform::OpenOutsideFileForAppending(native.toStdString());
    FILE* to = log.IsOpen() ? ::fdopen(log.fd.Get(), "a") : nullptr;
    if (to == nullptr) {
        *reason = log.IsOpen() ? ErrnoText(logPath) : RefusalText(logPath, log);
        return false;
    }
    log.fd.Release();
    const bool copied = CopyAll(from, to);
    *reason = ErrnoText(logPath);
    if (GU_Log_Close(to) == 0 && copied)
        return true;
    if (::truncate(native.constData(), static_cast<off_t>(log.size)) != 0)
        std::fprintf(stderr, "quillmar: burn log: %s cannot be cut back\n", native.constData());
    return false;
}

// A new empty file in `folder` under a name of its own for a kept burn's log; null when none
// can be made.
QByteArray NewKeptName(const QString& folder, platform::UniqueFd* fd) {
    QByteArray name = platform::kit::nativePath(folder + QStringLiteral("/pyqlog-kept-XXXXXX.txt"));
    *fd = platform::UniqueFd(::mkostemps(name.data(), 4, O_CLOEXEC));
    return fd->IsOpen() ? name : QByteArray();
}

bool InBurnLogFolder(const QString& path) {
    return QFileInfo(path).absolutePath() == QFileInfo(gui::burnLogPath()).absolutePath();
}

// A copy of the burn's log in `folder` under a name of its own; null when none can be made.
QString CopyToKeep(int from, const QString& folder) {
    platform::UniqueFd to;
    const QByteArray name = NewKeptName(folder, &to);
    if (name.isEmpty())
        return {};
    if (::lseek(from, 0, SEEK_SET) == 0 && CopyToNewFile(from, to.Release()))
        return platform::kit::pathText(name);
    ::unlink(name.constData());
    return {};
}

// Where a burn's log that could not be appended is kept: out of the temporary folder, which
// goes at Quit, into the burn log's folder, else the home folder. It stays where it was when
// neither takes it.
QString KeepBurnLog(int from, const QString& path) {
    if (InBurnLogFolder(path))
        return path;
    for (const QString& folder : {QFileInfo(gui::burnLogPath()).path(), QDir::homePath()}) {
        const QString kept = CopyToKeep(from, folder);
        if (kept.isEmpty())
            continue;
        if (::unlink(platform::kit::nativePath(path).constData()) != 0)
            AppendFailed(ErrnoText(path));
        return kept;
    }
    return path;
}

// Moves a finished burn's log out of the temporary folder, which goes at Quit, into the burn
// log's folder before it waits for its turn; it stays where it is when it cannot be moved
// there at once (another file system: the append keeps a copy when it fails).
QString MoveToBurnLogFolder(const QString& path) {
    platform::UniqueFd fd;
    const QByteArray name = gui::makeBurnLogFolder(nullptr)
                                ? NewKeptName(QFileInfo(gui::burnLogPath()).path(), &fd)
                                : QByteArray();
    if (name.isEmpty())
        return path;
    if (::rename(platform::kit::nativePath(path).constData(), name.constData()) == 0)
        return platform::kit::pathText(name);
    ::unlink(name.constData());
    return path;
}

// Tells the user where the burn's log is, as it could not join the burn log.
void SayWhereTheLogIsKept(const QString& reason, const QString& kept) {
    platform::kit::performOnMainThread(
        [reason, kept] {
            platform::kit::Alert::runModal(
                platform::kit::AlertStyle::Warning,
                gui::GuiString(gui::GuiKey("Burn Log Not Written")),
                platform::kit::format(gui::GuiString(gui::GuiKey("Burn Log Kept At")), reason,
                                      kept),
                {gui::GuiString(gui::GuiKey("OK"))});
        },
        false);
}

}  // namespace

bool VYRUtils::appendLogFile(const QString& path, KeptBurnLog* keptAt) {
    platform::OutsideFile from =
        platform::OpenOutsideFile(platform::kit::nativePath(path).toStdString());
    if (!from.IsOpen())
        return AppendFailed(RefusalText(path, from));
    QString reason;
    if (gui::makeBurnLogFolder(&reason) && AppendFile(from.fd.Get(), gui::burnLogPath(), &reason)) {
        if (::unlink(platform::kit::nativePath(path).constData()) != 0)
            AppendFailed(ErrnoText(path));
        return true;
    }
    const QString kept = KeepBurnLog(from.fd.Get(), path);
    if (keptAt != nullptr)
        *keptAt = KeptBurnLog{reason, kept};
    return AppendFailed(reason + QStringLiteral("; the burn's log stays at ") + kept);
}

namespace {

// The finished burns' logs waiting for the worker, in the order of their burns: first to be
// moved out of the temporary folder, then to be appended.
struct LogAppends {
    std::mutex mutex;
    std::condition_variable moved;
    std::deque<QString> unmoved;
    std::deque<QString> waiting;
    bool moving = false;  // the worker moves one now
    bool working = false;
};

LogAppends& Appends() {
    static LogAppends appends;
    return appends;
}

// The next log to move, or else the next to append, in `path`; false when none is left (the
// worker is then done).
// The paths are moved out of the queues, never copied into the worker's string: a copy
// assignment shares the text through Qt's out-of-line code, whose count ThreadSanitizer
// cannot see, and the queue's string freed later would look unsynchronised.
bool TakeNextLog(LogAppends& appends, QString* path, bool* move) {
    std::lock_guard<std::mutex> guard(appends.mutex);
    *move = !appends.unmoved.empty();
    if (*move) {
        *path = std::move(appends.unmoved.front());
        appends.unmoved.pop_front();
        appends.moving = true;
        return true;
    }
    if (appends.waiting.empty()) {
        appends.working = false;
        return false;
    }
    *path = std::move(appends.waiting.front());
    appends.waiting.pop_front();
    return true;
}

}  // namespace

void VYRUtils::appendLogFileLater(const QString& path) {
    // One worker at a time takes the paths in the order they came, so that logs stay in the
    // order of their burns. Even the move out of the temporary folder waits on the disk.
    LogAppends& appends = Appends();
    {
        std::lock_guard<std::mutex> guard(appends.mutex);
        appends.unmoved.push_back(path);
        if (appends.working)
            return;
        appends.working = true;
    }
    platform::kit::detachThread([&appends] {
        QString next;
        bool move = false;
        while (TakeNextLog(appends, &next, &move)) {
            if (move) {
                const QString moved = MoveToBurnLogFolder(next);
                std::lock_guard<std::mutex> guard(appends.mutex);
                appends.waiting.push_back(moved);
                appends.moving = false;
                appends.moved.notify_all();
                continue;
            }
            KeptBurnLog kept;
            if (!appendLogFile(next, &kept) && !kept.path.isEmpty())
                SayWhereTheLogIsKept(kept.reason, kept.path);
        }
    });
}

void VYRUtils::moveWaitingLogsOutOfTemporaryFolder() {
    LogAppends& appends = Appends();
    std::unique_lock<std::mutex> lock(appends.mutex);
    appends.moved.wait(lock, [&appends] { return !appends.moving; });
    // Moved here in their order, ahead of the worker, which appends them later.
    while (!appends.unmoved.empty()) {
        appends.waiting.push_back(MoveToBurnLogFolder(appends.unmoved.front()));
        appends.unmoved.pop_front();
    }
}

QString VYRUtils::startTimeInString() {
    return QStringLiteral("Started Burn Process: ") + Now();
}

QString VYRUtils::finishTimeInString() {
    return QStringLiteral("Finished Burn Process: ") + Now();
}

void VYRUtils::writeLogFileHeaderDeviceRef(FILE* log, uint32_t ref) {
    if (log == nullptr)
        return;
    const std::array<std::pair<const char*, QString>, 24> lines{{
        {"=============== BEGIN OF LOG ===============", {}},
        {"< System Info >", {}},
        {"Processor Type: ", processorType()},
        {"Number of Processors: ", numberOfProcessors()},
        {"Processor Speed: ", processorClockSpeedInMhz()},
        {"System Memory: ", totalMemory()},
        {"Memory Available: ", memoryAvailable()},
        {"Operating System: ", systemVersion()},
        {"QuickTime Version: ", quickTimeVersion()},
        {"Language: ", QStringLiteral("English")},
        {"", {}},
        {"< Quillmar Info >", {}},
        {"Version Number: ", PYQ_Version()},
        {"Drive Database Version: ", PYQ_BDBVersion()},
        {"", {}},
        {"< Drive Information >", {}},
        {"Vendor: ", vendorName(ref)},
        {"Model: ", modelName(ref)},
        {"Firmware Version: ", firmwareVersion(ref)},
        {"Cache Size: ", cacheSize(ref)},
        {"Buffer Underrun Protection(BUP): ", bufferUnderrunSupport(ref)},
        {"Overburn Support: ", overburnSupport(ref)},
        {"Interface: ", deviceInterface(ref)},
        {"", {}},
    }};
    QString text{2, kLF};
    for (const auto& [label, value] : lines)
        text += QString::fromUtf8(label) + value + kLF;
    text += startTimeInString() + kLF;
    WriteWhole(log, text);
}

void VYRUtils::writeToLogFileMessage(FILE* log, const QString& message) {
    WriteWhole(log, message);
}

void VYRUtils::writeLogFileEndResultTimeErrorTitleErrorMsg(FILE* log, uint32_t result,
                                                           const QString& time,
                                                           const QString& errorTitle,
                                                           const QString& errorMsg) {
    if (log == nullptr)
        return;
    QString text = QStringLiteral("Burn Result: ") + ResultText(result) + kLF;
    // A finished burn may carry a warning too (a copy's source blocks copied as silence), a
    // cancelled one what the disc now holds.
    if (!errorTitle.isEmpty() && !errorMsg.isEmpty()) {
        text += errorTitle + kLF + QStringLiteral("Error Msg: ") + errorMsg + kLF +
                QStringLiteral("Time Elapsed: ") + time + kLF;
    } else {
        text += QStringLiteral("Time Elapsed: ") + time + kLF + kLF;
    }
    text += finishTimeInString() + kLF + kLF +
            QStringLiteral("=============== END OF LOG ===============") + kLF + kLF + kLF;
    WriteWhole(log, text);
}
