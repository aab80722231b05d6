#pragma once
// What the file panels show of each file: its icon and kind by its name's extension alone.
// Qt's own provider asks the MIME database of every file, which may read its contents: a
// folder of a thousand disc images held the window for most of a second.

#include <QFileIconProvider>
#include <QHash>
#include <QString>

#include <mutex>

namespace platform::kit {

class PanelFileIcons final : public QFileIconProvider {
  public:
    using QFileIconProvider::icon;
    // Safe on any thread.
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

    // The one the panels share.
    static PanelFileIcons* shared();

  private:
    struct Kind {
        QIcon icon;
        QString name;
    };
    Kind KindOf(const QString& extension) const;

    mutable std::mutex mutex_;
    mutable QHash<QString, Kind> kinds_;  // by lower-case extension
};

}  // namespace platform::kit
