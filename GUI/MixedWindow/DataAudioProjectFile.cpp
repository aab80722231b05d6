// The fields of a mixed-mode or CD-Extra project file: the data layout's, the audio layout's,
// one filter index for both filter pop-ups, and the destination.

#include <QCheckBox>

#include <optional>

#include "GUI/MixedWindow/DataAudioWinCtlr.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Core/ProjectFileFields.h"
#include "GUI/ProjectWindow/Core/ProjectMapsOnWorker.h"
#include "GUI/ProjectWindow/Core/StoredDestination.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {

using platform::kit::PopUpButton;
using platform::kit::TextField;

// Leaves the pop-up as it is when the index lies outside its items: with three filters, 0 to 2 are
// selected, while -1 or 3 changes nothing.
void DataAudioWinCtlr::SelectFilterIndex(const char* outletName, int index) {
    if (auto* filter = outlet<PopUpButton>(QString::fromLatin1(outletName));
        filter != nullptr && index >= 0 && index < filter->count())
        filter->selectItemAtIndex(index);
}

unsigned DataAudioWinCtlr::projectKeys() const {
    // One bit mask of the key groups a project of this window uses; the tree and the list both
    // appear, but the filter only once because the two pop-ups share a stored index.
    return LayoutFileIO::kDestinationKeys | LayoutFileIO::kIsoDestinationKey |
           LayoutFileIO::kTreeKey | LayoutFileIO::kListKey | LayoutFileIO::kDiscTitleKeys |
           LayoutFileIO::kFilterKey | LayoutFileIO::kWriteXAKey | LayoutFileIO::kVolumeKeys;
}

// Fills both layouts and the controls first and refreshes the views near the end, so that they
// show the project as a whole.
void DataAudioWinCtlr::loadLayout(LayoutFileIO& layoutFile) {
    if (FS_Tree* tree = treeOfProject(layoutFile, kLayoutRecordItems.tree))
        DLloadNewDataTree(tree);
    formatType = static_cast<uint32_t>(layoutFile.FileFormat());
    if (auto* popUp = outlet<PopUpButton>(QStringLiteral("formatButton")))
        popUp->selectItemWithTag(static_cast<int>(formatType));
    // A kind with CD-XA always on overrides a stored false. The field and the switch take the same
    // value here, since saveLayout() writes the field and not the switch.
    const bool xa = kind().cdxaAlwaysOn || layoutFile.writeXA();
    useCDXAFormat = xa;
    if (auto* xaSwitch = outlet<QCheckBox>(QStringLiteral("ISO9660_cdromXASwitch")))
        xaSwitch->setChecked(xa);
    SelectFilterIndex("dataFilterButton", layoutFile.dataFilterIndex());
    useAppleExt = layoutFile.appendAppleExtension();
    if (auto* apple = outlet<QCheckBox>(QStringLiteral("ISO9660_addAppleExtSwitch")))
        apple->setChecked(useAppleExt);
    loadISO9660Names(*this, layoutFile);
    if (FS_List* list = tracksOfProject(layoutFile, kLayoutRecordItems.list, TrackTable::kAudio))
        ALloadNewAudioList(list);
    // Checks the window's own list, so it has to come after the project's tracks were loaded into
    // it.
    TellUnusableProjectItems(unusableTracks(ALgetAudioListRef()));
    // A project without CD-Text entries skips this step; an empty map still counts as stored.
    if (const std::optional<QVariantMap> cdText = layoutFile.CdTextEntries())
        noteUnreadProjectEntries(setCdText(*cdText));
    // The same stored index as for the data filter, tested against this pop-up's own item count,
    // so one pop-up may take it while the other keeps its selection.
    SelectFilterIndex("audioFilterButton", layoutFile.dataFilterIndex());
    if (auto* title = outlet<TextField>(QStringLiteral("audioTitleField")))
        title->setStringValue(layoutFile.Title().value_or(QString()));
    selectStoredDestination(*this, layoutFile);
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
    storeTreeMap(layoutFile, DLgetDataTreeRef());
    layoutFile.SetFileFormat(static_cast<int>(formatType));
    layoutFile.SetWriteXA(useCDXAFormat);
    layoutFile.SetAppendAppleExtension(useAppleExt);
    storeISO9660Names(*this, layoutFile);
    storeListMap(layoutFile, ALgetAudioListRef());
    layoutFile.SetCDTextEntries(getCDTextAsDictionary());
    auto* title = outlet<TextField>(QStringLiteral("audioTitleField"));
    layoutFile.SetTitle(title != nullptr ? title->stringValue() : QString());
    // The two filter pop-ups share this one value: the audio filter's.
    auto* filter = outlet<PopUpButton>(QStringLiteral("audioFilterButton"));
    // A negative index is stored as 0, so the file holds 0 for -1 as well as for a missing pop-up.
    layoutFile.setDataFilterIndex(filter != nullptr ? std::max(filter->indexOfSelectedItem(), 0)
                                                    : 0);
    storeDestination(*this, layoutFile);
}

}  // namespace gui
