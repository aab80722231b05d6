// Editing of the data outline shared by the data, picture, MP3, mixed-mode and CD Extra
// windows: selection and renaming, the properties sheet, the format and its option tabs, the
// totals, the options drawer, the ISO 9660 names and the alerts of the layout.

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <utility>

#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Core/ProjectMapsOnWorker.h"
#include "GUI/ProjectWindow/Editing/DataOutlineHelpers.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TabView.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Workspace/Workspace.h"

namespace gui {

using platform::kit::Drawer;
using platform::kit::Notification;
using platform::kit::OutlineItem;
using platform::kit::OutlineView;
using platform::kit::TextField;

namespace dataoutline {

// Null if the window has no outline of this name, so callers test the result before use.
OutlineView* Outline(BaseLayoutWinCtlr& window) {
    return window.outlet<OutlineView>(QStringLiteral("dataLayoutView"));
}

// An outline item is the node's own address, not an index or a copy. Items are therefore valid
// only as long as their nodes live, and the outline must be reloaded after nodes are removed.
FS_Node* NodeOf(OutlineItem item) {
    return reinterpret_cast<FS_Node*>(item);
}

// The inverse of NodeOf; the two casts must stay a pair, since an item made in another way would
// be read back as a bad node address.
OutlineItem ItemOf(FS_Node* node) {
    return reinterpret_cast<OutlineItem>(node);
}

// Sends the notification with this window's outline as its object, which lets observers tell the
// windows apart.
void Post(BaseLayoutWinCtlr& window, const QString& name) {
    platform::kit::NotificationCenter::defaultCenter().post(name,
                                                            static_cast<QObject*>(Outline(window)));
}

// Finds the folder that new items should go into: a selected folder itself, the parent of a
// selected file, or the tree's root if nothing is selected or there is no outline.
FS_Node* TargetFolder(BaseLayoutWinCtlr& window, FS_Tree* tree) {
    OutlineView* outline = Outline(window);
    const int row = outline != nullptr ? outline->selectedRow() : -1;
    FS_Node* node = row >= 0 ? NodeOf(outline->itemAtRow(row)) : nullptr;
    if (node == nullptr)
        return GetRootTreeNode(tree);
    return IsFolderNode(node) != 0 ? node : GetParentNode(node);
}

// Collects the selected nodes in reverse order, so that a caller working through the list handles
// later siblings before earlier ones. The nodes are fetched through the data source, run by run.
// Without a data source the list is empty.
std::vector<FS_Node*> SelectedShownNodesBottomUp(OutlineView& outline) {
    std::vector<FS_Node*> nodes;
    platform::kit::OutlineDataSource* source = outline.dataSource();
    if (source == nullptr)
        return nodes;
    const std::vector<OutlineView::SelectedRun> runs = outline.selectedShownRuns();
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        // A run with firstChild 2 and count 3 gives the children 4, 3 and 2. A child for which the
        // source returns null is left out.
        for (int child = run->firstChild + run->count - 1; child >= run->firstChild; --child) {
            if (FS_Node* node = NodeOf(source->outlineViewChildOfItem(outline, child, run->parent)))
                nodes.push_back(node);
        }
    }
    return nodes;
}

// The reload comes first because the row count and the item of row 0 are read from the refreshed
// outline. An outline without rows is left as it is.
void ExpandRootAndReload(OutlineView& outline) {
    outline.reloadData();
    if (outline.numberOfRows() > 0)
        outline.expandItem(outline.itemAtRow(0));
}

// A label the window does not have is skipped, so windows with different sets of fields can share
// the callers.
void SetField(BaseLayoutWinCtlr& window, const char* outlet, const QString& text) {
    if (auto* field = window.outlet<QLabel>(QString::fromLatin1(outlet)))
        field->setText(text);
}

// Looks for a plain QWidget, so the same call serves buttons, switches and text fields; an absent
// control is skipped.
void SetEnabled(BaseLayoutWinCtlr& window, const char* outlet, bool enabled) {
    if (auto* control = window.outlet<QWidget>(QString::fromLatin1(outlet)))
        control->setEnabled(enabled);
}

}  // namespace dataoutline

using namespace dataoutline;

