// Disc spanning in the data window: the switch and disc sizes with the count of discs, the
// refusal of files too large for one disc, the burn of one disc after another with the sheet
// that waits for each next blank disc, and the log of which file went on which disc.

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/DataLayout/LayoutDrags.h"
#include "GUI/DataWindow/DataSpanRules.h"
#include "GUI/DataWindow/DataWinCtlr.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/LayoutNotifications.h"
#include "GUI/ReusableComponents/BurnCustomProgress.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/SaveFile.h"
#include "Platform/Kit/Core/Resources/Format.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"

namespace gui {
namespace {

using platform::kit::PopUpButton;
using platform::kit::Sheet;

DataDiscFormat FormatOf(uint32_t formatType) {
    return static_cast<DataDiscFormat>(formatType & 0xFFFF);
}

uint64_t RoundedToBlocks(uint64_t bytes) {
    return (bytes + 2047) / 2048 * 2048;
}

// The title without its last extension.
QString WithoutExtension(const QString& title) {
    const qsizetype dot = title.lastIndexOf(u'.');
    return dot > 0 ? title.left(dot) : title;
}

struct SpanLogContext {
    QByteArray bytes;
    QString volume;
};

// The walk procedure of the log: one line for each file.
void printNodePathCB(FS_Node* node, int32_t* /*stop*/, void* context, uint16_t /*depth*/,
                     int32_t* /*skip*/) {
    auto* log = static_cast<SpanLogContext*>(context);
    const char* path = RelativePathToMe(node);
    if (log == nullptr || path == nullptr || IsFolderNode(node) != 0)
        return;
    log->bytes += spanLogLine(QString::fromUtf8(path), log->volume, NodeDiscID(node));
}

}  // namespace

// ---- the controls ----

void DataWinCtlr::ObserveSpanning() {
    platform::kit::NotificationCenter& center = platform::kit::NotificationCenter::defaultCenter();
    center.addObserver(this, PYQ_FilesRemovedNotification,
                       outlet<QObject>(QStringLiteral("dataLayoutView")),
                       [this](const platform::kit::Notification& n) { itemsRemoved(n); });
    for (const char* name : {"discSpanList", "formatButton", "layoutDstDriveButton"}) {
        auto* popUp = outlet<PopUpButton>(QString::fromLatin1(name));
        if (popUp != nullptr)
            center.addObserver(this, platform::kit::kPopUpButtonWillPopUpNotification, popUp,
                               [this, popUp](const platform::kit::Notification&) {
                                   ValidatePopUp(*popUp);
                               });
    }
}

void DataWinCtlr::ValidatePopUp(PopUpButton& popUp) {
    for (int i = 0; i < popUp.count(); ++i)
        popUp.setItemEnabled(i, validateMenuItem(popUp.tagOfItem(i), popUp.itemText(i)));
}

void DataWinCtlr::InitSpanControls() {
    auto* sizes = outlet<PopUpButton>(QStringLiteral("discSpanList"));
    if (sizes == nullptr)
        return;
    const bool on = spanningOn();
    sizes->setEnabled(on);
    ShowSpanCount(on);
    curSelectedDiscSizeIn2kBlks = lastSelectedDiscSizeIn2kBlks = sizes->tagOfSelectedItem();
}

bool DataWinCtlr::spanningOn() {
    auto* span = outlet<QCheckBox>(QStringLiteral("discSpanSwitch"));
    return span != nullptr && span->isChecked();
}

void DataWinCtlr::DropLargeFilesList() {
    if (largeFilesArrayRef == nullptr)
        return;
    ClearList(largeFilesArrayRef, false);
    termList(largeFilesArrayRef);
    largeFilesArrayRef = nullptr;
}

void DataWinCtlr::getSpanDiscInfo() {
    DropLargeFilesList();
    biggestFileSizeIn2kBlks = 0;
    FS_Tree* tree = DLgetDataTreeRef();
    auto* sizes = outlet<PopUpButton>(QStringLiteral("discSpanList"));
    if (tree == nullptr || sizes == nullptr)
        return;
    // The estimate reads the block-rounded sizes as they stand.
    TreeInfo(tree, nullptr, nullptr, nullptr, nullptr, true);
    const auto capacity = static_cast<uint32_t>(std::max(sizes->tagOfSelectedItem(), 0));
    numDiscsRequired =
        static_cast<int32_t>(dspn_Estimate(tree, capacity, FormatOf(formatType), &largeFilesArrayRef));
    biggestFileSizeIn2kBlks = BiggestFileBlks(tree, 2048, FormatOf(formatType), true);
}

void DataWinCtlr::ShowSpanCount(bool shown) {
    if (auto* number = outlet<QLabel>(QStringLiteral("discSpanNumber")))
        number->setText(shown ? QString::number(numDiscsRequired) : QString());
    if (auto* text = outlet<QLabel>(QStringLiteral("discSpanText")))
        text->setText(shown ? GuiString(GuiKey("Disc(s)")) : QString());
}

void DataWinCtlr::enableDiscSpan(QObject* /*sender*/) {
    auto* span = outlet<QCheckBox>(QStringLiteral("discSpanSwitch"));
    auto* sizes = outlet<PopUpButton>(QStringLiteral("discSpanList"));
    if (span == nullptr || sizes == nullptr)
        return;
    UpdateSpanSwitchAvailability();
    if (span->isChecked()) {
        const int remembered = sizes->indexOfSelectedItem();
        getSpanDiscInfo();
        auto holdsLargest = [&] {
            return static_cast<uint32_t>(sizes->tagOfSelectedItem()) >= biggestFileSizeIn2kBlks;
        };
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
    popUp->selectItemAtIndex(0);
    LayoutUpdateDrive(nullptr);
}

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
    const bool offered = !formatRefusesSpanning(formatType) && !isVideoTSDoc() &&
                         PopUpListsRecorder();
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

void DataWinCtlr::changeDiscSpanList(QObject* /*sender*/) {
    auto* sizes = outlet<PopUpButton>(QStringLiteral("discSpanList"));
    if (sizes == nullptr)
        return;
    curSelectedDiscSizeIn2kBlks = sizes->tagOfSelectedItem();
    getSpanDiscInfo();
    if (largeFilesArrayRef != nullptr && SizeOfList(largeFilesArrayRef) > 0) {
        curSelectedDiscSizeIn2kBlks = lastSelectedDiscSizeIn2kBlks;
        ShowWarningSheet(GuiKey("Remove Large Files"), true);
        return;
    }
    lastSelectedDiscSizeIn2kBlks = curSelectedDiscSizeIn2kBlks;
    ShowSpanCount(true);
}

void DataWinCtlr::itemsRemoved(const platform::kit::Notification& notification) {
    if (notification.object != outlet<QObject>(QStringLiteral("dataLayoutView")) || !spanningOn())
        return;
    getSpanDiscInfo();
    ShowSpanCount(true);
}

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
    fstree_ResetAllTempNodes(DLgetDataTreeRef(), false);
    ShowSpanCount(true);
}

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
    DropLargeFilesList();
    dspn_Estimate(tree, static_cast<uint32_t>(tag), FormatOf(formatType), &largeFilesArrayRef);
    return largeFilesArrayRef == nullptr || SizeOfList(largeFilesArrayRef) == 0;
}

