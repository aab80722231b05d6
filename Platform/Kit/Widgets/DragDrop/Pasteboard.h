#pragma once
// Drag pasteboards. File names travel as text/uri-list of local files. Our own types travel
// as application/x-quillmar-<type> holding this process's id and a drag token; the token
// names a list of items kept here, never an address. Anything else is refused on reading.

#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>

namespace platform::kit {

inline const QString kFilenamesPboardType = QStringLiteral("NSFilenamesPboardType");

// Operations of a drop, as data sources answer them.
enum DragOperation : unsigned {
    kDragOperationNone = 0,
    kDragOperationCopy = 1,
    kDragOperationLink = 2,
    kDragOperationGeneric = 4,
    kDragOperationMove = 16,
};

class Pasteboard {
  public:
    Pasteboard();
    // A pasteboard to read what `data` carries.
    explicit Pasteboard(const QMimeData& data);

    // The MIME type that carries pasteboard type `type`.
    static QString mimeTypeOf(const QString& type);

    // Writing. The items of a private type are kept until the next drag of that type.
    void setFilenames(const QStringList& paths);
    void setItems(const QString& type, const QVariantList& items, QObject* owner);
    std::unique_ptr<QMimeData> mimeData() const;

    // Reading: the types whose payload is acceptable, in the order of `wanted`.
    QStringList types(const QStringList& wanted) const;
    std::optional<QString> availableType(const QStringList& wanted) const;
    // Null when absent or when any URL is not a local file.
    std::optional<QStringList> filenames() const;
    // Null unless the payload comes from this process and names a live drag.
    std::optional<QVariantList> items(const QString& type) const;
    // The object that wrote `type`'s items; null when the payload is refused.
    QObject* owner(const QString& type) const;
    // True when at least one type it carries is acceptable.
    bool isOurs() const;

    // Forgets every drag (a later read of their tokens is refused).
    static void clearDrags();

    struct Drag;  // the items of one drag, kept in this process

  private:
    const Drag* Find(const QString& type) const;

    std::unique_ptr<QMimeData> data_;
};

}  // namespace platform::kit