namespace {

// asctime's text in the C locale, without its undefined behaviour for years of more than
// four digits; its closing line feed is left out of the one-line field.
QString AscTime(const struct tm* time) {
    // A node without a date gives an empty field.
    if (time == nullptr)
        return {};
    static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed",
                                                      "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A weekday or month outside its range falls back to the first entry, because the value is
    // used as an array index below.
    const int day = time->tm_wday >= 0 && time->tm_wday < 7 ? time->tm_wday : 0;
    const int month = time->tm_mon >= 0 && time->tm_mon < 12 ? time->tm_mon : 0;
    std::array<char, 64> text{};
    // The day is padded to three places: weekday 2, month 0, day 2, 09:07:03 and tm_year 124 give
    // "Tue Jan  2 09:07:03 2024". snprintf stops at the buffer's size, so a long year cannot write
    // past it.
    std::snprintf(text.data(), text.size(), "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[day],
                  kMonths[month], time->tm_mday, time->tm_hour, time->tm_min, time->tm_sec,
                  1900 + time->tm_year);
    return QString::fromLatin1(text.data());
}

// Adds the data and resource parts of the node into one size. A folder then shows its numbers of
// subfolders and files, while a file shows its actual size, again the sum of both parts, in
// parentheses.
QString SizeText(FS_Node* node) {
    QString text = VYRUtils::bytesToString(dataSizeNode(node) + rsrcSizeNode(node));
    if (IsFolderNode(node) != 0)
        return text + QStringLiteral(", %1 %2 / %3 %4")
                          .arg(SubFoldersNode(node))
                          .arg(GuiString(GuiKey("Folders Node")))
                          .arg(SubFilesNode(node))
                          .arg(GuiString(GuiKey("Files Node")));
    return text +
           QStringLiteral(" ( %1 %2 )")
               .arg(VYRUtils::bytesToString(dataActualSizeNode(node) + rsrcActualSizeNode(node)))
               .arg(GuiString(GuiKey("Actual Size")));
}

// The data source's icon, else the desktop's for the item (an imported item has no source).
QIcon IconOf(DataTreeModel& model, FS_Node* node, const QString& path) {
    QIcon icon = model.iconImageOfSizePathNode(QSize(32, 32), path, node);
    // The file icon is looked up by path only for items that are not folders; a folder gets the
    // general folder icon.
    if (icon.isNull())
        icon = IsFolderNode(node) != 0 ? platform::kit::Workspace::folderIcon()
                                       : platform::kit::Workspace::iconForFile(path);
    return icon;
}

QString KindText(FS_Node* node) {
    // Tested before the folder check, so a shortcut is named as such even if the node also counts
    // as a folder.
    if (IsShortcutNode(node) != 0)
        return GuiString(GuiKey("Shortcut Node"));
    return IsFolderNode(node) != 0 ? GuiString(GuiKey("Folder Node"))
                                   : GuiString(GuiKey("File Node"));
}

// The order matters: DLtextDidEndEditing pairs each index with a stored string and a length limit.
// The names must equal those given to the fields in DataAreaLayout.cpp.
constexpr std::array<const char*, 4> kNameFields{
    "ISO9660_volumeSetNameField", "ISO9660_systemNameField", "ISO9660_publisherNameField",
    "ISO9660_preparerNameField"};

// The effect of a format on the option controls; `xa` is the CD-ROM XA switch's enabling.
void EnableISOOptions(BaseLayoutWinCtlr& window, bool iso, bool xa) {
    SetEnabled(window, "ISO9660_cdromXASwitch", xa);
    SetEnabled(window, "ISO9660_addAppleExtSwitch", iso);
    for (const char* field : kNameFields)
        SetEnabled(window, field, iso);
    // Enabled whatever the arguments are, since CloseOptionsDrawer may have switched the button
    // off for the previous format.
    SetEnabled(window, "dataOptionsButton", true);
}

// True for the tags that join ISO 9660 or Joliet with HFS or HFS+, such as 257 = 256 + 1. The
// plain tags 1, 2, 256 and 512 are not hybrids.
bool IsHybrid(uint32_t format) {
    switch (format) {
        case 257:
        case 258:
        case 513:
        case 514:
        case 769:
        case 770:
            return true;
        default:
            return false;
    }
}

// Used for formats without options. The button stays disabled until EnableISOOptions runs for
// another format, so the user cannot reopen the drawer in between.
void CloseOptionsDrawer(BaseLayoutWinCtlr& window) {
    if (auto* drawer = window.outlet<Drawer>(QStringLiteral("optionsDrawer")))
        drawer->close();
    SetEnabled(window, "dataOptionsButton", false);
}

}  // namespace