// ---- the warning sheet ----

void DataWinCtlr::ShowWarningSheet(const char* messageKey, bool refusing) {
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
    if (auto* table = outlet<platform::kit::TableView>(QStringLiteral("warningFileList")))
        table->reloadData();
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
    FS_Node* node = NodeAtIndex(largeFilesArrayRef, static_cast<uint16_t>(row));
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
        FS_Node* node = NodeAtIndex(largeFilesArrayRef, static_cast<uint16_t>(i));
        if (std::binary_search(live.begin(), live.end(), node) && isRootNode(tree, node) == 0)
            doomed.push_back(node);
    }
    DropLargeFilesList();
    for (FS_Node* node : doomed)
        RemoveTreeNode(tree, node, true);
    auto* view = outlet<platform::kit::OutlineView>(QStringLiteral("dataLayoutView"));
    platform::kit::NotificationCenter::defaultCenter().post(PYQ_LayoutChangedNotification, view);
}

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

// ---- a spanned set, disc by disc ----

bool DataWinCtlr::StartSpannedSet() {
    FS_Tree* tree = DLgetDataTreeRef();
    if (tree == nullptr || discInfo == nullptr)
        return false;
    DropLargeFilesList();
    TreeInfo(tree, nullptr, nullptr, nullptr, nullptr, true);
    numDiscsRequired = static_cast<int32_t>(
        dspn_Estimate(tree, discInfo->freeBlocks, FormatOf(formatType), &largeFilesArrayRef));
    biggestFileSizeIn2kBlks = BiggestFileBlks(tree, 2048, FormatOf(formatType), true);
    if (largeFilesArrayRef != nullptr && SizeOfList(largeFilesArrayRef) > 0) {
        if (auto* sizes = outlet<PopUpButton>(QStringLiteral("discSpanList")))
            curSelectedDiscSizeIn2kBlks = sizes->tagOfSelectedItem();
        ShowWarningSheet(GuiKey("Remove Large Files Before Burning"), true);
        return false;
    }
    discID = 1;
    remainedFiles = remainedFileSize = biggestFileSize = 0;
    ReplaceDiscTree(nullptr);
    dspn_Start(tree);
    return true;
}

