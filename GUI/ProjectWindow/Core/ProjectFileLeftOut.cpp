// What a project file held that its window does not keep: its blocks are read no further
// than the window's items, and what was left out is told as an add tells it.

#include <QFile>
#include <QStringList>

#include <initializer_list>

#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Core/ProjectFileFields.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"

namespace gui {
namespace {

QString Named(const std::string& name) {
    return QFile::decodeName(name.c_str());
}

// The add's own words, in one alert for the blocks of one file: each block's item at the cap
// with its reason, then the clashing titles alone.
void TellLeftOut(platform::kit::Window* window, std::initializer_list<TNC_ReadReport> reports) {
    QStringList lines;
    size_t total = 0;
    bool pastLimit = false;
    for (const TNC_ReadReport& report : reports) {
        if (report.pastLimit != 0)
            lines << Named(report.firstPastLimit) + QStringLiteral(": ") +
                         QString::fromLatin1(engine::filetree::kPastItemCap);
        pastLimit = pastLimit || report.pastLimit != 0;
        total += size_t{report.pastLimit} + report.clashing;
    }
    if (total == 0)
        return;
    for (const TNC_ReadReport& report : reports) {
        for (const std::string& name : report.clashingNamed)
            lines << Named(name);
    }
    const char* message =
        pastLimit ? GuiKey("Items Left Out Message") : GuiKey("Name Clash Message");
    if (platform::kit::Alert::beginSheet(
            window, platform::kit::AlertStyle::Warning, GuiString(GuiKey("Name Clash Title")),
            GuiString(message) + u'\n' + firstLinesNamed(lines, total), {}, [](int) {}))
        platform::kit::beep();
}

}  // namespace

FS_Tree* BaseLayoutWinCtlr::treeOfProject(const std::optional<QByteArray>& map, uint32_t maxItems) {
    TNC_ReadReport report;
    FS_Tree* tree = treeOfMap(map, {}, {maxItems, &report});
    TellLeftOut(window(), {report});
    return tree;
}

std::pair<FS_Tree*, FS_List*> BaseLayoutWinCtlr::treeAndListOfProject(
    const LayoutFileIO& layoutFile, LayoutRecordItems items) {
    TNC_ReadReport treeReport;
    TNC_ReadReport listReport;
    FS_Tree* tree = treeOfMap(layoutFile.FSTreeMap(), {}, {items.tree, &treeReport});
    FS_List* list =
        listOfMap(layoutFile.FSListMap(), {}, {items.list, &listReport, items.listSources});
    TellLeftOut(window(), {treeReport, listReport});
    return {tree, list};
}

FS_List* BaseLayoutWinCtlr::tracksOfProject(const std::optional<QByteArray>& map,
                                            uint32_t maxTracks) {
    TNC_ReadReport report;
    FS_List* list = listOfMap(map, {}, {maxTracks, &report});
    if (report.pastLimit != 0)
        platform::kit::NotificationCenter::defaultCenter().post(
            PYQ_AudioTooManyTracksNotification, AudioTable(),
            leftOutUserInfo({{Named(report.firstPastLimit), LeftOutReason::kTrackLimit}},
                            report.pastLimit));
    return list;
}

}  // namespace gui
