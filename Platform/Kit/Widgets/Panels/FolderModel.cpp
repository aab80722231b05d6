/*
 * Shows one folder as a table, replacing all rows in one model reset. A new folder or filter goes
 * through Read, which cancels the worker before it, starts another and gives it a number; the
 * listing comes back through performOnMainThread to Loaded, which takes it only if that number is
 * still the latest. Until then the old rows stay in place. The worker gets copies of what it needs
 * and shares only the cancel flag with the model.
 */
#include "Platform/Kit/Widgets/Panels/FolderModel.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>

#include <sys/stat.h>

#include <memory>
#include <utility>

#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Memory/FreeOffMainThread.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Panels/PanelFileIcons.h"
#include "Platform/Kit/Widgets/Workspace/Workspace.h"

namespace platform::kit {
namespace {

// A folder's rows are freed on the freeing worker: the names of 200,000 files take the main
// thread a good part of a tenth of a second to free.
void FreeRows(std::vector<FolderEntry>&& rows) {
    if (!rows.empty())
        freeOffMainThread(std::make_unique<std::vector<FolderEntry>>(std::move(rows)));
}

// By the path's bytes, which Qt's file facts would change for a name that is not UTF-8.
QDateTime ModifiedAt(const QString& path) {
    struct stat info {};
    // Follows links, as the listing does. On failure, as for a link to nothing or a file deleted
    // since, the date is invalid and its text is empty.
    if (::stat(nativePath(path).constData(), &info) != 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec);
}

}  // namespace

FolderModel::FolderModel(QObject* parent) : QAbstractTableModel(parent) {}

FolderModel::~FolderModel() {
    if (cancelled_)
        cancelled_->store(true);
    FreeRows(std::move(entries_));
}

void FolderModel::setFolder(const QString& path) {
    folder_ = QDir::cleanPath(path);
    Read();
}

void FolderModel::setFilter(FolderFilter filter) {
    filter_ = std::move(filter);
    if (!folder_.isEmpty())
        Read();
}

void FolderModel::Read() {
    if (cancelled_)
        cancelled_->store(true);
    // A fresh flag for each read rather than the old one reset: the earlier worker still holds its
    // own and must go on seeing true.
    cancelled_ = std::make_shared<std::atomic_bool>(false);
    loading_ = true;
    // Cancelling misses a read that has already queued its result. If read 1 is queued when read 2
    // starts, Loaded gets 1 against a generation_ of 2 and drops the rows.
    const quint64 generation = ++generation_;
    QPointer<FolderModel> model(this);
    detachThread([model, generation, path = folder_, filter = filter_, cancelled = cancelled_] {
        FolderListing listing = readFolderEntries(path, filter, *cancelled);
        // A cancelled read may return a partial, unsorted list, which must not reach the model.
        if (cancelled->load())
            return;
        performOnMainThread(
            [model, generation, listing = std::move(listing)]() mutable {
                // Tested on the main thread, not on the worker; the model may have been deleted
                // while this was queued.
                if (model)
                    model->Loaded(std::move(listing), generation);
                else
                    FreeRows(std::move(listing.entries));
            },
            false);
    });
}

void FolderModel::Loaded(FolderListing listing, quint64 generation) {
    if (generation != generation_) {
        FreeRows(std::move(listing.entries));
        return;  // a later folder or filter was asked for
    }
    beginResetModel();
    // Swapped inside the reset, as views may hold indexes into the old rows. loading_ is cleared
    // before endResetModel so that whoever reacts to the reset finds the model done.
    FreeRows(std::exchange(entries_, std::move(listing.entries)));
    readable_ = listing.readable;
    loading_ = false;
    endResetModel();
    if (onLoaded_)
        onLoaded_();
}

QString FolderModel::pathAt(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    return QDir(folder_).filePath(entries_[size_t(row)].name);
}

QStringList FolderModel::pathsAt(const std::vector<int>& rows) const {
    return joinedPaths(rowFolder(), namesAt(rows));
}

QString FolderModel::rowFolder() const {
    const QString folder = QDir(folder_).filePath(QString());
    // The root is already "/" and gets no second slash; "/srv/a" becomes "/srv/a/", so names can
    // be appended as they are.
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QStringList FolderModel::namesAt(const std::vector<int>& rows) const {
    QStringList names;
    names.reserve(qsizetype(rows.size()));
    for (const int row : rows)
        names << entries_[size_t(row)].name;
    return names;
}

QStringList FolderModel::joinedPaths(const QString& rowFolder, const QStringList& names) {
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names)
        paths << rowFolder + name;
    return paths;
}

bool FolderModel::isFolderAt(int row) const {
    return row >= 0 && row < rowCount() && entries_[size_t(row)].folder;
}

int FolderModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(entries_.size());
}

int FolderModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

// Asked only for the rows drawn: the icon and kind come from each entry's name.
QVariant FolderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FolderEntry& entry = entries_[size_t(index.row())];
    if (role == Qt::DecorationRole && index.column() == kName)
        return entry.folder ? Workspace::folderIcon()
                            : PanelFileIcons::shared()->icon(QFileInfo(pathAt(index.row())));
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
        case kName:
            // Only the shown text goes through pathDisplayText; paths are built from the name as
            // stored.
            return pathDisplayText(entry.name);
        case kSize:
            // The 0 stored for a folder is no size, so its cell stays empty.
            return entry.folder ? QString() : QLocale::system().formattedDataSize(entry.size);
        case kKind:
            return PanelFileIcons::shared()->type(QFileInfo(pathAt(index.row())));
        case kModified:
            return QLocale::system().toString(ModifiedAt(pathAt(index.row())),
                                              QLocale::ShortFormat);
        default:
            return {};
    }
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
        case kName:
            return QStringLiteral("Name");
        case kSize:
            return QStringLiteral("Size");
        case kKind:
            return QStringLiteral("Kind");
        case kModified:
            return QStringLiteral("Date Modified");
        default:
            return {};
    }
}

Qt::ItemFlags FolderModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // ItemNeverHasChildren spares a tree view from asking whether a row can be expanded.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

}  // namespace platform::kit