void DataWinCtlr::ReplaceDiscTree(FS_Tree* tree) {
    if (discTree_ != nullptr)
        termTree(discTree_);
    discTree_ = tree;
}

FS_Tree* DataWinCtlr::burnTree() {
    return spanningOn() && discTree_ != nullptr ? discTree_ : DLgetDataTreeRef();
}

FS_Tree* DataWinCtlr::sizePassTree(FS_Tree* tree) {
    bool spanning = false;
    bool hasDisc = false;
    uint32_t freeBlocks = 0;
    uint32_t disc = 1;
    DataDiscFormat format = 0;
    QByteArray volume;
    platform::kit::performOnMainThread(
        [&] {
            spanning = spanningOn();
            hasDisc = discInfo != nullptr && isRecorderDestination(dstDriveRef);
            freeBlocks = hasDisc ? discInfo->freeBlocks : 0;
            disc = discID;
            format = FormatOf(formatType);
            volume = QByteArray(GetTreeTitle(tree));
        },
        true);
    if (!spanning)
        return tree;
    if (!hasDisc) {
        // An image writer or no disc: a spanned set needs a recorder's disc.
        platform::kit::performOnMainThread(
            [this] {
                abandonBurn();
                ShowBurnAlert(GuiKey("Media Not Found"), GuiKey("Insert Media"));
            },
            false);
        return nullptr;
    }
    if (dspn_Estimate(tree, freeBlocks, format, nullptr) == 1) {
        platform::kit::performOnMainThread([this] { remainedFiles = 0; }, true);
        return tree;
    }
    uint32_t left = 0;
    uint32_t blocksLeft = 0;
    uint32_t largestLeft = 0;
    FS_Tree* first = dspn_NextTree(tree, disc, freeBlocks, format, &left, &blocksLeft, &largestLeft);
    if (first != nullptr)
        SetTitleNode(GetRootTreeNode(first),
                     platform::kit::format(QStringLiteral("%@-%d"), QString::fromUtf8(volume), disc)
                         .toUtf8()
                         .constData(),
                     false);
    platform::kit::performOnMainThread(
        [&] {
            remainedFiles = left;
            remainedFileSize = blocksLeft;
            biggestFileSize = largestLeft;
            ReplaceDiscTree(first);
            if (first == nullptr) {
                abandonBurn();
                ShowBurnAlert(GuiKey("Not Enough Space"), GuiKey("Not Enough Space In Destination"));
            }
        },
        true);
    return first;
}

bool DataWinCtlr::PlanNextDisc(uint32_t capacity) {
    FS_Tree* tree = DLgetDataTreeRef();
    if (tree == nullptr)
        return false;
    FS_Tree* next = dspn_NextTree(tree, discID, capacity, FormatOf(formatType), &remainedFiles,
                                  &remainedFileSize, &biggestFileSize);
    if (next == nullptr)
        return false;
    SetTitleNode(GetRootTreeNode(next),
                 platform::kit::format(QStringLiteral("%@-%d"),
                                       QString::fromUtf8(GetTreeTitle(tree)), discID)
                     .toUtf8()
                     .constData(),
                 false);
    ReplaceDiscTree(next);
    return true;
}

void DataWinCtlr::burnCompleted(int result) {
    const bool spanning = spanningOn();
    if (spanning && result == kBurnCompleted && remainedFiles != 0) {
        PrepareNextDisc();
        return;
    }
    auto* log = outlet<QPushButton>(QStringLiteral("discSpanSaveLogButton"));
    if (spanning && discID > 1) {
        if (result == kBurnCompleted && log != nullptr) {
            log->setEnabled(true);
            log->show();
        }
        if (FS_Tree* tree = DLgetDataTreeRef())
            dspn_Stop(tree);
    } else if (log != nullptr) {
        log->setEnabled(false);
        log->hide();
    }
    BaseLayoutWinCtlr::burnCompleted(result);
}

