#pragma once
// The rows of a file panel: the entries of one folder, read on a worker. The main thread
// only swaps in the finished list, so a folder of any size costs it one model reset, and a
// view of it lays out each row from a plain vector.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Kit/Widgets/Panels/FolderEntries.h"

namespace platform::kit {

class FolderModel final : public QAbstractTableModel {
  public:
    enum Column { kName, kSize, kKind, kModified, kColumns };

    explicit FolderModel(QObject* parent = nullptr);
    // A read still running is told to stop; nothing waits for it. The rows are freed on the
    // freeing worker, as are those a new folder replaces.
    ~FolderModel() override;

    // Reads `path` on a worker; the rows are those of the last folder asked for once it is
    // read, and `onLoaded` is called then.
    void setFolder(const QString& path);
    const QString& folder() const { return folder_; }
    void setFilter(FolderFilter filter);
    bool isLoading() const { return loading_; }
    // Whether the last folder read could be read.
    bool isReadable() const { return readable_; }
    void setOnLoaded(std::function<void()> onLoaded) { onLoaded_ = std::move(onLoaded); }

    QString pathAt(int row) const;
    // The paths of `rows` (each in range), joined to the folder once: a whole folder's chosen
    // rows are answered without a folder object made per row.
    QStringList pathsAt(const std::vector<int>& rows) const;
    // The same in two steps, so that the paths are made off the main thread (a whole folder's
    // 200,000 took it tens of milliseconds): the folder and the names of `rows`, shared with
    // the rows, then their paths.
    QString rowFolder() const;
    QStringList namesAt(const std::vector<int>& rows) const;
    static QStringList joinedPaths(const QString& rowFolder, const QStringList& names);
    bool isFolderAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    void Read();
    void Loaded(FolderListing listing, quint64 generation);

    QString folder_;
    FolderFilter filter_;
    std::vector<FolderEntry> entries_;
    bool loading_ = false;
    bool readable_ = true;
    quint64 generation_ = 0;
    std::shared_ptr<std::atomic_bool> cancelled_;
    std::function<void()> onLoaded_;
};

}  // namespace platform::kit
