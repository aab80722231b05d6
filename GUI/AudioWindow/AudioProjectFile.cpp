// The audio window's fields of a project file: the tracks, their CD-Text, the filter, the
// disc title and the destination.

#include "GUI/AudioWindow/AudioWinCtlr.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Core/ProjectFileFields.h"
#include "GUI/ProjectWindow/Core/StoredDestination.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {

using platform::kit::PopUpButton;
using platform::kit::TextField;

// The mask names the key groups of an audio project: destination, track list, disc title and
// filter. Keep it in step with loadLayout and saveLayout when a field is added.
unsigned AudioWinCtlr::projectKeys() const {
    return LayoutFileIO::kDestinationKeys | LayoutFileIO::kIsoDestinationKey |
           LayoutFileIO::kListKey | LayoutFileIO::kDiscTitleKeys | LayoutFileIO::kFilterKey;
}

void AudioWinCtlr::loadLayout(LayoutFileIO& layoutFile) {
    // A project that yields no list leaves the current tracks in place, and the remaining fields
    // are still read.
    if (FS_List* list = tracksOfProject(layoutFile, kLayoutRecordItems.list, TrackTable::kAudio))
        ALloadNewAudioList(list);
    // This looks at the list the window now holds, so it has to follow the load above.
    TellUnusableProjectItems(unusableTracks(ALgetAudioListRef()));
    if (const std::optional<QVariantMap> cdText = layoutFile.CdTextEntries())
        noteUnreadProjectEntries(setCdText(*cdText));
    // The stored index is used only when the menu has such an entry: with 3 entries, 0 to 2 select
    // one, while -1 or 3 leaves the selection alone.
    if (auto* filter = outlet<PopUpButton>(QStringLiteral("audioFilterButton"));
        filter != nullptr && layoutFile.dataFilterIndex() >= 0 &&
        layoutFile.dataFilterIndex() < filter->count())
        filter->selectItemAtIndex(layoutFile.dataFilterIndex());
    // A project without a title clears the field, so no earlier text stays behind.
    if (auto* title = outlet<TextField>(QStringLiteral("audioTitleField")))
        title->setStringValue(layoutFile.Title().value_or(QString()));
    selectStoredDestination(*this, layoutFile);
    LayoutUpdateDrive(nullptr);
    ALrefreshAudio();
    // Posted last, when the tracks, texts and destination are already set, with the table view as
    // the sender.
    platform::kit::NotificationCenter::defaultCenter().post(
        PYQ_TracksAddedNotification,
        static_cast<QObject*>(outlet<platform::kit::TableView>(QStringLiteral("audioLayoutView"))));
}

void AudioWinCtlr::saveLayout(LayoutFileIO& layoutFile) {
    storeListMap(layoutFile, ALgetAudioListRef());
    layoutFile.SetCDTextEntries(getCDTextAsDictionary());
    auto* filter = outlet<PopUpButton>(QStringLiteral("audioFilterButton"));
    // A negative index, or a window without the menu, is stored as 0, so a saved index is never
    // negative.
    layoutFile.setDataFilterIndex(filter != nullptr ? std::max(filter->indexOfSelectedItem(), 0)
                                                    : 0);
    auto* title = outlet<TextField>(QStringLiteral("audioTitleField"));
    layoutFile.SetTitle(title != nullptr ? title->stringValue() : QString());
    storeDestination(*this, layoutFile);
}

}  // namespace gui