// ---- selection, renaming and the properties sheet ----

bool BaseLayoutWinCtlr::layoutIsBusy() const {
    // One running job of these kinds is enough. Renaming, format changes and edits of the ISO 9660
    // names ask this first and refuse while it is true, so the layout does not change under the
    // work.
    return isWorking(Work::LinkCheck) || isWorking(Work::SizePass) || isWorking(Work::Burn) ||
           isWorking(Work::Verify) || isWorking(Work::Saving) || isWorking(Work::Removing);
}

void BaseLayoutWinCtlr::singleDataAction(QObject* /*sender*/) {
    OutlineView* outline = Outline(*this);
    if (outline == nullptr)
        return;
    const int selected = outline->numberOfSelectedRows();
    // Delete follows the selection at once, without waiting for the selection notification.
    SetEnabled(*this, "removeDataTrackButton", selected > 0);
    // The second click on the one selected row renames it through the outline's edit
    // trigger, which the data area lets through only for that row.
    if (selected == 1)
        lastRowSelected = outline->selectedRow();
    else if (selected == 0)
        lastRowSelected = -2;
}

void BaseLayoutWinCtlr::doubleDataAction(QObject* /*sender*/) {
    // Fills the properties panel from the selected row's node and shows it as a sheet. Outline,
    // panel and model are all required, and a missing node ends the call before the panel is
    // touched; single fields may be absent.
    OutlineView* outline = Outline(*this);
    auto* panel = outlet<QDialog>(QStringLiteral("FPPanel"));
    DataTreeModel* model = dataModel();
    if (outline == nullptr || panel == nullptr || model == nullptr)
        return;
    const int row = outline->selectedRow();
    FS_Node* node = row >= 0 ? NodeOf(outline->itemAtRow(row)) : nullptr;
    if (node == nullptr)
        return;
    const QString path = platform::kit::pathText(GetFullPathNameNode(node));
    if (auto* title = outlet<TextField>(QStringLiteral("FPTitleField")))
        title->setStringValue(QString::fromUtf8(GetTitleNode(node)));
    if (auto* icon = outlet<QLabel>(QStringLiteral("FPIconView")))
        icon->setPixmap(IconOf(*model, node, path).pixmap(32, 32));
    SetField(*this, "FPKindField", KindText(node));
    SetField(*this, "FPSizeField", SizeText(node));
    SetField(*this, "FPCreatedField", AscTime(creationDate(node)));
    SetField(*this, "FPModifiedField", AscTime(modifiedDate(node)));
    if (auto* original = outlet<QLabel>(QStringLiteral("FPOriginalField"))) {
        // An imported item shows a fixed text in red instead of its path. The style is set in both
        // cases because the panel is reused, and the red of an earlier item would otherwise
        // remain.
        const bool imported = IsISO9660ImportItem(node) != 0;
        original->setText(imported ? GuiString(GuiKey("Imported String")) : path);
        original->setStyleSheet(imported ? QStringLiteral("color: red")
                                         : QStringLiteral("color: black"));
    }
    // Both buttons stay off until the sheet has begun, so neither FPOkAction nor FPCancelAction
    // can end it before that.
    SetEnabled(*this, "FPOkButton", false);
    SetEnabled(*this, "FPCancelButton", false);
    platform::kit::Sheet::begin(panel, window(), [this, panel](int code) {
        sheetDidEndReturnCodeContextInfo(panel, code, nullptr);
    });
    SetEnabled(*this, "FPOkButton", true);
    SetEnabled(*this, "FPCancelButton", true);
}

void BaseLayoutWinCtlr::FPOkAction(QObject* sender) {
    // Reads the selection again instead of remembering the node from doubleDataAction, so the
    // title goes to the row selected when OK is pressed.
    OutlineView* outline = Outline(*this);
    auto* title = outlet<TextField>(QStringLiteral("FPTitleField"));
    const int row = outline != nullptr ? outline->selectedRow() : -1;
    FS_Node* node = row >= 0 ? NodeOf(outline->itemAtRow(row)) : nullptr;
    // An unchanged title is not written, so pressing OK without an edit does not mark the layout
    // as changed. While the layout is busy the new title is dropped and the sheet still closes.
    if (node != nullptr && title != nullptr && !layoutIsBusy() &&
        title->stringValue() != QString::fromUtf8(GetTitleNode(node))) {
        // The tree refuses a title another item of the folder has; the old one stays.
        if (SetTitleNode(node, title->stringValue().toUtf8().constData(), true) == 0)
            Post(*this, PYQ_LayoutChangedNotification);
    }
    // Reloaded even if the rename was refused, so the row shows the title the tree really holds.
    if (outline != nullptr)
        outline->reloadData();
    // OK and Cancel share the closing steps.
    FPCancelAction(sender);
}

