// A spanned set burnt disc by disc from the data window: the Burn's estimate against the
// inserted disc, each disc's tree planned on the size pass's worker or between discs, the
// sheet that waits for the next blank disc, and the log of which file went on which disc.

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cstdlib>
#include <vector>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/DataWindow/DataSpanRules.h"
#include "GUI/DataWindow/DataWinCtlr.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/ProjectWindow/BurnRun/BurnHandleFreeing.h"
#include "GUI/ReusableComponents/BurnCustomProgress.h"
#include "GUI/Services/DiskWait.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Files/SaveFile.h"
#include "Platform/Kit/Core/Memory/FreeOffMainThread.h"
#include "Platform/Kit/Core/Resources/Format.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"

namespace gui {
namespace {

using platform::kit::PopUpButton;
using platform::kit::Sheet;

// A file of the layout, by its path below the root, and the disc it is on (0: none).
struct SpanFile {
    QString path;
    uint32_t disc;
};

struct SpanWalk {
    std::vector<SpanFile> files;
    uint32_t firstUnwrittenDisc = 0;
};

// The walk procedure of the log: each file with its disc.
void printNodePathCB(FS_Node* node, int32_t* /*stop*/, void* context, uint16_t /*depth*/,
                     int32_t* /*skip*/) {
    auto* walk = static_cast<SpanWalk*>(context);
    const char* path = RelativePathToMe(node);
    if (walk == nullptr || path == nullptr || IsFolderNode(node) != 0)
        return;
    walk->files.push_back(
        {platform::kit::pathText(path), writtenDiscOf(NodeDiscID(node), walk->firstUnwrittenDisc)});
}

// The files of `tree` in walk order, for a set given up at `firstUnwrittenDisc` (0: none).
std::vector<SpanFile> filesOfSet(FS_Tree* tree, uint32_t firstUnwrittenDisc) {
    SpanWalk walk{{}, firstUnwrittenDisc};
    uint16_t depth = 0;
    if (tree != nullptr)
        WalkWholeTree(tree, printNodePathCB, &walk, &depth);
    return std::move(walk.files);
}

}  // namespace

// ---- a spanned set, disc by disc ----

bool DataWinCtlr::StartSpannedSet() {
    FS_Tree* tree = DLgetDataTreeRef();
    if (tree == nullptr || discInfo == nullptr)
        return false;
    DropLargeFilesList();
    TreeInfo(tree, nullptr, nullptr, nullptr, nullptr, true);
    numDiscsRequired = static_cast<int32_t>(
        dspn_Estimate(tree, discInfo->freeBlocks, engineFormat(formatType), &largeFilesArrayRef));
    biggestFileSizeIn2kBlks = BiggestFileBlks(tree, 2048, engineFormat(formatType), true);
    if (largeFilesArrayRef != nullptr && SizeOfList(largeFilesArrayRef) > 0) {
        if (auto* sizes = outlet<PopUpButton>(QStringLiteral("discSpanList")))
            curSelectedDiscSizeIn2kBlks = sizes->tagOfSelectedItem();
        ShowWarningSheet(GuiKey("Remove Large Files Before Burning"), true);
        return false;
    }
    discID = 1;
    firstUnwrittenDisc_ = 0;
    remainedFiles = remainedFileSize = biggestFileSize = 0;
    ReplaceDiscTree(nullptr);
    dspn_Start(tree);
    return true;
}

void DataWinCtlr::ReplaceDiscTree(FS_Tree* tree) {
    // A disc's share of a large layout is large too; the handle that borrowed it went first.
    platform::kit::freeOffMainThread(std::unique_ptr<FS_Tree>(discTree_));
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
    uint16_t format = 0;
    QByteArray volume;
    platform::kit::performOnMainThread(
        [&] {
            spanning = spanningOn();
            hasDisc = discInfo != nullptr && isRecorderDestination(dstDriveRef);
            freeBlocks = hasDisc ? discInfo->freeBlocks : 0;
            disc = discID;
            format = engineFormat(formatType);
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
                showBurnAlert(GuiKey("Media Not Found"), GuiKey("Insert Media"));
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
    FS_Tree* first =
        dspn_NextTree(tree, disc, freeBlocks, format, &left, &blocksLeft, &largestLeft);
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
                showBurnAlert(GuiKey("Not Enough Space"),
                              GuiKey("Not Enough Space In Destination"));
            }
        },
        true);
    return first;
}

