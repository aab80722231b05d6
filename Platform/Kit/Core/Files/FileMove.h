#pragma once
// Moving a large file, across file systems too, on the caller's (worker) thread: the target
// name holds the whole file or what it held before, never part of it.

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

namespace platform::kit {

enum class FileMoveResult { kMoved, kCancelled, kFailed };

// Bytes copied so far and of how many; called on the moving thread.
using FileMoveProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Renames `from` to `to`; where that cannot be done (another file system), copies it beside
// `to`, flushes it to disc, puts it in place and removes `from`. A cancel or failure of the
// copy leaves `to` as it was and `from` in place. A failure's reason, as the system gave it,
// goes to `reason` when given.
FileMoveResult moveFile(const QString& from, const QString& to, const std::atomic<bool>& cancelled,
                        const FileMoveProgress& progress, QString* reason = nullptr);

// The copy of moveFile, `from` kept.
FileMoveResult copyFileWhole(const QString& from, const QString& to,
                             const std::atomic<bool>& cancelled, const FileMoveProgress& progress,
                             QString* reason = nullptr);

}  // namespace platform::kit
