#include "Platform/Kit/Widgets/Panels/FolderEntries.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <numeric>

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
    listing.readable = QFileInfo(path).isDir() && QDir(path).isReadable();
    if (!listing.readable)
        return listing;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    while (!cancelled.load(std::memory_order_relaxed) && it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const bool folder = info.isDir();
        if (!filter.shows(info.fileName(), folder))
            continue;
        listing.entries.push_back({info.fileName(), folder, folder ? 0 : info.size()});
    }
    if (!cancelled.load(std::memory_order_relaxed))
        SortNaturally(listing.entries);
    return listing;
}

}  // namespace platform::kit