void DataWinCtlr::PrepareNextDisc() {
    const uint32_t mbLeft = blocksToMB(remainedFileSize);
    const uint32_t smallestMB = blocksToMB(biggestFileSize);
    ++discID;
    stopBurnTimer();
    if (auto* ring = outlet<BurnCustomProgress>(QStringLiteral("PSburnProgBar")))
        ring->resetPercentage();
    for (const char* name : {"PSrecorderCacheProgBar", "PSappCacheProgBar"})
        if (auto* bar = outlet<QProgressBar>(QString::fromLatin1(name)))
            bar->setValue(0);
    if (window()->isMiniaturized())
        window()->deminiaturize();
    Sheet::end(outlet<QDialog>(QStringLiteral("progressSheet")), 1);
    // This disc's run log joins the burn log now; the next disc opens its own.
    finishRunLogOfDisc(kBurnCompleted);
    if (windowIsSmall) {
        if (auto* sizes = outlet<QWidget>(QStringLiteral("discSpanList")))
            sizes->show();
        window()->setFrameSize(originalFrameSize.size());
        window()->setZoomButtonEnabled(true);
        windowIsSmall = false;
        if (isRecorderDestination(dstDriveRef)) {
            if (DeviceListManager* drives = updatedDeviceList())
                drives->updateStatusStatus(dstDriveRef, kDriveBusy);
            MMC_SenseData ejectSense{};
            GDT_Eject(dstDriveRef, &ejectSense, true);
            NoteEjected();
        }
        BP_Delete(BPRef);
        BPRef = 0;
        runTimeSharedData = nullptr;
        ReplaceDiscTree(nullptr);
    }
    auto field = [this](const char* name, uint32_t value) {
        if (auto* label = outlet<QLabel>(QString::fromLatin1(name)))
            label->setText(QString::number(value));
    };
    field("insertDiscCurrentDiscTextField", discID);
    field("insertDiscItemsTextField", remainedFiles);
    field("insertDiscSizeTextField", mbLeft);
    field("insertDiscMinDiscSizeTextField", smallestMB);
    auto* sheet = outlet<QDialog>(QStringLiteral("insertDiscPanel"));
    Sheet::begin(sheet, window(), [this, sheet](int code) {
        sheetDidEndReturnCodeContextInfo(sheet, code, nullptr);
    });
    startWaitForDiscSpanTimer();
}

// The drive list keeps a disc's record while nothing about it changed: the drive is read
// again now, and the record of the ejected disc counts for nothing until that read is done.
void DataWinCtlr::NoteEjected() {
    DeviceListManager* drives = updatedDeviceList();
    if (drives == nullptr)
        return;
    spanEjectedDisc_ = drives->DDI_getDiscInfo(dstDriveRef);
    drives->checkDiskStatusProgressRefresh(dstDriveRef, true);
}

void DataWinCtlr::startWaitForDiscSpanTimer() {
    if (waitForDiscSpanTimer == nullptr)
        waitForDiscSpanTimer = platform::kit::Timer::scheduled(
            1.0, true,
            [this](platform::kit::Timer& timer) { waitForDiscSpanProgressFunction(timer); },
            window());
}

void DataWinCtlr::stopWaitForDiscSpanTimer() {
    if (waitForDiscSpanTimer != nullptr)
        waitForDiscSpanTimer->invalidate();
    waitForDiscSpanTimer = nullptr;
}

