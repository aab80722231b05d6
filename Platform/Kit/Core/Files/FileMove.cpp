#include "Platform/Kit/Core/Files/FileMove.h"
#include "Platform/Kit/Core/Files/NativePaths.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace platform::kit {
namespace {

// Large enough that a DVD image needs few calls, small enough that Cancel is heard at once.
constexpr qint64 kChunkBytes = 4 << 20;

// A failure, its reason kept where the caller wants it.
FileMoveResult Failed(const QFileDevice& file, QString* reason) {
    if (reason != nullptr)
        *reason = file.errorString();
    return FileMoveResult::kFailed;
}

}  // namespace

FileMoveResult copyFileWhole(const QString& from, const QString& to,
                             const std::atomic<bool>& cancelled, const FileMoveProgress& progress,
                             QString* reason) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return Failed(source, reason);
    // Written under another name and put in place whole by commit(), which syncs it first.
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return Failed(target, reason);
    const qint64 total = source.size();
    QByteArray chunk(static_cast<qsizetype>(kChunkBytes), Qt::Uninitialized);
    qint64 done = 0;
    while (done < total) {
        if (cancelled.load()) {
            target.cancelWriting();
            return FileMoveResult::kCancelled;
        }
        const qint64 read = source.read(chunk.data(), kChunkBytes);
        if (read <= 0 || target.write(chunk.constData(), read) != read) {
            const FileMoveResult failed = Failed(
                read <= 0 ? static_cast<QFileDevice&>(source) : static_cast<QFileDevice&>(target),
                reason);
            target.cancelWriting();
            return failed;
        }
        done += read;
        if (progress)
            progress(done, total);
    }
    // commit() ignores a failed final flush (Qt 6.4): a full disc would leave a short file.
    if (!target.flush()) {
        const FileMoveResult failed = Failed(target, reason);
        target.cancelWriting();
        return failed;
    }
    return target.commit() ? FileMoveResult::kMoved : Failed(target, reason);
}

FileMoveResult moveFile(const QString& from, const QString& to, const std::atomic<bool>& cancelled,
                        const FileMoveProgress& progress, QString* reason) {
    const QByteArray source = platform::kit::nativePath(from);
    const QByteArray target = platform::kit::nativePath(to);
    if (std::rename(source.constData(), target.constData()) == 0)
        return FileMoveResult::kMoved;
    const FileMoveResult copied = copyFileWhole(from, to, cancelled, progress, reason);
    if (copied == FileMoveResult::kMoved)
        QFile::remove(from);
    return copied;
}

}  // namespace platform::kit
