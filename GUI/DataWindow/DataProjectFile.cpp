// The data window's fields of a project file, and the destination it names.

#include <QCheckBox>

#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/DataWindow/DataWinCtlr.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/ProjectFileFields.h"
#include "GUI/ProjectWindow/StoredDestination.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"

namespace gui {
namespace {

using platform::kit::PopUpButton;

// Absent and empty names are both none.
std::optional<QString> NameOrNone(const QString& name) {
    return name.isEmpty() ? std::nullopt : std::optional(name);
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

void DataWinCtlr::saveLayout(LayoutFileIO& layoutFile) {
    layoutFile.SetFSTreeMap(treeMapOf(DLgetDataTreeRef()));
    layoutFile.SetFileFormat(static_cast<int>(formatType));
    // A window without spanning (the picture disc) stores no switch.
    if (auto* span = outlet<QCheckBox>(QStringLiteral("discSpanSwitch")))
        layoutFile.SetDiscSpan(span->isChecked());
    layoutFile.SetWriteXA(useCDXAFormat);
    auto* filter = outlet<PopUpButton>(QStringLiteral("dataFilterButton"));
    layoutFile.setDataFilterIndex(filter != nullptr ? std::max(filter->indexOfSelectedItem(), 0)
                                                    : 0);
    layoutFile.SetAppendAppleExtension(useAppleExt);
    for (const NameField& name : kNameFields)
        (layoutFile.*name.write)(NameOrNone(this->*name.value));
    storeDestination(*this, layoutFile);
}

void DataWinCtlr::loadLayout(LayoutFileIO& layoutFile) {
    if (const std::optional<QByteArray> map = layoutFile.FSTreeMap())
        if (FS_Tree* tree = treeOfMap(*map))
            DLloadNewDataTree(tree);
    formatType = static_cast<uint32_t>(layoutFile.FileFormat());
    if (auto* popUp = outlet<PopUpButton>(QStringLiteral("formatButton")))
        popUp->selectItemWithTag(static_cast<int>(formatType));
    if (auto* span = outlet<QCheckBox>(QStringLiteral("discSpanSwitch")))
        span->setChecked(layoutFile.discSpan());
    useCDXAFormat = layoutFile.writeXA();
    if (auto* xa = outlet<QCheckBox>(QStringLiteral("ISO9660_cdromXASwitch")))
        xa->setChecked(useCDXAFormat);
    if (auto* filter = outlet<PopUpButton>(QStringLiteral("dataFilterButton"));
        filter != nullptr && layoutFile.dataFilterIndex() < filter->count())
        filter->selectItemAtIndex(layoutFile.dataFilterIndex());
    useAppleExt = layoutFile.appendAppleExtension();
    if (auto* apple = outlet<QCheckBox>(QStringLiteral("ISO9660_addAppleExtSwitch")))
        apple->setChecked(useAppleExt);
    for (const NameField& name : kNameFields) {
        const std::optional<QString> value = (layoutFile.*name.read)();
        this->*name.value = value.value_or(QString());
        if (auto* field = outlet<platform::kit::TextField>(QString::fromLatin1(name.field)); value)
            field->setStringValue(*value);
    }
    selectStoredDestination(*this, layoutFile);
    LayoutUpdateDrive(nullptr);
    enableDiscSpan(nullptr);
    DLrefreshData();
}

}  // namespace gui