void DataWinCtlr::waitForDiscSpanProgressFunction(platform::kit::Timer& /*timer*/) {
    DeviceListManager* drives = updatedDeviceList();
    discInfo = drives != nullptr ? drives->DDI_getDiscInfo(dstDriveRef) : nullptr;
    // Until the drive list has read the drive again it may answer with the disc just ejected.
    if (discInfo != nullptr && discInfo == spanEjectedDisc_ && drives->pendingRefreshes() > 0)
        discInfo = nullptr;
    else
        spanEjectedDisc_.reset();
    auto* status = outlet<QLabel>(QStringLiteral("insertDiscSizeStatusTextField"));
    NextDiscVerdict verdict =
        nextDiscVerdict(discInfo != nullptr, discInfo != nullptr ? discInfo->discStatus : 0,
                        discInfo != nullptr ? discInfo->freeBlocks : 0, biggestFileSize);
    // The largest item also needs its file system around it: a disc that holds the item's
    // blocks but no room for the rest takes nothing, and is as small as one that does not.
    if (verdict == NextDiscVerdict::Burn && !PlanNextDisc(discInfo->freeBlocks))
        verdict = NextDiscVerdict::TooSmall;
    switch (verdict) {
        case NextDiscVerdict::Burn: {
            stopWaitForDiscSpanTimer();
            if (window()->isMiniaturized())
                window()->deminiaturize();
            auto* sheet = outlet<QDialog>(QStringLiteral("insertDiscPanel"));
            sheet->hide();
            Sheet::end(sheet, 1);
            if (drives != nullptr)
                drives->updateStatusStatus(dstDriveRef, kDriveBurning);
            BSstartDiscBurn(nullptr);
            return;
        }
        case NextDiscVerdict::TooSmall:
            VYRUtils::unmountDiskWithRefEject(dstDriveRef, true);
            NoteEjected();
            if (status != nullptr)
                status->setText(platform::kit::format(GuiString(GuiKey("Please Insert Size Disc")),
                                                      blocksToMB(biggestFileSize)));
            insertDiscStatus = 2;
            return;
        case NextDiscVerdict::NotBlank:
            VYRUtils::unmountDiskWithRefEject(dstDriveRef, true);
            NoteEjected();
            if (status != nullptr)
                status->setText(GuiString(GuiKey("Inserted Media Not Blank")));
            insertDiscStatus = 1;
            return;
        case NextDiscVerdict::Wait:
            if (insertDiscStatus == 1 || insertDiscStatus == 2)
                return;
            if (status != nullptr)
                status->setText(GuiString(GuiKey("Insert Blank Media")));
            insertDiscStatus = 0;
            return;
    }
}

void DataWinCtlr::cancelSpanDisc(QObject* /*sender*/) {
    stopWaitForDiscSpanTimer();
    auto* sheet = outlet<QDialog>(QStringLiteral("insertDiscPanel"));
    sheet->hide();
    Sheet::end(sheet, 1);
    abandonBurn();
    VYRUtils::unmountDiskWithRefEject(dstDriveRef, true);
    if (FS_Tree* tree = DLgetDataTreeRef())
        dspn_Stop(tree);
}

void DataWinCtlr::ASalertOk(QObject* sender) {
    if (auto* sizes = outlet<QWidget>(QStringLiteral("discSpanList")))
        sizes->show();
    BaseLayoutWinCtlr::ASalertOk(sender);
    if (BPRef == 0)
        ReplaceDiscTree(nullptr);
}

void DataWinCtlr::LayoutUpdateDrive(QObject* sender) {
    BaseLayoutWinCtlr::LayoutUpdateDrive(sender);
    UpdateSpanSwitchAvailability();
}

void DataWinCtlr::deviceListDidChange() {
    BaseLayoutWinCtlr::deviceListDidChange();
    UpdateSpanSwitchAvailability();
}

// ---- the log ----

void DataWinCtlr::discSpanSaveLog(QObject* /*sender*/) {
    spanLogPanel_ = std::make_unique<platform::kit::SavePanel>();
    spanLogPanel_->setAllowedFileTypes({QStringLiteral("txt")});
    spanLogPanel_->setRequiredFileType(QStringLiteral("txt"));
    spanLogPanel_->setDirectory(QDir::homePath());
    spanLogPanel_->setNameFieldStringValue(
        platform::kit::format(QStringLiteral("%@.txt"), GuiString(GuiKey("Log File"))));
    spanLogPanel_->beginSheetForDirectory(window(), [this](int code) {
        if (code != platform::kit::kOKButton || spanLogPanel_ == nullptr)
            return;
        FS_Tree* tree = DLgetDataTreeRef();
        if (tree == nullptr)
            return;
        SpanLogContext log{{}, QString::fromUtf8(GetTreeTitle(tree))};
        uint16_t depth = 0;
        WalkWholeTree(tree, printNodePathCB, &log, &depth);
        // A file that cannot be written is left as it was.
        platform::kit::writeFileAtomically(spanLogPanel_->filename(), log.bytes);
    });
}

}  // namespace gui