void BaseLayoutWinCtlr::FPCancelAction(QObject* /*sender*/) {
    // Closes the sheet for both buttons, always with code 1, so the code does not tell the end
    // handler which of them was pressed.
    if (auto* panel = outlet<QDialog>(QStringLiteral("FPPanel"))) {
        panel->hide();
        platform::kit::Sheet::end(panel, 1);
    }
}

void BaseLayoutWinCtlr::outlineViewSelectionDidChange(const Notification& /*notification*/) {
    // Covers selection changes that do not come from a click. lastRowSelected is left alone, so
    // such a change does not by itself prepare a row for renaming by click.
    OutlineView* outline = Outline(*this);
    SetEnabled(*this, "removeDataTrackButton",
               outline != nullptr && outline->numberOfSelectedRows() > 0);
}

// ---- format ----

void BaseLayoutWinCtlr::toggleFormat(QObject* sender) {
    auto* popUp = outlet<platform::kit::PopUpButton>(QStringLiteral("formatButton"));
    // Only a choice by the user, which has a sender, is refused while work runs; the pop-up is
    // then set back to the format still in force. DLrefreshData passes null to reapply the current
    // format and must get through at any time.
    if (sender != nullptr && layoutIsBusy()) {
        if (popUp != nullptr)
            popUp->selectItemWithTag(static_cast<int>(formatType));
        return;
    }
    // Without a pop-up or a selected entry the format becomes 2, and no layout change is posted
    // for it.
    if (popUp == nullptr || popUp->indexOfSelectedItem() < 0) {
        formatType = 2;
    } else if (const auto tag = static_cast<uint32_t>(popUp->tagOfSelectedItem());
               tag != formatType) {
        // Reached only if the chosen tag differs from the stored one. The frequent calls from
        // DLrefreshData with an unchanged tag therefore do not mark the layout as changed.
        Post(*this, PYQ_LayoutChangedNotification);
        formatType = tag;
    }
    DataTreeModel* model = dataModel();
    const bool dataWindow = currentLayoutType == kLayoutData;
    // Leaves early, so that the reset of the DVD-Video flag at the end is not reached for this
    // format.
    if (formatType == 64) {
        CloseOptionsDrawer(*this);
        // The flag on the model belongs to pure data windows; the other layout types leave it
        // alone in both directions.
        if (dataWindow && model != nullptr)
            model->setIsDVDVideo(true);
        checkDVDMovieFormat();
        return;
    }
    if (formatType == 1 || formatType == 2) {
        CloseOptionsDrawer(*this);
    } else if (formatType == 16 || formatType == 32 || formatType == 48) {
        // The controls of the first tab do not apply to the UDF tags and are disabled below, so
        // the drawer is turned to the session tab, which has index 1.
        if (auto* tabs = outlet<platform::kit::TabView>(QStringLiteral("ISO9660_iso9660TabView")))
            tabs->setCurrentIndex(1);
        EnableISOOptions(*this, false, false);
    } else if (IsHybrid(formatType)) {
        if (auto* xa = outlet<QCheckBox>(QStringLiteral("ISO9660_cdromXASwitch")))
            xa->setChecked(false);
        // The flag is cleared along with the switch, so it is right even if the window has no such
        // switch. The switch is then disabled, which keeps the user from turning the mode on again
        // for a hybrid.
        useCDXAFormat = false;
        EnableISOOptions(*this, true, false);
    } else {
        // Reached by 256, 512 and any tag not tested above. The CD-ROM XA switch is offered here
        // except in CD Extra windows.
        EnableISOOptions(*this, true, currentLayoutType != kLayoutCDExtra);
    }
    // Undoes what an earlier choice of 64 set on the model.
    if (dataWindow && model != nullptr)
        model->setIsDVDVideo(false);
}

void BaseLayoutWinCtlr::checkDVDMovieFormat() {}

