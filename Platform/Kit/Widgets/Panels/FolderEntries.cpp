#include "Platform/Kit/Widgets/Panels/FolderEntries.h"

#include <QCollator>
#include <QLocale>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <numeric>

#include "Platform/Kit/Core/Files/NativePaths.h"

namespace platform::kit {

bool FolderFilter::shows(const QString& name, bool folder) const {
    if (folder)
        return true;
    if (!files)
        return false;
    if (extensions.isEmpty())
        return true;
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && extensions.contains(QStringView(name).sliced(dot + 1), Qt::CaseInsensitive);
}

namespace {

// The user's collation. The C locale has none: Qt's collator then orders by code point, every
// "Zeta" before "alpha" and "Folder 10" before "Folder 2", whatever the numeric mode and the
// case. A user without a language of their own gets Unicode's order, which English takes as
// it stands, as a file manager gives them.
QCollator UserCollator() {
    const QLocale user;
    QCollator collator(user.language() == QLocale::C ? QLocale(QLocale::English) : user);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// One collation key per name, made once: comparing keys is a byte compare, where comparing
// the names would collate both again at every step of the sort.
void SortNaturally(std::vector<FolderEntry>& entries) {
    const QCollator collator = UserCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(entries.size());
    for (const FolderEntry& entry : entries)
        keys.push_back(collator.sortKey(entry.name));
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (entries[a].folder != entries[b].folder)
            return entries[a].folder;
        const int byKey = keys[a].compare(keys[b]);
        return byKey != 0 ? byKey < 0 : entries[a].name < entries[b].name;
    });
    std::vector<FolderEntry> sorted;
    sorted.reserve(entries.size());
    for (size_t index : order)
        sorted.push_back(std::move(entries[index]));
    entries = std::move(sorted);
}

}  // namespace

FolderListing readFolderEntries(const QString& path, const FolderFilter& filter,
                                const std::atomic_bool& cancelled) {
    FolderListing listing;
    // Read by bytes: Qt's own listing passes over names that are not UTF-8, which are files
    // all the same.
    const QByteArray native = nativePath(path);
    DIR* dir = ::opendir(native.constData());
    listing.readable = dir != nullptr;
    if (dir == nullptr)
        return listing;
    const int fd = ::dirfd(dir);
    while (!cancelled.load(std::memory_order_relaxed)) {
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr)
            break;
        if (entry->d_name[0] == '.')  // hidden, or the folder itself and its parent
            continue;
        struct stat info {};
        // A link is listed as what it leads to; a link to nothing as itself.
        if (::fstatat(fd, entry->d_name, &info, 0) != 0 &&
            ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QString name = pathText(entry->d_name);
        const bool folder = S_ISDIR(info.st_mode);
        if (!filter.shows(name, folder))
            continue;
        listing.entries.push_back({name, folder, folder ? 0 : qint64(info.st_size)});
    }
    ::closedir(dir);
    if (!cancelled.load(std::memory_order_relaxed))
        SortNaturally(listing.entries);
    return listing;
}

}  // namespace platform::kit