namespace {

struct NextDiscPlan {
    FS_Tree* tree = nullptr;
    uint32_t filesLeft = 0;
    uint32_t blocksLeft = 0;
    uint32_t largestLeft = 0;
};

}  // namespace

void DataWinCtlr::PlanNextDiscInBackground(uint32_t capacity) {
    FS_Tree* tree = DLgetDataTreeRef();
    if (tree == nullptr) {
        ActOnNextDisc(NextDiscVerdict::TooSmall);
        return;
    }
    planningNextDisc_ = true;
    // The worker reads the layout: it stays locked for the burn, and the set is not given
    // up under it.
    if (auto* cancel = outlet<QPushButton>(QStringLiteral("insertDiscCancelButton")))
        cancel->setEnabled(false);
    const uint32_t disc = discID;
    const uint16_t format = engineFormat(formatType);
    const QByteArray title = platform::kit::format(QStringLiteral("%@-%d"),
                                                   QString::fromUtf8(GetTreeTitle(tree)), disc)
                                 .toUtf8();
    platform::kit::detachThread([this, shown = QPointer<platform::kit::Window>(window()), tree,
                                 disc, capacity, format, title] {
        NextDiscPlan plan;
        plan.tree = dspn_NextTree(tree, disc, capacity, format, &plan.filesLeft,
                                  &plan.blocksLeft, &plan.largestLeft);
        if (plan.tree != nullptr)
            SetTitleNode(GetRootTreeNode(plan.tree), title.constData(), false);
        const bool queued = platform::kit::performOnMainThread(
            [this, shown, plan] {
                if (shown == nullptr) {
                    if (plan.tree != nullptr)
                        termTree(plan.tree);
                    return;
                }
                planningNextDisc_ = false;
                if (auto* cancel = outlet<QPushButton>(QStringLiteral("insertDiscCancelButton")))
                    cancel->setEnabled(true);
                if (plan.tree == nullptr) {
                    ActOnNextDisc(NextDiscVerdict::TooSmall);
                    return;
                }
                remainedFiles = plan.filesLeft;
                remainedFileSize = plan.blocksLeft;
                biggestFileSize = plan.largestLeft;
                ReplaceDiscTree(plan.tree);
                ActOnNextDisc(NextDiscVerdict::Burn);
            },
            false);
        if (!queued && plan.tree != nullptr)
            termTree(plan.tree);  // quitting: nobody takes it
    });
}

void DataWinCtlr::burnCompleted(int result) {
    const bool spanning = spanningOn();
    if (spanning && result == kBurnCompleted && remainedFiles != 0) {
        PrepareNextDisc();
        return;
    }
    const bool partWay = spanning && discID > 1;
    ShowSaveLogButton(partWay);
    if (partWay)
        if (FS_Tree* tree = DLgetDataTreeRef())
            dspn_Stop(tree);
    BaseLayoutWinCtlr::burnCompleted(result);
    // A later disc failed or was cancelled: the discs before it stay as written.
    if (partWay && result != kBurnCompleted)
        EndSetUnfinished(true);
}

void DataWinCtlr::ShowSaveLogButton(bool shown) {
    if (auto* log = outlet<QPushButton>(QStringLiteral("discSpanSaveLogButton"))) {
        log->setEnabled(shown);
        log->setVisible(shown);
    }
}

QStringList DataWinCtlr::UnwrittenFiles() {
    QStringList paths;
    for (SpanFile& file : filesOfSet(DLgetDataTreeRef(), firstUnwrittenDisc_))
        if (file.disc == 0)
            paths << file.path.replace(u'\\', u'/');
    return paths;
}