void BaseLayoutWinCtlr::discSpanSaveLog(QObject* /*sender*/) {}

// ---- totals ----

void BaseLayoutWinCtlr::DLrefreshData() {
    // Brings totals, outline and option controls in line with the tree. It counts or fetches the
    // sums, writes the fields, reloads the outline and ends by reapplying the format. Without an
    // outline nothing happens; without a tree the totals are zero.
    OutlineView* outline = Outline(*this);
    if (outline == nullptr)
        return;
    FS_Tree* tree = DLgetDataTreeRef();
    uint32_t folders = 0;
    uint32_t files = 0;
    uint64_t dataBytes = 0;
    uint64_t rsrcBytes = 0;
    // A tree decoded ahead was counted there: the refreshes of its window's loading need not
    // walk many thousand items again. Once the window shows, each refresh counts, unless the
    // adding that just ended kept the totals itself.
    const bool kept = std::exchange(totalsKept_, false);
    // The flag was cleared when it was read, so it spares one refresh only. For a tree counted
    // ahead, a hidden window takes the stored sums and a visible one counts; a tree not counted
    // ahead is counted in either case.
    if (tree != nullptr)
        TreeInfo(tree, &folders, &files, &dataBytes, &rsrcBytes,
                 !kept && (!DecodedMaps::countedAhead(tree) ||
                           (isWindowLoaded() && window()->isVisible())));
    totalSize = dataBytes + rsrcBytes;
    totalSizeStr = VYRUtils::bytesToString(totalSize);
    // One count is widened to 64 bits before the addition, so the sum cannot wrap: 3,000,000,000
    // folders and 2,000,000,000 files would not fit in 32 bits.
    totalFilesFolders = uint64_t{folders} + files;
    totalFilesFoldersStr = QString::number(totalFilesFolders);
    SetField(*this, "totalSizeField", totalSizeStr);
    SetField(*this, "totalFilesField", totalFilesFoldersStr + GuiString(GuiKey("Items String")));
    // The root is opened again after the reload, but only if the tree holds items.
    outline->reloadData();
    if (totalFilesFolders > 0 && outline->numberOfRows() > 0)
        outline->expandItem(outline->itemAtRow(0));
    const QString total = GuiString(GuiKey("Total"));
    if (currentLayoutType == kLayoutCDExtra) {
        // Turns the data size into seconds at 153600 bytes each and adds the audio time:
        // 15,360,000 bytes are 100 seconds, and with 60 seconds of audio the sum is 160. The
        // division drops a started second.
        const auto seconds =
            static_cast<int64_t>(totalSize) / 153600 + static_cast<int64_t>(totalTimeInSeconds);
        if (AudioListModel* audio = audioModel())
            SetField(*this, "totalSizeTextField",
                     QStringLiteral("%1: %2").arg(
                         total, audio->frameToTime(static_cast<uint64_t>(seconds))));
    } else if (currentLayoutType == kLayoutMixedMode) {
        // Goes the other way and expresses the audio as bytes: 60 seconds add 60 * 153600 =
        // 9,216,000 to the data size.
        SetField(*this, "totalSizeTextField",
                 QStringLiteral("%1: %2").arg(
                     total, VYRUtils::bytesToString(totalTimeInSeconds * 153600 + totalSize)));
    }
    // The null sender marks an internal call, which toggleFormat does not refuse while work runs.
    toggleFormat(nullptr);
}

void BaseLayoutWinCtlr::updateItemsInfo(const Notification& notification) {
    // Must be set before DLrefreshData, which reads and clears it. A notification without the key
    // gives false, so the refresh decides about counting as usual.
    totalsKept_ = notification.userInfo.value(kTotalsKeptKey).toBool();
    DLrefreshData();
    if (OutlineView* outline = Outline(*this))
        outline->resizeColumnToContents(0);
}

FS_Tree* BaseLayoutWinCtlr::DLgetDataTreeRef() {
    // Null as long as the window has no data model; DLrefreshData then shows zero totals.
    DataTreeModel* model = dataModel();
    return model != nullptr ? model->treeData() : nullptr;
}

FS_List* BaseLayoutWinCtlr::DLgetDataListRef() {
    // Null in a window without an MP3 model, so callers have to test the result.
    Mp3LayoutModel* model = mp3Model();
    return model != nullptr ? model->listRef() : nullptr;
}

