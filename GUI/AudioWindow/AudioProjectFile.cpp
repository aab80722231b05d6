// The audio window's fields of a project file: the tracks, their CD-Text, the filter, the
// disc title and the destination.

#include <cstdlib>

#include "Engine/FileTree/LayoutRecords.h"
#include "GUI/AudioWindow/AudioWinCtlr.h"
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

QByteArray ListMapOf(FS_List* list) {
    void* block = nullptr;
    uint32_t length = 0;
    if (list == nullptr || TNC_FSListToListMap(list, &block, &length) != 0)
        return {};
    QByteArray map(static_cast<const char*>(block), static_cast<qsizetype>(length));
    std::free(block);
    return map;
}

FS_List* ListOfMap(const QByteArray& map) {
    FS_List* list = nullptr;
    if (map.isEmpty() ||
        TNC_ListMapToFSList(map.constData(), static_cast<uint32_t>(map.size()), &list) != 0)
        return nullptr;
    return list;
}

}  // namespace

void AudioWinCtlr::loadLayout(LayoutFileIO& layoutFile) {
    if (const std::optional<QByteArray> map = layoutFile.FSListMap())
        if (FS_List* list = ListOfMap(*map))
            ALloadNewAudioList(list);
    if (const std::optional<QVariantMap> cdText = layoutFile.CdTextEntries())
        setCdText(*cdText);
    if (auto* filter = outlet<PopUpButton>(QStringLiteral("audioFilterButton"));
        filter != nullptr && layoutFile.dataFilterIndex() >= 0 &&
        layoutFile.dataFilterIndex() < filter->count())
        filter->selectItemAtIndex(layoutFile.dataFilterIndex());
    if (auto* title = outlet<TextField>(QStringLiteral("audioTitleField")))
        title->setStringValue(layoutFile.Title().value_or(QString()));
    selectStoredDestination(*this, layoutFile);
    LayoutUpdateDrive(nullptr);
    ALrefreshAudio();
    platform::kit::NotificationCenter::defaultCenter().post(
        PYQ_TracksAddedNotification,
        static_cast<QObject*>(outlet<platform::kit::TableView>(QStringLiteral("audioLayoutView"))));
}

void AudioWinCtlr::saveLayout(LayoutFileIO& layoutFile) {
    layoutFile.SetFSListMap(ListMapOf(ALgetAudioListRef()));
    layoutFile.SetCDTextEntries(getCDTextAsDictionary());
    auto* filter = outlet<PopUpButton>(QStringLiteral("audioFilterButton"));
    layoutFile.setDataFilterIndex(filter != nullptr ? std::max(filter->indexOfSelectedItem(), 0)
                                                    : 0);
    auto* title = outlet<TextField>(QStringLiteral("audioTitleField"));
    layoutFile.SetTitle(title != nullptr ? title->stringValue() : QString());
    storeDestination(*this, layoutFile);
}

}  // namespace gui