void DataWinCtlr::EndSetUnfinished(bool inResultSheet) {
    firstUnwrittenDisc_ = discID;
    ShowSaveLogButton(true);
    const QString unwritten = unwrittenItemsText(UnwrittenFiles());
    if (!inResultSheet) {
        ShowAlert(GuiString(GuiKey("Spanned Set Not Finished")), unwritten);
        return;
    }
    if (auto* message = outlet<QLabel>(QStringLiteral("ASErrorMsgField")))
        message->setText(message->text().isEmpty() ? unwritten
                                                   : message->text() + u'\n' + unwritten);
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
            EjectSpanDisc();
        }
        freeBurnHandleOffMainThread(BPRef);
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
    // Each wait starts from an empty drive: what the last wait found is gone with its disc.
    if (auto* status = outlet<QLabel>(QStringLiteral("insertDiscSizeStatusTextField")))
        status->setText(GuiString(GuiKey("Insert Blank Media")));
    insertDiscStatus = 0;
    auto* sheet = outlet<QDialog>(QStringLiteral("insertDiscPanel"));
    Sheet::begin(sheet, window(), [this, sheet](int code) {
        sheetDidEndReturnCodeContextInfo(sheet, code, nullptr);
    });
    startWaitForDiscSpanTimer();
}

void DataWinCtlr::EjectSpanDisc() {
    DiskWait::start(window(), dstDriveRef, DiskRequest::UnmountAndEject, [this](DiskAnswer) {
        // The drive panel shows the empty drive.
        if (DeviceListManager* drives = updatedDeviceList())
            drives->checkDiskStatusProgressRefresh(dstDriveRef, true);
    });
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
    // The drive is looked at again once the eject, the plan of the next disc or the last
    // look is done.
    if (planningNextDisc_ || lookingAtNextDisc_ || DiskWait::isWaiting(window()))
        return;
    // The drive list keeps the record of a disc until a refresh replaces it, which may come
    // after the disc is gone: the sheet tells what the drive holds now, read from it.
    lookingAtNextDisc_ = true;
    platform::kit::detachThread(
        [this, shown = QPointer<platform::kit::Window>(window()), drive = dstDriveRef] {
            SharedDiscInfo disc = readDiscInDrive(drive);
            platform::kit::performOnMainThread(
                [this, shown, disc = std::move(disc)] {
                    if (shown == nullptr)
                        return;
                    lookingAtNextDisc_ = false;
                    // Cancelled meanwhile.
                    if (waitForDiscSpanTimer != nullptr)
                        JudgeNextDisc(disc);
                },
                false);
        });
}

void DataWinCtlr::JudgeNextDisc(SharedDiscInfo disc) {
    discInfo = std::move(disc);
    const NextDiscVerdict verdict =
        nextDiscVerdict(discInfo != nullptr, discInfo != nullptr ? discInfo->discStatus : 0,
                        discInfo != nullptr ? discInfo->freeBlocks : 0, biggestFileSize);
    // The largest item also needs its file system around it: a disc that holds the item's
    // blocks but no room for the rest takes nothing, and is as small as one that does not.
    if (verdict == NextDiscVerdict::Burn)
        PlanNextDiscInBackground(discInfo->freeBlocks);
    else
        ActOnNextDisc(verdict);
}

void DataWinCtlr::ActOnNextDisc(NextDiscVerdict verdict) {
    DeviceListManager* drives = updatedDeviceList();
    auto* status = outlet<QLabel>(QStringLiteral("insertDiscSizeStatusTextField"));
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
            EjectSpanDisc();
            if (status != nullptr)
                status->setText(platform::kit::format(GuiString(GuiKey("Please Insert Size Disc")),
                                                      blocksToMB(biggestFileSize)));
            insertDiscStatus = 2;
            return;
        case NextDiscVerdict::NotBlank:
            EjectSpanDisc();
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
    if (FS_Tree* tree = DLgetDataTreeRef())
        dspn_Stop(tree);
    // Named once the eject's sheet, if any, is gone.
    DiskWait::start(window(), dstDriveRef, DiskRequest::UnmountAndEject,
                    [this](DiskAnswer) { EndSetUnfinished(false); });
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
        const QString volume = QString::fromUtf8(GetTreeTitle(tree));
        QByteArray log;
        for (const SpanFile& file : filesOfSet(tree, firstUnwrittenDisc_))
            log += spanLogLine(file.path, volume, file.disc);
        // A file that cannot be written is left as it was.
        platform::kit::writeFileAtomically(spanLogPanel_->filename(), log);
    });
}

}  // namespace gui
