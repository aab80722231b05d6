// The data window's fields of a project file, and the destination it names.

#include <QCheckBox>

#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/DataWindow/DataWinCtlr.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/ProjectFileFields.h"
#include "GUI/ProjectWindow/Core/ProjectMapsOnWorker.h"
#include "GUI/ProjectWindow/Core/StoredDestination.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"

namespace gui {

using platform::kit::PopUpButton;

// Some values come from members and some straight from the controls: the spanning switch and the
// filter are read from their widgets here. loadLayout takes the same values back.
void DataWinCtlr::saveLayout(LayoutFileIO& layoutFile) {
    storeTreeMap(layoutFile, DLgetDataTreeRef());
    layoutFile.SetFileFormat(static_cast<int>(formatType));
    // A window without spanning (the picture disc) stores no switch.
    if (auto* span = outlet<QCheckBox>(QStringLiteral("discSpanSwitch")))
        layoutFile.SetDiscSpan(span->isChecked());
    layoutFile.SetWriteXA(useCDXAFormat);
    auto* filter = outlet<PopUpButton>(QStringLiteral("dataFilterButton"));
    // A negative index, as for a pop-up with nothing selected, becomes 0, the same value a window
    // without the pop-up stores.
    layoutFile.setDataFilterIndex(filter != nullptr ? std::max(filter->indexOfSelectedItem(), 0)
                                                    : 0);
    layoutFile.SetAppendAppleExtension(useAppleExt);
    storeISO9660Names(*this, layoutFile);
    storeDestination(*this, layoutFile);
}

unsigned DataWinCtlr::projectKeys() const {
    return LayoutFileIO::kDestinationKeys | LayoutFileIO::kIsoDestinationKey |
           LayoutFileIO::kTreeKey | LayoutFileIO::kFilterKey | LayoutFileIO::kDiscSpanKey |
           LayoutFileIO::kWriteXAKey | LayoutFileIO::kVolumeKeys;
}

void DataWinCtlr::loadLayout(LayoutFileIO& layoutFile) {
    // A project that yields no tree leaves the current one in place, and the other settings are
    // still loaded.
    if (FS_Tree* tree = treeOfProject(layoutFile, kLayoutRecordItems.tree))
        DLloadNewDataTree(tree);
    // The member is set whether or not the pop-up exists, because the burn reads formatType and
    // not the control.
    formatType = static_cast<uint32_t>(layoutFile.FileFormat());
    if (auto* popUp = outlet<PopUpButton>(QStringLiteral("formatButton")))
        popUp->selectItemWithTag(static_cast<int>(formatType));
    if (auto* span = outlet<QCheckBox>(QStringLiteral("discSpanSwitch")))
        span->setChecked(layoutFile.discSpan());
    useCDXAFormat = layoutFile.writeXA();
    if (auto* xa = outlet<QCheckBox>(QStringLiteral("ISO9660_cdromXASwitch")))
        xa->setChecked(useCDXAFormat);
    // An index past the end is skipped and the selection stays: with 3 entries, index 3 changes
    // nothing.
    if (auto* filter = outlet<PopUpButton>(QStringLiteral("dataFilterButton"));
        filter != nullptr && layoutFile.dataFilterIndex() < filter->count())
        filter->selectItemAtIndex(layoutFile.dataFilterIndex());
    useAppleExt = layoutFile.appendAppleExtension();
    if (auto* apple = outlet<QCheckBox>(QStringLiteral("ISO9660_addAppleExtSwitch")))
        apple->setChecked(useAppleExt);
    loadISO9660Names(*this, layoutFile);
    selectStoredDestination(*this, layoutFile);
    // Runs once the format, the switches and the destination are set, because this override also
    // brings the availability of the spanning switch up to date.
    LayoutUpdateDrive(nullptr);
    enableDiscSpan(nullptr);
    DLrefreshData();
}

}  // namespace gui
