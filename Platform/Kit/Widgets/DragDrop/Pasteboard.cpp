/*
 * Writes drag data into a QMimeData and reads it back with checks. File names travel whole as
 * URLs, whereas the items of a private type stay in a static map and the MIME data gets just a
 * process id and a token. setItems fills both places; items, owner and types reach a private type
 * through Find, which compares the payload's token with the map's. The map is shared by all
 * pasteboards and has no lock, so calls must not overlap between threads.
 */
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QRandomGenerator>
#include <QUrl>

#include <map>

#include "Base/Diagnostics.h"
#include "Platform/Kit/Core/Files/NativePaths.h"

namespace platform::kit {

// The owner is a weak pointer: if it is deleted during the drag, the items can still be read and
// owner gives null.
struct Pasteboard::Drag {
    quint64 token;
    QVariantList items;
    QPointer<QObject> owner;
};

namespace {

constexpr qsizetype kPayloadBytes = 16;  // process id, token: two 64-bit numbers
const QString kMimePrefix = QStringLiteral("application/x-quillmar-");
const QString kUriList = QStringLiteral("text/uri-list");

// One live drag per private type; a new drag of a type retires the previous token.
std::map<QString, Pasteboard::Drag>& Drags() {
    static std::map<QString, Pasteboard::Drag> drags;
    return drags;
}

quint64 NextToken() {
    // Random start, so that a token never matches one of an earlier run by chance.
    static quint64 next = QRandomGenerator::global()->generate64() | 1;
    return next++;
}

// TokenOf must read the two numbers in this order and with these widths, 8 bytes each, or the size
// check there fails.
QByteArray Payload(quint64 token) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << static_cast<qint64>(QCoreApplication::applicationPid()) << token;
    return bytes;
}

std::optional<quint64> TokenOf(const QByteArray& payload) {
    // A longer payload has to be turned away here, since the stream would read its first 16 bytes
    // without an error.
    if (payload.size() != kPayloadBytes)
        return std::nullopt;
    QDataStream in(payload);
    qint64 pid = 0;
    quint64 token = 0;
    in >> pid >> token;
    if (in.status() != QDataStream::Ok || pid != QCoreApplication::applicationPid())
        return std::nullopt;
    return token;
}

}  // namespace

Pasteboard::Pasteboard() : data_(std::make_unique<QMimeData>()) {}

// Copies the bytes of each format, so the pasteboard does not depend on how long `data` lives.
Pasteboard::Pasteboard(const QMimeData& data) : data_(std::make_unique<QMimeData>()) {
    for (const QString& format : data.formats())
        data_->setData(format, data.data(format));
}

QString Pasteboard::mimeTypeOf(const QString& type) {
    return type == kFilenamesPboardType ? kUriList : kMimePrefix + type;
}

void Pasteboard::setFilenames(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << fileUrlOfPath(path);
    data_->setUrls(urls);
}

void Pasteboard::setItems(const QString& type, const QVariantList& items, QObject* owner) {
    const quint64 token = NextToken();
    Drags().insert_or_assign(type, Drag{token, items, owner});
    data_->setData(mimeTypeOf(type), Payload(token));
}

// Gives the caller a copy of its own; the pasteboard keeps its data and can be asked again.
std::unique_ptr<QMimeData> Pasteboard::mimeData() const {
    auto copy = std::make_unique<QMimeData>();
    for (const QString& format : data_->formats())
        copy->setData(format, data_->data(format));
    return copy;
}

// The result points into the shared map: it holds until the next setItems for the same type or
// clearDrags, and drags of other types leave it alone. A type that is absent gives null silently,
// a mismatched token also logs a line.
const Pasteboard::Drag* Pasteboard::Find(const QString& type) const {
    const QString mime = mimeTypeOf(type);
    if (!data_->hasFormat(mime))
        return nullptr;
    const std::optional<quint64> token = TokenOf(data_->data(mime));
    const auto it = Drags().find(type);
    if (!token || it == Drags().end() || it->second.token != *token) {
        engine::DiagLine("drag: refused a %s payload: not from this process or no live drag",
                         qPrintable(type));
        return nullptr;
    }
    return &it->second;
}

std::optional<QStringList> Pasteboard::filenames() const {
    if (!data_->hasFormat(kUriList))
        return std::nullopt;
    QStringList paths;
    for (const QUrl& url : data_->urls()) {
        const bool local = url.host().isEmpty() || url.host() == QStringLiteral("localhost");
        if (!url.isLocalFile() || !local) {
            engine::DiagLine("drag: refused a dropped URL that is not a local file");
            // One unsuitable URL rejects the whole drop, so a caller never acts on part of a list.
            return std::nullopt;
        }
        QUrl file = url;
        file.setHost(QString());  // "localhost" names this machine, not a share
        // A URL without a path value becomes an empty string, which keeps one entry for each URL.
        paths << pathOfFileUrl(file).value_or(QString());
    }
    if (paths.isEmpty())
        return std::nullopt;
    return paths;
}

std::optional<QVariantList> Pasteboard::items(const QString& type) const {
    const Drag* drag = Find(type);
    if (drag == nullptr)
        return std::nullopt;
    return drag->items;
}

QObject* Pasteboard::owner(const QString& type) const {
    const Drag* drag = Find(type);
    return drag != nullptr ? drag->owner.data() : nullptr;
}

QStringList Pasteboard::types(const QStringList& wanted) const {
    QStringList found;
    for (const QString& type : wanted) {
        const bool ok =
            type == kFilenamesPboardType ? filenames().has_value() : Find(type) != nullptr;
        if (ok)
            found << type;
    }
    return found;
}

// The caller's order is the preference: with wanted A, B and both acceptable, the answer is A.
std::optional<QString> Pasteboard::availableType(const QStringList& wanted) const {
    const QStringList found = types(wanted);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

// Turns the MIME names back into pasteboard types and lets types check them. A list of local files
// counts too, whichever program wrote it.
bool Pasteboard::isOurs() const {
    QStringList offered;
    for (const QString& format : data_->formats()) {
        if (format == kUriList)
            offered << kFilenamesPboardType;
        else if (format.startsWith(kMimePrefix))
            offered << format.mid(kMimePrefix.size());
    }
    return !types(offered).isEmpty();
}

void Pasteboard::clearDrags() {
    Drags().clear();
}

}  // namespace platform::kit