void BaseLayoutWinCtlr::DLloadNewDataTree(FS_Tree* tree) {
    // If the model does not exist yet, the tree is kept in firstTreeRef. The refresh below then
    // finds no tree through DLgetDataTreeRef and shows zeros.
    if (DataTreeModel* model = dataModel())
        model->setTreeData(tree);
    else
        firstTreeRef = tree;
    DLrefreshData();
}

void BaseLayoutWinCtlr::DLloadNewDataList(FS_List* list) {
    // Unlike DLloadNewDataTree, this neither keeps the list for later if there is no model nor
    // refreshes the totals.
    if (Mp3LayoutModel* model = mp3Model())
        model->setListData(list);
}

// ---- options drawer and switches ----

void BaseLayoutWinCtlr::DLtoggleDataOptions(QObject* /*sender*/) {
    // Opens or closes the drawer that fits the layout type. All preparation happens only on the
    // way to opening.
    const bool mp3 = currentLayoutType == kLayoutMP3;
    auto* drawer =
        outlet<Drawer>(mp3 ? QStringLiteral("mp3OptionsDrawer") : QStringLiteral("optionsDrawer"));
    if (drawer == nullptr)
        return;
    if (drawer->state() == Drawer::State::Open) {
        drawer->close();
        return;
    }
    if (!mp3) {
        // The disc information is read anew before the session tab is shown, since the disc may
        // have changed while the drawer was closed. The image file and ISO writer entries are not
        // asked.
        if (dstDriveRef != kImageFileDeviceRef && dstDriveRef != kIsoWriterDeviceRef &&
            updatedDeviceList() != nullptr)
            discInfo = updatedDeviceList()->DDI_getDiscInfo(dstDriveRef);
        auto* sessions = outlet<platform::kit::TableView>(QStringLiteral("ISO9660_sessionLayout"));
        // Import needs a selected session, and removing an import needs imported data, so both
        // buttons are set to the current state before the drawer appears.
        SetEnabled(*this, "ISO9660_importButton",
                   sessions != nullptr && sessions->numberOfSelectedRows() > 0);
        SetEnabled(*this, "ISO9660_removeImportButton", hasImportedData);
    }
    drawer->open();
    auto* tabs = outlet<platform::kit::TabView>(QStringLiteral("ISO9660_iso9660TabView"));
    // The tab view reports a selection only when it is made. If the session tab was still selected
    // from last time, its handler has to be called by hand.
    if (!mp3 && tabs != nullptr && tabs->identifierOfSelectedItem() == QStringLiteral("2"))
        tabViewDidSelectTabViewItem(QStringLiteral("2"));  // lists the sessions
}

void BaseLayoutWinCtlr::DLtoggleCDXAMode(QObject* sender) {
    // A sender that is not a check box leaves the flag as it is, but the layout change is still
    // posted.
    if (auto* box = qobject_cast<QCheckBox*>(sender))
        useCDXAFormat = box->isChecked();
    Post(*this, PYQ_LayoutChangedNotification);
}

void BaseLayoutWinCtlr::DLtoggleAppleExt(QObject* sender) {
    // Works like DLtoggleCDXAMode: the switch's new state is stored before observers are told.
    if (auto* box = qobject_cast<QCheckBox*>(sender))
        useAppleExt = box->isChecked();
    Post(*this, PYQ_LayoutChangedNotification);
}

// ---- ISO 9660 names ----

void BaseLayoutWinCtlr::DLtextDidEndEditing(const Notification& notification) {
    // Ties a field to the string that stores its text and to the longest text accepted. The
    // pointers lead straight to the controller's members, so an accepted edit is written there.
    struct Name {
        const char* field;
        QString* stored;
        int limit;
    };
    // The limits are inclusive and count QString characters: a system name of 32 is accepted, one
    // of 33 is refused.
    const Name names[] = {
        {kNameFields[0], &ISO9660_volumeSetNameStr, 128},
        {kNameFields[1], &ISO9660_systemNameStr, 32},
        {kNameFields[2], &ISO9660_publisherNameStr, 128},
        {kNameFields[3], &ISO9660_preparerNameStr, 128},
    };
    for (const Name& name : names) {
        auto* field = outlet<TextField>(QString::fromLatin1(name.field));
        // The same notification serves all four fields, and its object tells which one was edited.
        // Fields the window does not have are passed over.
        if (field == nullptr || notification.object != static_cast<const QObject*>(field))
            continue;
        const QString text = field->stringValue();
        if (layoutIsBusy()) {
            // An edit finished while work runs is taken back by showing the stored name again.
            field->setStringValue(*name.stored);
        } else if (text.size() <= name.limit) {
            // Leaving a field without changing it posts nothing, so merely tabbing through does
            // not mark the layout as changed.
            if (text != *name.stored) {
                *name.stored = text;
                Post(*this, PYQ_LayoutChangedNotification);
            }
        } else {
            field->setStringValue(QString());
            ShowLayoutAlert(GuiKey("String Too Long Title"), GuiKey("String Too Long"));
        }
        // The edited field has been found and dealt with; no other can match.
        return;
    }
}

