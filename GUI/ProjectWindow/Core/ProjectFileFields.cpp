/*
 * Converts a window's tree and list to the byte blocks a project file stores and back, and carries
 * four ISO 9660 names between the window and the file's record. Both directions of the block
 * conversion go through one template each, with the engine's routine for a tree or a list passed
 * in. Reading on the main thread first asks DecodedMaps for a finished layout and decodes the
 * block itself only when it gets none. The names are driven by one table, so loading and storing
 * cover the same four.
 */
#include "GUI/ProjectWindow/Core/ProjectFileFields.h"

#include <QFile>

#include <cstdlib>

#include "Engine/FileTree/LayoutRecords.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectMapsOnWorker.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"

namespace gui {
namespace {

template <class Layout, class Serialise>
QByteArray MapOf(Layout* layout, Serialise serialise) {
    void* block = nullptr;
    uint32_t length = 0;
    if (layout == nullptr || serialise(layout, &block, &length) != 0)
        return {};
    // The bytes are copied here, so the engine's block can be freed before returning.
    QByteArray map(static_cast<const char*>(block), static_cast<qsizetype>(length));
    std::free(block);
    return map;
}

template <class Layout, class Rebuild>
Layout* LayoutOfMap(const std::optional<QByteArray>& map, const QString& folder,
                    const TNC_ReadLimit& limit, Rebuild rebuild) {
    Layout* layout = nullptr;
    // Kept in a local because rebuild gets a bare pointer into it, which must stay valid during
    // the call.
    const QByteArray base = platform::kit::nativePath(folder);
    if (!map || map->isEmpty() ||
        rebuild(map->constData(), static_cast<uint32_t>(map->size()), &layout,
                base.isEmpty() ? nullptr : base.constData(), limit) != 0)
        return nullptr;
    return layout;
}

// Ties a kept string of the window to its text field's outlet name and to the record's getter and
// setter; a further name needs only another row.
struct NameField {
    QString BaseLayoutWinCtlr::*value;
    const char* field;
    std::optional<QString> (LayoutFileIO::*read)() const;
    void (LayoutFileIO::*write)(const std::optional<QString>&);
};

const NameField kNameFields[] = {
    {&BaseLayoutWinCtlr::ISO9660_volumeSetNameStr, "ISO9660_volumeSetNameField",
     &LayoutFileIO::VolumeSetName, &LayoutFileIO::SetVolumeSetName},
    {&BaseLayoutWinCtlr::ISO9660_systemNameStr, "ISO9660_systemNameField",
     &LayoutFileIO::SystemName, &LayoutFileIO::SetSystemName},
    {&BaseLayoutWinCtlr::ISO9660_publisherNameStr, "ISO9660_publisherNameField",
     &LayoutFileIO::PublisherName, &LayoutFileIO::SetPublisherName},
    {&BaseLayoutWinCtlr::ISO9660_preparerNameStr, "ISO9660_preparerNameField",
     &LayoutFileIO::PreparerName, &LayoutFileIO::SetPreparerName},
};

}  // namespace

QByteArray treeMapOf(FS_Tree* tree) {
    return MapOf(tree, TNC_FSTreeToTreeMap);
}

QByteArray listMapOf(FS_List* list) {
    return MapOf(list, TNC_FSListToListMap);
}

FS_Tree* treeOfMap(const std::optional<QByteArray>& map, const QString& folder,
                   const TNC_ReadLimit& limit) {
    // Only the bytes and the report are handed over, so the folder and the item cap play no part
    // in a tree taken this way.
    if (map && platform::kit::isMainThread())
        if (FS_Tree* decoded = DecodedMaps::takeTree(*map, limit.report))
            return decoded;
    return LayoutOfMap<FS_Tree>(map, folder, limit, TNC_TreeMapToFSTree);
}

FS_List* listOfMap(const std::optional<QByteArray>& map, const QString& folder,
                   const TNC_ReadLimit& limit) {
    if (map && platform::kit::isMainThread())
        if (FS_List* decoded = DecodedMaps::takeList(*map, limit.report))
            return decoded;
    return LayoutOfMap<FS_List>(map, folder, limit, TNC_ListMapToFSList);
}

void loadISO9660Names(BaseLayoutWinCtlr& window, const LayoutFileIO& layoutFile) {
    for (const NameField& name : kNameFields) {
        const std::optional<QString> value = (layoutFile.*name.read)();
        window.*name.value = value.value_or(QString());
        auto* field = window.outlet<platform::kit::TextField>(QString::fromLatin1(name.field));
        // A name stored as an empty text still clears the field; only an absent one skips this.
        if (field != nullptr && value)
            field->setStringValue(*value);
    }
}

void storeISO9660Names(const BaseLayoutWinCtlr& window, LayoutFileIO& layoutFile) {
    for (const NameField& name : kNameFields) {
        // The kept string is what counts, not the field's text. A name absent at loading is kept
        // as empty and so goes back as absent.
        const QString& value = window.*name.value;
        (layoutFile.*name.write)(value.isEmpty() ? std::nullopt : std::optional(value));
    }
}

}  // namespace gui
