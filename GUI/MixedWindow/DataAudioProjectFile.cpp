// The fields of a mixed-mode or CD-Extra project file: the data layout's, the audio layout's,
// one filter index for both filter pop-ups, and the destination.

#include <QCheckBox>

#include <cstdlib>
#include <optional>

#include "Engine/FileTree/LayoutRecords.h"
#include "GUI/MixedWindow/DataAudioWinCtlr.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/LayoutNotifications.h"
#include "GUI/ProjectWindow/StoredDestination.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {
namespace {

using platform::kit::PopUpButton;
using platform::kit::TextField;

// A tree or list record block as the project file keeps it; empty when there is none.
template <class Layout, class Serialise>
QByteArray MapOf(Layout* layout, Serialise serialise) {
    void* block = nullptr;
    uint32_t length = 0;
    if (layout == nullptr || serialise(layout, &block, &length) != 0)
        return {};
    QByteArray map(static_cast<const char*>(block), static_cast<qsizetype>(length));
    std::free(block);
    return map;
}

template <class Layout, class Rebuild>
Layout* LayoutOfMap(const std::optional<QByteArray>& map, Rebuild rebuild) {
    Layout* layout = nullptr;
    if (!map || map->isEmpty() ||
        rebuild(map->constData(), static_cast<uint32_t>(map->size()), &layout) != 0)
        return nullptr;
    return layout;
}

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

void DataAudioWinCtlr::SelectFilterIndex(const char* outletName, int index) {
    if (auto* filter = outlet<PopUpButton>(QString::fromLatin1(outletName));
        filter != nullptr && index >= 0 && index < filter->count())
        filter->selectItemAtIndex(index);
}

void DataAudioWinCtlr::loadLayout(LayoutFileIO& layoutFile) {
    if (FS_Tree* tree = LayoutOfMap<FS_Tree>(layoutFile.FSTreeMap(), TNC_TreeMapToFSTree))
        DLloadNewDataTree(tree);
    formatType = static_cast<uint32_t>(layoutFile.FileFormat());
    if (auto* popUp = outlet<PopUpButton>(QStringLiteral("formatButton")))
        popUp->selectItemWithTag(static_cast<int>(formatType));
    const bool xa = kind().cdxaAlwaysOn || layoutFile.writeXA();
    useCDXAFormat = xa;
    if (auto* xaSwitch = outlet<QCheckBox>(QStringLiteral("ISO9660_cdromXASwitch")))
        xaSwitch->setChecked(xa);
    SelectFilterIndex("dataFilterButton", layoutFile.dataFilterIndex());
    useAppleExt = layoutFile.appendAppleExtension();
    if (auto* apple = outlet<QCheckBox>(QStringLiteral("ISO9660_addAppleExtSwitch")))
        apple->setChecked(useAppleExt);
    for (const NameField& name : kNameFields) {
        const std::optional<QString> value = (layoutFile.*name.read)();
        this->*name.value = value.value_or(QString());
        if (auto* field = outlet<TextField>(QString::fromLatin1(name.field)); field && value)
            field->setStringValue(*value);
    }
    if (FS_List* list = LayoutOfMap<FS_List>(layoutFile.FSListMap(), TNC_ListMapToFSList))
        ALloadNewAudioList(list);
    if (const std::optional<QVariantMap> cdText = layoutFile.CdTextEntries())
        setCdText(*cdText);
    SelectFilterIndex("audioFilterButton", layoutFile.dataFilterIndex());
    if (auto* title = outlet<TextField>(QStringLiteral("audioTitleField")))
        title->setStringValue(layoutFile.Title().value_or(QString()));
    selectStoredDestination(*this, layoutFile);
    cdImageWriterPath = layoutFile.DstCDImagePath().value_or(QString());
    ISOImageWriterPath = layoutFile.DstISOImagePath().value_or(QString());
    LayoutUpdateDrive(nullptr);
    ALupdateAudioTrackInfo({});
    updateItemsInfo({});
    DLrefreshData();
    // The format's rule on CD-XA: off for the hybrids.
    toggleFormat(nullptr);
    ALrefreshAudio();
    platform::kit::NotificationCenter::defaultCenter().post(
        PYQ_TracksAddedNotification,
        static_cast<QObject*>(outlet<platform::kit::TableView>(QStringLiteral("audioLayoutView"))));
}

void DataAudioWinCtlr::saveLayout(LayoutFileIO& layoutFile) {
    layoutFile.SetFSTreeMap(MapOf(DLgetDataTreeRef(), TNC_FSTreeToTreeMap));
    layoutFile.SetFileFormat(static_cast<int>(formatType));
    layoutFile.SetWriteXA(useCDXAFormat);
    layoutFile.SetAppendAppleExtension(useAppleExt);
    for (const NameField& name : kNameFields) {
        const QString& value = this->*name.value;
        (layoutFile.*name.write)(value.isEmpty() ? std::nullopt : std::optional(value));
    }
    layoutFile.SetFSListMap(MapOf(ALgetAudioListRef(), TNC_FSListToListMap));
    layoutFile.SetCDTextEntries(getCDTextAsDictionary());
    auto* title = outlet<TextField>(QStringLiteral("audioTitleField"));
    layoutFile.SetTitle(title != nullptr ? title->stringValue() : QString());
    // The two filter pop-ups share this one value: the audio filter's.
    auto* filter = outlet<PopUpButton>(QStringLiteral("audioFilterButton"));
    layoutFile.setDataFilterIndex(filter != nullptr ? std::max(filter->indexOfSelectedItem(), 0)
                                                    : 0);
    storeDestination(*this, layoutFile);
}

}  // namespace gui
