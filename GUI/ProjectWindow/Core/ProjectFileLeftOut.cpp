// What a project file held that its window does not keep: its blocks are read no further
// than the window's items, and what was left out is told as an add tells it. A block that is
// damaged is told too; either way the document then never saves over the file unasked.

#include <QFile>
#include <QStringList>

#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Core/ProjectFileFields.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"

namespace gui {
namespace {

QString Named(const std::string& name) {
    return QFile::decodeName(name.c_str());
}

void Warn(platform::kit::Window* window, const char* titleKey, const QString& message) {
    if (!platform::kit::Alert::beginSheet(window, platform::kit::AlertStyle::Warning,
                                          GuiString(titleKey), message, {}, [](int) {}))
        platform::kit::beep();
}

// The add's own words: the item at the cap with its reason, then the clashing titles alone.
void TellTreeLeftOut(platform::kit::Window* window, const TNC_ReadReport& report) {
    QStringList lines;
    if (report.pastLimit != 0)
        lines << Named(report.firstPastLimit) + QStringLiteral(": ") +
                     QString::fromLatin1(engine::filetree::kPastItemCap);
    for (const std::string& name : report.clashingNamed)
        lines << Named(name);
    const char* message =
        report.pastLimit != 0 ? GuiKey("Items Left Out Message") : GuiKey("Name Clash Message");
    const size_t total = size_t{report.pastLimit} + report.clashing;
    Warn(window, GuiKey("Name Clash Title"),
         GuiString(message) + u'\n' + firstLinesNamed(lines, total));
}

}  // namespace

void BaseLayoutWinCtlr::NoteProjectOpenedShort(const char* damagedKey) {
    if (damagedKey != nullptr)
        Warn(window(), GuiKey("Project Damaged Title"), GuiString(damagedKey));
    if (document() != nullptr)
        document()->setOpenedShort();
}

FS_Tree* BaseLayoutWinCtlr::treeOfProject(const LayoutFileIO& file, uint32_t maxItems) {
    TNC_ReadReport report;
    FS_Tree* tree = treeOfMap(file.FSTreeMap(), {}, {maxItems, &report});
    if (report.leftOut())
        TellTreeLeftOut(window(), report);
    if (report.damaged || file.FSTreeMapOfOtherKind())
        NoteProjectOpenedShort(GuiKey("Project Tree Damaged"));
    else if (report.leftOut())
        NoteProjectOpenedShort(nullptr);
    return tree;
}

FS_List* BaseLayoutWinCtlr::tracksOfProject(const LayoutFileIO& file, uint32_t maxTracks,
                                            TrackTable table) {
    TNC_ReadReport report;
    FS_List* list = listOfMap(file.FSListMap(), {}, {maxTracks, &report});
    if (report.pastLimit != 0)
        platform::kit::NotificationCenter::defaultCenter().post(
            PYQ_AudioTooManyTracksNotification,
            table == TrackTable::kAudio ? AudioTable() : VideoTable(),
            leftOutUserInfo({{Named(report.firstPastLimit), LeftOutReason::kTrackLimit}},
                            report.pastLimit));
    if (report.damaged || file.FSListMapOfOtherKind())
        NoteProjectOpenedShort(GuiKey("Project List Damaged"));
    else if (report.pastLimit != 0)
        NoteProjectOpenedShort(nullptr);
    return list;
}

}  // namespace gui