// ---- alerts and the previous-session question ----

void BaseLayoutWinCtlr::ShowLayoutAlert(const char* titleKey, const char* messageKey) {
    // Translates the message key and passes on to the overload that takes finished text, with no
    // details.
    ShowLayoutAlert(titleKey, GuiString(messageKey), {});
}

void BaseLayoutWinCtlr::ShowLayoutAlert(const char* titleKey, const QString& message,
                                        const QString& details) {
    platform::kit::Window* w = window();
    // One layout alert at a time: while one is up, further ones are dropped, not queued.
    if (w == nullptr || layoutAlertUp_)
        return;
    platform::kit::beep();
    // The flag holds the result of beginSheet until the button handler clears it, after which the
    // next alert can appear.
    layoutAlertUp_ = platform::kit::Alert::beginSheet(
        w, platform::kit::AlertStyle::Warning, GuiString(titleKey), message,
        {GuiString(GuiKey("OK"))}, [this](int) { layoutAlertUp_ = false; }, details);
}

void BaseLayoutWinCtlr::NotEnoughSpace(const Notification& /*notification*/) {
    ShowLayoutAlert(GuiKey("Not Enough Space"), GuiKey("Not Enough Cache Space"));
}

void BaseLayoutWinCtlr::filesDroppedInLayout(const Notification& /*notification*/) {
    // The question below depends on the disc in the drive, so its data is refreshed first; for the
    // image file and ISO writer entries discInfo keeps its earlier value.
    if (dstDriveRef != kImageFileDeviceRef && dstDriveRef != kIsoWriterDeviceRef &&
        updatedDeviceList() != nullptr)
        discInfo = updatedDeviceList()->DDI_getDiscInfo(dstDriveRef);
    platform::kit::Window* w = window();
    // A borrowed pointer, used only within this call, because discInfo can be replaced at a later
    // refresh. It may be null.
    const GDT_DiscInfo* disc = discInfo.get();
    const bool rewritableDVD = disc != nullptr && disc->mediaType == 1 &&
                               (disc->dvdSpec == 3 || disc->dvdSpec == 5 || disc->dvdSpec == 7);
    // rewritableDVD comes first because it implies a disc, which makes the later accesses through
    // the pointer valid. The question is left out for HFS, HFS+ and DVD-Video (1, 2 and 64), for a
    // disc without tracks, once session information is already held, and while the window shows
    // another sheet.
    const bool asked = rewritableDVD &&
                       (disc->dvdUsedSpaceFlags == 1 || disc->dvdUsedSpaceFlags == 0x10) &&
                       disc->discStatus != 1 && formatType != 1 && formatType != 2 &&
                       formatType != 64 && disc->trackCount != 0 && ISO9660SessionInfo == nullptr &&
                       w != nullptr && w->attachedSheet() == nullptr;
    if (!asked)
        return;
    platform::kit::beep();
    platform::kit::Alert::beginSheet(
        w, platform::kit::AlertStyle::Warning, GuiString(GuiKey("Import Previous Session Title")),
        GuiString(GuiKey("Import Previous Session Text")),
        {GuiString(GuiKey("OK")), GuiString(GuiKey("Cancel"))}, [this](int answer) {
            // OK is passed on as 1 and any other answer as 0, the form the session import handler
            // takes.
            didDropFileEndSheetReturnCode(answer == platform::kit::kAlertFirstButtonReturn ? 1 : 0);
        });
}

void BaseLayoutWinCtlr::didDropFileEndSheetReturnCode(int returnCode) {
    // The alert has ended its own sheet; the session import does the rest.
    didDropFileEndSheetReturnCodeContextInfo(nullptr, returnCode, nullptr);
}

}  // namespace gui
