// What a project file held that its window does not keep: its blocks are read no further
// than the window's items, and what was left out is told as an add tells it. A block that is
// damaged is told too; either way the document then never saves over the file unasked.

#include <QFile>
#include <QStringList>

#include <initializer_list>
#include <utility>

#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Core/ProjectFileFields.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Resources/Format.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"

namespace gui {
namespace {

QString Named(const std::string& name) {
    return platform::kit::pathText(name.c_str());
}

void Warn(platform::kit::Window* window, const char* titleKey, const QString& message,
          const QString& details = {}) {
    if (!platform::kit::Alert::beginSheet(window, platform::kit::AlertStyle::Warning,
                                          GuiString(titleKey), message, {}, [](int) {}, details))
        platform::kit::beep();
}

// The add's own words, in one alert for the blocks of one file: each block's item at the cap
// with its reason and how many the cap left out, then the clashing titles alone.
void TellLeftOut(platform::kit::Window* window, std::initializer_list<TNC_ReadReport> reports) {
    QStringList lines;
    size_t total = 0;
    bool pastLimit = false;
    for (const TNC_ReadReport& report : reports) {
        if (report.pastLimit != 0)
            lines << Named(report.firstPastLimit) + QStringLiteral(": ") +
                         pastCapText(report.pastLimit);
        pastLimit = pastLimit || report.pastLimit != 0;
        total += (report.pastLimit != 0 ? 1 : 0) + size_t{report.clashing};
    }
    if (total == 0)
        return;
    for (const TNC_ReadReport& report : reports) {
        for (const std::string& name : report.clashingNamed)
            lines << Named(name);
    }
    const char* message =
        pastLimit ? GuiKey("Items Left Out Message") : GuiKey("Name Clash Message");
    Warn(window, GuiKey("Name Clash Title"),
         GuiString(message) + u'\n' + firstLinesNamed(lines, total));
}

// Items whose titles a disc cannot hold, renamed as they were read.
void TellRenamed(platform::kit::Window* window, const TNC_ReadReport& report) {
    if (report.renamed == 0)
        return;
    QStringList lines;
    for (const std::string& name : report.renamedNamed)
        lines << Named(name);
    Warn(window, GuiKey("Items Renamed Title"),
         GuiString(GuiKey("Items Renamed Message")) + u'\n' + firstLinesNamed(lines, report.renamed));
}

bool TreeDamaged(const LayoutFileIO& file, const TNC_ReadReport& report) {
    return report.damaged || file.FSTreeMapOfOtherKind();
}

bool ListDamaged(const LayoutFileIO& file, const TNC_ReadReport& report) {
    return report.damaged || file.FSListMapOfOtherKind();
}

// The files whose source was not there as the block was read, each named for what stands at
// its path now (the first few only: a project of a million files may have lost them all).
LeftOutFiles GoneSources(const TNC_ReadReport& report) {
    LeftOutFiles files;
    for (const std::string& path : report.sourcesGoneNamed) {
        const QString file = Named(path);
        files.push_back({file, fileKindProblem(file).value_or(LeftOutReason::kMissing)});
    }
    return files;
}

// A file read short, damaged (`damagedKey` says how) or past what the window keeps.
void NoteRead(BaseLayoutWinCtlr& window, const char* damagedKey, bool leftOut) {
    if (damagedKey != nullptr || leftOut)
        window.NoteProjectOpenedShort(damagedKey);
}

}  // namespace

void BaseLayoutWinCtlr::NoteProjectOpenedShort(const char* damagedKey) {
    // Told with the rest of what the file did not give, in loadProjectFile's one alert.
    if (damagedKey != nullptr && !projectDamage_.contains(GuiString(damagedKey)))
        projectDamage_ << GuiString(damagedKey);
    if (document() != nullptr)
        document()->setOpenedShort();
}

void BaseLayoutWinCtlr::NoteProjectOpenedShort(const char* titleKey, const QString& message) {
    Warn(window(), titleKey, message);
    NoteProjectOpenedShort(nullptr);
}

void BaseLayoutWinCtlr::TellUnusableProjectItems(const LeftOutFiles& files, size_t total) {
    if (files.empty())
        return;
    Warn(window(), GuiKey("Project Items Unusable Title"),
         withLeftOutLines(GuiString(GuiKey("Project Items Unusable")), files, total),
         allLeftOutLines(files));
}

unsigned BaseLayoutWinCtlr::projectKeys() const {
    return ~0u;
}

void BaseLayoutWinCtlr::loadProjectFile() {
    unreadProjectEntries_.clear();
    projectDamage_.clear();
    projectListCut_ = false;
    loadLayout(*firstLayoutFile);
    const LayoutFileIO::UnreadKeys unread = firstLayoutFile->unreadKeys(projectKeys());
    QStringList unknown = unread.unknown;
    if (unread.unknownCount > unknown.size())
        unknown << QStringLiteral("\u2026");
    // One alert for the whole file: a sentence for each way a part of it was not taken, the
    // damage first, which says a save asks for a file.
    QStringList sentences = std::exchange(projectDamage_, {});
    const bool damaged = !sentences.isEmpty();
    const auto say = [&sentences](const char* key, const QStringList& names) {
        if (!names.isEmpty())
            sentences << platform::kit::format(GuiString(key), names.join(u", "));
    };
    say(GuiKey("Project Keys Damaged"), unread.ofWrongKind);
    say(GuiKey("Project Of Another Kind"), unread.ofOtherKinds);
    say(GuiKey("Project Keys Unknown"), unknown);
    say(GuiKey("Project Entries Unread"), unreadProjectEntries_);
    unreadProjectEntries_.clear();
    if (sentences.isEmpty())
        return;
    if (!damaged)
        sentences << GuiString(GuiKey("Project Saved Under Another Name"));
    NoteProjectOpenedShort(GuiKey("Project Damaged Title"), sentences.join(u' '));
}

FS_Tree* BaseLayoutWinCtlr::treeOfProject(const LayoutFileIO& file, uint32_t maxItems) {
    TNC_ReadReport report;
    FS_Tree* tree = treeOfMap(file.FSTreeMap(), {}, {maxItems, &report});
    TellLeftOut(window(), {report});
    TellRenamed(window(), report);
    TellUnusableProjectItems(GoneSources(report), report.sourcesGone);
    NoteRead(*this, TreeDamaged(file, report) ? GuiKey("Project Tree Damaged") : nullptr,
             report.leftOut());
    return tree;
}

std::pair<FS_Tree*, FS_List*> BaseLayoutWinCtlr::treeAndListOfProject(const LayoutFileIO& file,
                                                                       LayoutRecordItems items) {
    TNC_ReadReport treeReport;
    TNC_ReadReport listReport;
    FS_Tree* tree = treeOfMap(file.FSTreeMap(), {}, {items.tree, &treeReport});
    FS_List* list = listOfMap(file.FSListMap(), {}, {items.list, &listReport, items.listSources});
    TellLeftOut(window(), {treeReport, listReport});
    TellRenamed(window(), treeReport);
    TellUnusableProjectItems(GoneSources(treeReport), treeReport.sourcesGone);
    NoteRead(*this,
             TreeDamaged(file, treeReport)   ? GuiKey("Project Tree Damaged")
             : ListDamaged(file, listReport) ? GuiKey("Project List Damaged")
                                             : nullptr,
             treeReport.leftOut() || listReport.leftOut());
    return {tree, list};
}

FS_List* BaseLayoutWinCtlr::tracksOfProject(const LayoutFileIO& file, uint32_t maxTracks,
                                            TrackTable table) {
    TNC_ReadReport report;
    FS_List* list = listOfMap(file.FSListMap(), {}, {maxTracks, &report});
    if (report.pastLimit != 0)
        platform::kit::NotificationCenter::defaultCenter().post(
            PYQ_AudioTooManyTracksNotification,
            table == TrackTable::kAudio ? AudioTable() : VideoTable(),
            leftOutUserInfo({{Named(report.firstPastLimit), table == TrackTable::kAudio
                                                                ? LeftOutReason::kTrackLimit
                                                                : LeftOutReason::kMovieLimit}},
                            report.pastLimit));
    const bool damaged = ListDamaged(file, report);
    NoteRead(*this, damaged ? GuiKey("Project List Damaged") : nullptr, report.pastLimit != 0);
    projectListCut_ = damaged || report.pastLimit != 0;
    return list;
}

}  // namespace gui
