// The burn log's blocks (header, lines, end block) and the appending of a finished per-burn
// log to the burn log. Text is UTF-8 with LF line ends; each block is one write. Logs of older
// versions had CR line ends: appending turns them into LF.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "Base/UniqueFd.h"
#include "Engine/Utilities/GeneralUtilities.h"
#include "GUI/BurnLog/BurnLogPath.h"
#include "GUI/BurnLog/SystemFacts.h"
#include "GUI/Services/VYRUtils.h"
#include "Platform/Kit/Core/Threads/MainThread.h"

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

// Copies everything `from` holds to the end of `to`, each piece written whole, CR line ends
// of an older version's log as LF.
bool CopyAll(int from, FILE* to) {
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t count = ::read(from, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return count == 0;
        const auto length = static_cast<size_t>(count);
        std::replace(buffer.begin(), buffer.begin() + count, '\r', '\n');
        if (GU_Log_Write(to, buffer.data(), length) != length)
            return false;
    }
}

// A burn log an older version wrote with CR line ends gets LF ones, replaced whole; one that
// cannot be read or replaced stays as it was (the reason on standard error).
void ConvertOldLineEnds(const QString& logPath) {
    QFile old(logPath);
    if (!old.exists())
        return;
    if (!old.open(QIODevice::ReadOnly)) {
        AppendFailed(logPath + QStringLiteral(": ") + old.errorString());
        return;
    }
    if (!old.peek(kOldLineEndProbeBytes).contains('\r'))
        return;
    QByteArray text = old.readAll();
    old.close();
    text.replace('\r', '\n');
    QSaveFile converted(logPath);
    if (!converted.open(QIODevice::WriteOnly) || converted.write(text) != text.size() ||
        !converted.commit())
        AppendFailed(logPath + QStringLiteral(": ") + converted.errorString());
}

// Appends and flushes to disk; on failure the burn log is cut back to where it was, so it
// never holds part of a block.
bool AppendFile(int from, const QString& logPath) {
    ConvertOldLineEnds(logPath);
    const QByteArray native = QFile::encodeName(logPath);
    FILE* to = GU_Log_Open(native.constData());
    struct stat before {};
    if (to == nullptr || ::fstat(::fileno(to), &before) != 0) {
        const QString reason = ErrnoText(logPath);
        GU_Log_Close(to);
        return AppendFailed(reason);
    }
    const bool copied = CopyAll(from, to) && std::fflush(to) == 0 && ::fsync(::fileno(to)) == 0;
    const QString reason = ErrnoText(logPath);
    if (GU_Log_Close(to) == 0 && copied)
        return true;
    if (::truncate(native.constData(), before.st_size) != 0)
        std::fprintf(stderr, "quillmar: burn log: %s cannot be cut back\n", native.constData());
    return AppendFailed(reason);
}

}  // namespace

bool VYRUtils::appendLogFile(const QString& path) {
    const QByteArray source = QFile::encodeName(path);
    const platform::UniqueFd from(::open(source.constData(), O_RDONLY | O_CLOEXEC));
    if (!from.IsOpen())
        return AppendFailed(ErrnoText(path));
    QString error;
    const QString kept = QStringLiteral("the burn's log stays at ") + path;
    if (!gui::makeBurnLogFolder(&error))
        return AppendFailed(error + QStringLiteral("; ") + kept);
    if (!AppendFile(from.Get(), gui::burnLogPath()))
        return AppendFailed(kept);
    if (::unlink(source.constData()) != 0)
        AppendFailed(ErrnoText(path));
    return true;
}

void VYRUtils::appendLogFileLater(const QString& path) {
    // One worker at a time takes the paths in the order they came, so that logs stay in the
    // order of their burns.
    struct Appends {
        std::mutex mutex;
        std::deque<QString> paths;
        bool working = false;
    };
    static Appends appends;
    {
        std::lock_guard<std::mutex> guard(appends.mutex);
        appends.paths.push_back(path);
        if (appends.working)
            return;
        appends.working = true;
    }
    platform::kit::detachThread([] {
        for (;;) {
            QString next;
            {
                std::lock_guard<std::mutex> guard(appends.mutex);
                if (appends.paths.empty()) {
                    appends.working = false;
                    return;
                }
                next = appends.paths.front();
                appends.paths.pop_front();
            }
            appendLogFile(next);
        }
    });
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
    if (result == 2 && !errorTitle.isEmpty() && !errorMsg.isEmpty()) {
        text += errorTitle + kLF + QStringLiteral("Error Msg: ") + errorMsg + kLF +
                QStringLiteral("Time Elapsed: ") + time + kLF;
    } else {
        text += QStringLiteral("Time Elapsed: ") + time + kLF + kLF;
    }
    text += finishTimeInString() + kLF + kLF +
            QStringLiteral("=============== END OF LOG ===============") + kLF + kLF + kLF;
    WriteWhole(log, text);
}
