// Disc spanning's controls in the data window: the switch and disc sizes with the count of
// discs, the pop-ups' items while spanning is on, and the sheet that refuses files too large
// for one disc.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/DataLayout/LayoutDrags.h"
#include "GUI/DataWindow/DataSpanRules.h"
#include "GUI/DataWindow/DataWinCtlr.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"

namespace gui {
namespace {

using platform::kit::PopUpButton;
using platform::kit::Sheet;

// Rounds up to whole 2048-byte blocks: 1 gives 2048, 2048 stays as it is, 2049 gives 4096. Zero
// stays zero, so an empty part adds nothing to the Size column.
uint64_t RoundedToBlocks(uint64_t bytes) {
    return (bytes + 2047) / 2048 * 2048;
}

// The title without its last extension.
QString WithoutExtension(const QString& title) {
    // A dot at index 0 is not taken as an extension, so ".profile" stays whole, as does a title
    // with no dot (-1). "archive.tar.gz" becomes "archive.tar".
    const qsizetype dot = title.lastIndexOf(u'.');
    return dot > 0 ? title.left(dot) : title;
}

}  // namespace

// ---- the controls ----

void DataWinCtlr::ObserveSpanning() {
    // The handlers capture this, so they must be gone before the controller is; the destructor's
    // removeObserver(this) sees to that.
    platform::kit::NotificationCenter& center = platform::kit::NotificationCenter::defaultCenter();
    center.addObserver(this, PYQ_FilesRemovedNotification,
                       outlet<QObject>(QStringLiteral("dataLayoutView")),
                       [this](const platform::kit::Notification& n) { itemsRemoved(n); });
    for (const char* name : {"discSpanList", "formatButton", "layoutDstDriveButton"}) {
        auto* popUp = outlet<PopUpButton>(QString::fromLatin1(name));
        // Items are judged anew just before a pop-up opens, so their state follows the tree and
        // the switch as they are then, with nothing to update on each edit.
        if (popUp != nullptr)
            center.addObserver(
                this, platform::kit::kPopUpButtonWillPopUpNotification, popUp,
                [this, popUp](const platform::kit::Notification&) { ValidatePopUp(*popUp); });
    }
}

// With spanning on, each disc size in the list costs a full estimate over the tree, because
// validateMenuItem runs one per size tag.
void DataWinCtlr::ValidatePopUp(PopUpButton& popUp) {
    for (int i = 0; i < popUp.count(); ++i)
        popUp.setItemEnabled(i, validateMenuItem(popUp.tagOfItem(i), popUp.itemText(i)));
}

// Must follow the loading of a project, which may change the tree and the switch. It shows
// numDiscsRequired as it stands and computes nothing.
void DataWinCtlr::InitSpanControls() {
    auto* sizes = outlet<PopUpButton>(QStringLiteral("discSpanList"));
    if (sizes == nullptr)
        return;
    const bool on = spanningOn();
    sizes->setEnabled(on);
    ShowSpanCount(on);
    // Both sizes start equal, so a size refused before any other was accepted still has one to go
    // back to.
    curSelectedDiscSizeIn2kBlks = lastSelectedDiscSizeIn2kBlks = sizes->tagOfSelectedItem();
}

bool DataWinCtlr::spanningOn() {
    auto* span = outlet<QCheckBox>(QStringLiteral("discSpanSwitch"));
    return span != nullptr && span->isChecked();
}

// The pointer is cleared because the table's row count and cell lookup test it and would otherwise
// read a terminated list. It also makes a second call harmless.
void DataWinCtlr::DropLargeFilesList() {
    if (largeFilesArrayRef == nullptr)
        return;
    ClearList(largeFilesArrayRef, false);
    termList(largeFilesArrayRef);
    largeFilesArrayRef = nullptr;
}

// Recomputes the list of large files, the disc count and the biggest file for the size now
// selected in the pop-up. It reads the pop-up and not curSelectedDiscSizeIn2kBlks, so a caller
// must select the size first. Without a tree or pop-up the list is gone and the biggest size is 0,
// but the old disc count stays.
void DataWinCtlr::getSpanDiscInfo() {
    DropLargeFilesList();
    biggestFileSizeIn2kBlks = 0;
    FS_Tree* tree = DLgetDataTreeRef();
    auto* sizes = outlet<PopUpButton>(QStringLiteral("discSpanList"));
    if (tree == nullptr || sizes == nullptr)
        return;
    // The estimate reads the block-rounded sizes as they stand.
    TreeInfo(tree, nullptr, nullptr, nullptr, nullptr, true);
    // A negative tag becomes 0. Cast directly, -1 would turn into 4294967295 blocks, a disc on
    // which any file fits.
    const auto capacity = static_cast<uint32_t>(std::max(sizes->tagOfSelectedItem(), 0));
    // The estimate hands its list back through largeFilesArrayRef, which is why the old list is
    // dropped first: overwriting the pointer would lose it.
    numDiscsRequired = static_cast<int32_t>(
        dspn_Estimate(tree, capacity, engineFormat(formatType), &largeFilesArrayRef));
    biggestFileSizeIn2kBlks = BiggestFileBlks(tree, 2048, engineFormat(formatType), true);
}

void DataWinCtlr::ShowSpanCount(bool shown) {
    if (auto* number = outlet<QLabel>(QStringLiteral("discSpanNumber")))
        number->setText(shown ? QString::number(numDiscsRequired) : QString());
    if (auto* text = outlet<QLabel>(QStringLiteral("discSpanText")))
        text->setText(shown ? GuiString(GuiKey("Disc(s)")) : QString());
}

// Switching on keeps the selected size if the biggest file fits on it, else tries the sizes from
// the top of the list and takes the first that holds it. If none does, the switch goes off again
// and the old size is selected. The model is told last, so it gets the outcome and not the click.
void DataWinCtlr::enableDiscSpan(QObject* /*sender*/) {
    auto* span = outlet<QCheckBox>(QStringLiteral("discSpanSwitch"));
    auto* sizes = outlet<PopUpButton>(QStringLiteral("discSpanList"));
    if (span == nullptr || sizes == nullptr)
        return;
    // This can clear the switch when spanning is not on offer, so it runs before the state is
    // read; the click is then handled as a switch-off.
    UpdateSpanSwitchAvailability();
    if (span->isChecked()) {
        const int remembered = sizes->indexOfSelectedItem();
        getSpanDiscInfo();
        // Both sides are in 2 KB blocks. With a biggest file of 1500, a size of 1000 fails and one
        // of 2000 passes.
        auto holdsLargest = [&] {
            return static_cast<uint32_t>(sizes->tagOfSelectedItem()) >= biggestFileSizeIn2kBlks;
        };
        // The estimate is repeated for each size tried, so when the loop stops numDiscsRequired
        // belongs to the size that stays selected.
        for (int i = 0; !holdsLargest() && i < sizes->count(); ++i) {
            sizes->selectItemAtIndex(i);
            getSpanDiscInfo();
        }
        if (!holdsLargest()) {
            span->setChecked(false);
            sizes->selectItemAtIndex(remembered);
            sizes->setEnabled(false);
            ShowSpanCount(false);
            ShowWarningSheet(GuiKey("Files won't fit"), false);
        } else {
            sizes->setEnabled(true);
            ShowSpanCount(true);
            curSelectedDiscSizeIn2kBlks = lastSelectedDiscSizeIn2kBlks = sizes->tagOfSelectedItem();
            // The image writers cannot take a spanned set, and validateMenuItem only greys them
            // out; one already chosen has to be moved off here.
            ChooseFirstDestinationWhenImageWriter();
        }
    } else {
        sizes->setEnabled(false);
        ShowSpanCount(false);
    }
    if (DataLayoutCtlr* model = outline())
        model->setDiscSpanningOn(span->isChecked());
}

void DataWinCtlr::ChooseFirstDestinationWhenImageWriter() {
    auto* popUp = outlet<PopUpButton>(QStringLiteral("layoutDstDriveButton"));
    if (popUp == nullptr)
        return;
    const QString chosen = popUp->titleOfSelectedItem();
    if (chosen != GuiString(GuiKey("CD Image Writer")) &&
        chosen != GuiString(GuiKey("ISO Image Writer")))
        return;
    // Selecting in code is followed by an explicit LayoutUpdateDrive, so the window takes up the
    // new destination too.
    popUp->selectItemAtIndex(0);
    LayoutUpdateDrive(nullptr);
}

// Relies on row i of the pop-up being writer i of the updated device list, so the two must keep
// the same order. A missing list or pop-up counts as no recorder.
bool DataWinCtlr::PopUpListsRecorder() {
    const DeviceListManager* drives = updatedDeviceList();
    auto* popUp = outlet<PopUpButton>(QStringLiteral("layoutDstDriveButton"));
    if (drives == nullptr || popUp == nullptr)
        return false;
    for (int i = 0; i < popUp->count(); ++i)
        if (isRecorderDestination(drives->getWriterRefByIndex(i)))
            return true;
    return false;
}

// Spanning burns to recorders only: without one in the pop-up (a project reopened with
// spanning on and no recorder attached) the switch goes off and stays unavailable.
void DataWinCtlr::UpdateSpanSwitchAvailability() {
    auto* span = outlet<QCheckBox>(QStringLiteral("discSpanSwitch"));
    if (span == nullptr)
        return;
    // The devices are asked last, so a format or DVD-Video project that rules spanning out does
    // not touch the device list.
    const bool offered =
        !formatRefusesSpanning(formatType) && !isVideoTSDoc() && PopUpListsRecorder();
    // Undoes what a switch-off by hand undoes: the size list, the count and the model's flag. With
    // the switch already off, only its availability changes.
    if (!offered && span->isChecked()) {
        span->setChecked(false);
        if (auto* sizes = outlet<QWidget>(QStringLiteral("discSpanList")))
            sizes->setEnabled(false);
        ShowSpanCount(false);
        if (DataLayoutCtlr* model = outline())
            model->setDiscSpanningOn(false);
    }
    span->setEnabled(offered);
}

// curSelectedDiscSizeIn2kBlks holds the size on trial and lastSelectedDiscSizeIn2kBlks the last
// one accepted; they part only while a new size is being judged.
void DataWinCtlr::changeDiscSpanList(QObject* /*sender*/) {
    auto* sizes = outlet<PopUpButton>(QStringLiteral("discSpanList"));
    if (sizes == nullptr)
        return;
    curSelectedDiscSizeIn2kBlks = sizes->tagOfSelectedItem();
    getSpanDiscInfo();
    if (largeFilesArrayRef != nullptr && SizeOfList(largeFilesArrayRef) > 0) {
        // The pop-up still shows the refused size at this point. Going from 2000 to 1000 with a
        // file of 1500 blocks sets this back to 2000, and Cancel then selects 2000 in the pop-up
        // by its tag.
        curSelectedDiscSizeIn2kBlks = lastSelectedDiscSizeIn2kBlks;
        ShowWarningSheet(GuiKey("Remove Large Files"), true);
        return;
    }
    lastSelectedDiscSizeIn2kBlks = curSelectedDiscSizeIn2kBlks;
    ShowSpanCount(true);
}

// Taking files away cannot make one too large, so only the count is renewed and no sheet is
// needed.
void DataWinCtlr::itemsRemoved(const platform::kit::Notification& notification) {
    if (notification.object != outlet<QObject>(QStringLiteral("dataLayoutView")) || !spanningOn())
        return;
    getSpanDiscInfo();
    ShowSpanCount(true);
}

// With spanning on, the base is not called and the drop is judged here. Its nodes stay marked
// temporary until it is accepted: Cancel on the sheet removes the marked ones, Continue removes
// the large files and keeps the others.
void DataWinCtlr::filesDroppedInLayout(const platform::kit::Notification& notification) {
    if (!spanningOn() || notification.object != outlet<QObject>(QStringLiteral("dataLayoutView"))) {
        BaseLayoutWinCtlr::filesDroppedInLayout(notification);
        return;
    }
    DLrefreshData();
    getSpanDiscInfo();
    if (largeFilesArrayRef != nullptr && SizeOfList(largeFilesArrayRef) > 0) {
        ShowWarningSheet(GuiKey("Remove Large Files"), true);
        return;
    }
    // Clears the marks of an accepted drop; otherwise cancelling a later size change would remove
    // these files as well.
    fstree_ResetAllTempNodes(DLgetDataTreeRef(), false);
    ShowSpanCount(true);
}

// Serves all three pop-ups and tells them apart by tag: from kSmallestDiscSizeTag up it is a disc
// size in blocks, below that a format or a destination. The two image writers are known by their
// titles.
bool DataWinCtlr::validateMenuItem(int tag, const QString& title) {
    if (!spanningOn())
        return true;
    if (tag < kSmallestDiscSizeTag) {
        if (title == GuiString(GuiKey("CD Image Writer")) ||
            title == GuiString(GuiKey("ISO Image Writer")))
            return false;
        return !formatRefusesSpanning(static_cast<uint32_t>(tag));
    }
    FS_Tree* tree = DLgetDataTreeRef();
    if (tree == nullptr)
        return true;
    // This reuses largeFilesArrayRef, so once a pop-up has opened the list belongs to the last
    // size checked. Code that needs it for the selected size must call getSpanDiscInfo() again.
    DropLargeFilesList();
    dspn_Estimate(tree, static_cast<uint32_t>(tag), engineFormat(formatType), &largeFilesArrayRef);
    return largeFilesArrayRef == nullptr || SizeOfList(largeFilesArrayRef) == 0;
}

// ---- the warning sheet ----

void DataWinCtlr::ShowWarningSheet(const char* messageKey, bool refusing) {
    // One sheet serves two cases: refusing shows Cancel and Continue, otherwise OK alone. All
    // three buttons are set on each call because the sheet is reused and keeps its previous state.
    auto* sheet = outlet<QDialog>(QStringLiteral("warningPanel"));
    if (sheet == nullptr)
        return;
    if (auto* text = outlet<QLabel>(QStringLiteral("warningTextField")))
        text->setText(GuiString(messageKey));
    for (const char* name : {"warningCancelButton", "warningContinueButton"}) {
        auto* button = outlet<QPushButton>(QString::fromLatin1(name));
        button->setEnabled(refusing);
        button->setVisible(refusing);
    }
    auto* ok = outlet<QPushButton>(QStringLiteral("warningOKButton"));
    ok->setEnabled(!refusing);
    ok->setVisible(!refusing);
    // The table draws its rows from largeFilesArrayRef, so the estimate must have run before this.
    if (auto* table = outlet<platform::kit::TableView>(QStringLiteral("warningFileList")))
        table->reloadData();
    // Both button actions end the sheet with code 1, so the code does not tell Cancel from
    // Continue; the actions do their work before ending it.
    Sheet::begin(sheet, window(), [this, sheet](int code) {
        sheetDidEndReturnCodeContextInfo(sheet, code, nullptr);
    });
}

int DataWinCtlr::numberOfRowsInTableView(platform::kit::TableView& view) {
    if (view.objectName() != QStringLiteral("warningFileList"))
        return BaseLayoutWinCtlr::numberOfRowsInTableView(view);
    return largeFilesArrayRef != nullptr ? static_cast<int>(SizeOfList(largeFilesArrayRef)) : 0;
}

QVariant DataWinCtlr::tableViewObjectValueForTableColumnRow(platform::kit::TableView& view,
                                                            const QString& column, int row) {
    if (view.objectName() != QStringLiteral("warningFileList"))
        return BaseLayoutWinCtlr::tableViewObjectValueForTableColumnRow(view, column, row);
    if (largeFilesArrayRef == nullptr || row < 0 ||
        static_cast<uint32_t>(row) >= SizeOfList(largeFilesArrayRef))
        return {};
    FS_Node* node = NodeAtIndex(largeFilesArrayRef, static_cast<uint32_t>(row));
    // The two parts are rounded separately, as each fills its own blocks: 100 and 3000 bytes give
    // 2048 + 4096 = 6144, where rounding their sum would give 4096.
    if (column == QStringLiteral("Size"))
        return VYRUtils::bytesToString(RoundedToBlocks(dataSizeNode(node)) +
                                       RoundedToBlocks(rsrcSizeNode(node)));
    if (column == QStringLiteral("FileName"))
        return WithoutExtension(QString::fromUtf8(GetTitleNode(node)));
    return {};
}

void DataWinCtlr::deleteNodesFromTree() {
    FS_Tree* tree = DLgetDataTreeRef();
    if (tree == nullptr || largeFilesArrayRef == nullptr)
        return;
    // Only nodes the tree still holds: the list was made before the latest edits.
    const std::vector<FS_Node*> live = datalayout::nodesOfTree(tree);
    const uint32_t count = SizeOfList(largeFilesArrayRef);
    std::vector<FS_Node*> doomed;
    for (uint32_t i = 0; i < count; ++i) {
        FS_Node* node = NodeAtIndex(largeFilesArrayRef, static_cast<uint32_t>(i));
        // The search needs nodesOfTree to return its pointers in ascending order. It compares
        // addresses only, so a node that has left the tree is never read; isRootNode runs only on
        // nodes that were found.
        if (std::binary_search(live.begin(), live.end(), node) && isRootNode(tree, node) == 0)
            doomed.push_back(node);
    }
    // The list goes before its nodes do, so it never points at removed ones. That is why doomed is
    // gathered first.
    DropLargeFilesList();
    for (FS_Node* node : doomed)
        RemoveTreeNode(tree, node, true);
    auto* view = outlet<platform::kit::OutlineView>(QStringLiteral("dataLayoutView"));
    platform::kit::NotificationCenter::defaultCenter().post(PYQ_LayoutChangedNotification, view);
}

// Serves Cancel and OK alike. It takes a refused drop back out of the tree, then selects the size
// that curSelectedDiscSizeIn2kBlks holds, which after a refused change is the last accepted one.
void DataWinCtlr::dismissWarningPanel(QObject* /*sender*/) {
    fstree_RemoveAllTempNodes(DLgetDataTreeRef());
    getSpanDiscInfo();
    if (auto* view = outlet<platform::kit::OutlineView>(QStringLiteral("dataLayoutView")))
        view->reloadData();
    DLrefreshData();
    if (auto* sizes = outlet<PopUpButton>(QStringLiteral("discSpanList")))
        sizes->selectItemWithTag(curSelectedDiscSizeIn2kBlks);
    auto* sheet = outlet<QDialog>(QStringLiteral("warningPanel"));
    sheet->hide();
    Sheet::end(sheet, 1);
}

void DataWinCtlr::removeFilesAndContinue(QObject* /*sender*/) {
    deleteNodesFromTree();
    // The rest of a refused drop stays: a later Cancel must not take it away.
    fstree_ResetAllTempNodes(DLgetDataTreeRef(), false);
    // Counts only after the large files have left the tree, so the number of discs shown is for
    // what remains.
    getSpanDiscInfo();
    if (auto* view = outlet<platform::kit::OutlineView>(QStringLiteral("dataLayoutView")))
        view->reloadData();
    DLrefreshData();
    if (spanningOn())
        ShowSpanCount(true);
    auto* sheet = outlet<QDialog>(QStringLiteral("warningPanel"));
    sheet->hide();
    Sheet::end(sheet, 1);
}

}  // namespace gui
