#pragma once
// A folder's entries as a file panel lists them: read and sorted off the main thread, which
// only ever takes the finished list. Folders come first, then files in the natural order of
// the user's language, letter case aside ("track 2" before "track 10", "alpha" before
// "Zeta"); without a language (the C locale), in Unicode's order.

#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

namespace platform::kit {

// What the worker reads of an entry; its date is read for the rows drawn, on the main thread
// (a local time asks the time zone, which a worker should not).
struct FolderEntry {
    QString name;
    bool folder = false;
    qint64 size = 0;
};

// Which entries a panel shows: never hidden ones; folders always; files only when the panel
// shows files, and then only those with one of `extensions` (every file when it is empty).
struct FolderFilter {
    QStringList extensions;  // without the dot, any case
    bool files = true;

    bool shows(const QString& name, bool folder) const;
};

struct FolderListing {
    bool readable = true;
    std::vector<FolderEntry> entries;
};

// The entries of `path` the filter shows, sorted; what was read so far once `cancelled` is set.
FolderListing readFolderEntries(const QString& path, const FolderFilter& filter,
                                const std::atomic_bool& cancelled);

}  // namespace platform::kit
