// The Burn button's checks of a multiple copy and the start of its one job with a writer for
// every ticked recorder.

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Burn/ThreadCreation.h"
#include "Engine/BurnThreads/BurnStart.h"
#include "Engine/Queries/DiscQueries.h"
#include "Engine/Utilities/GeneralUtilities.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/Errors/ErrorManager.h"
#include "GUI/MultipleCopyWindow/MultipleCDCopyWinCtlr.h"
#include "GUI/MultipleCopyWindow/MultipleCopyRules.h"
#include "GUI/ProjectWindow/BurnRun/EngineStart.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Resources/Format.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Striped/StripedRows.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace gui {
namespace {

// Room left around the progress sheet when the window shrinks to it: a sheet of 400 by 200 gives a
// window of 420 by 230.
constexpr int kSmallWidthMargin = 20;
constexpr int kSmallHeightMargin = 30;

}  // namespace

// Puts one status on the source drive and on every ticked recorder. StartTickedJob sets
// kDriveBurning with it, and the failure paths must call it again with kDriveReady or the drives
// stay busy. An image source or a reference of 0 has no drive to mark. The notification is posted
// last, so its observers find both updates done.
void MultipleCDCopyWinCtlr::MarkTickedAndSource(uint16_t status) {
    DeviceListManager* drives = updatedDeviceList();
    if (drives == nullptr)
        return;
    if (srcDriveRef != kImageFileDeviceRef && srcDriveRef != 0)
        drives->updateStatusStatus(srcDriveRef, status);
    drives->multipleDeviceUpdateStatus(status);
    platform::kit::NotificationCenter::defaultCenter().post(PYQ_DeviceStatusChangedNotification);
}

bool MultipleCDCopyWinCtlr::BSburnDisc(QObject* /*sender*/) {
    const QRect frame = window()->frame();
    smallFrameSize = QRect(frame.x(), 0, progressFrameSize.width() + kSmallWidthMargin,
                           progressFrameSize.height() + kSmallHeightMargin);
    // Keeps the bottom edge where it is: a frame at y 100 with height 600 and a small height of
    // 230 gives a top of 470, and both end at 700.
    smallFrameSize.moveTop(frame.y() + frame.height() - smallFrameSize.height());

    DeviceListManager* drives = updatedDeviceList();
    if (drives == nullptr)
        return false;
    // A drive that cannot write is no recorder, whatever its disc: said as what it is.
    if (const uint32_t reader = drives->firstSelectedNonWriter(); reader != 0) {
        showBurnAlert(GuiString(GuiKey("Ticked Reader Title")),
                      platform::kit::format(GuiString(GuiKey("Ticked Reader")),
                                            drives->titleOfDriveInterface(reader, true)));
        return false;
    }
    const bool sourceIsDrive = srcDriveRef != kImageFileDeviceRef;
    // A source drive's description is fetched anew at each press, as the disc may have changed.
    // For an image the description already held stays in use.
    if (sourceIsDrive)
        src_discInfo = drives->DDI_getDiscInfo(srcDriveRef);
    MultipleCopyFacts facts;
    facts.ticked = drives->numberOfDrivesSelected();
    facts.tickedReady = drives->multipleDevicesReady();
    facts.sourceIsDrive = sourceIsDrive;
    // An image counts as ready without asking the drive list, which is consulted only for a real
    // source drive.
    facts.sourceReady = !sourceIsDrive || drives->statusOfDevice(srcDriveRef) == kDriveReady;
    facts.imagePathSet = !cdImageReaderPath.isEmpty();
    facts.tickedHoldMedia = drives->multipleDevicesContainMedia();
    facts.hasSource = src_discInfo != nullptr;
    facts.srcDiscStatus = src_discInfo != nullptr ? src_discInfo->discStatus : 0;
    // Without a source description the comparisons against it count as failed rather than reading
    // through a null pointer; hasSource tells the rules that this is the cause.
    facts.mediaMatchSource =
        src_discInfo != nullptr && drives->multipleDeviceMediaCheck(src_discInfo->mediaType);
    facts.tickedBlank = drives->multipleDeviceMediaBlankCheck();
    facts.tickedHoldSource =
        src_discInfo != nullptr && drives->multipleDeviceEnoughSpace(src_discInfo->usedBlocks);
    facts.tickedHoldDvd = drives->multipleDevicesHoldDvd();
    facts.sourceCopiesWithDvd = GDT_CopiesWithDvd(src_discInfo.get());
    // The order of the enum's values matters here: NoDrivesSelected to MediaNotFound, 1 to 5,
    // leave the verify switch alone, while Passed and everything from SourceNotSelected, 6, clear
    // and hide it. A new check must get its number with this comparison in mind.
    const MultipleCopyCheck check = multipleCopyCheck(facts);
    // Past the media check a multiple copy offers no verify.
    if (check == MultipleCopyCheck::Passed || check > MultipleCopyCheck::MediaNotFound) {
        if (auto* verify = outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"))) {
            verify->setChecked(false);
            verify->setEnabled(false);
            verify->hide();
        }
    }
    if (check == MultipleCopyCheck::NotEnoughSpace) {
        // The figures against the smallest ticked disc, and the blank that holds the source.
        QString title, message;
        ErrorManager::spaceShortfallTitleMessage(
            {src_discInfo->usedBlocks, drives->multipleDeviceSmallestFreeBlocks(),
             src_discInfo->mediaType == 0},
            &title, &message);
        showBurnAlert(title, message);
        return false;
    }
    if (check != MultipleCopyCheck::Passed) {
        const AlertKeys keys = alertKeysOf(check);
        showBurnAlert(keys.title, keys.message);
        return false;
    }
    // Done only once every check has passed, so a refused copy leaves the source disc mounted.
    if (sourceIsDrive)
        VYRUtils::unmountDiskWithRefEject(srcDriveRef, false);
    auto* toHD = outlet<QCheckBox>(QStringLiteral("srcToHDFirstButton"));
    // With the copy to the hard disk first, no recorder is started here: the read pass runs alone,
    // and copyToHDPassSucceeded later enters StartTickedJob. The true returned means that work has
    // begun, not that a burn has.
    if (sourceIsDrive && toHD != nullptr && toHD->isChecked()) {
        copyToHDFirstFunction();
        return true;
    }
    StartTickedJob();
    return true;
}

// The common way into the burn, for a direct copy and for one whose read pass has ended. The
// drives are marked before BSstartDiscBurn so that they show busy while the job is built; each way
// that start can fail marks them ready again. The speeds are set up first because BSstartDiscBurn
// asks for each recorder's maximum.
void MultipleCDCopyWinCtlr::StartTickedJob() {
    MarkTickedAndSource(kDriveBurning);
    if (auto* popUp = outlet<QWidget>(QStringLiteral("layoutDstDriveButton")))
        popUp->setEnabled(false);
    if (DeviceListManager* drives = updatedDeviceList())
        drives->multipleDeviceSetupMaxWriteSpeed();
    BSstartDiscBurn(nullptr);
}

void MultipleCDCopyWinCtlr::copyToHDPassSucceeded() {
    // The read pass also marked the highlighted recorder; only the ticked ones stay busy.
    SetDriveStatus(dstDriveRef, kDriveReady);
    // Must follow the reset above: if the highlighted recorder is ticked as well, this marks it
    // busy again, while in the other order it would look ready during its own burn.
    StartTickedJob();
}

// For the failures before the progress sheet opens, so there is no sheet or window size to
// restore. It undoes what StartTickedJob did to the drives and the pop-up; a start that fails
// later ends in MultipleBurnStarted.
void MultipleCDCopyWinCtlr::ResetDrivesAfterFailedStart(const char* cause) {
    // The drives the Burn button marked are ready again, and the user can choose anew.
    std::fprintf(stderr, "Multiple copy did not start: %s\n", cause);
    MarkTickedAndSource(kDriveReady);
    if (auto* popUp = outlet<QWidget>(QStringLiteral("layoutDstDriveButton")))
        popUp->setEnabled(true);
}

// Builds the job, opens the progress sheet and hands the job to the engine without waiting for its
// result, which comes to MultipleBurnStarted. Everything that can refuse the job here comes before
// the window is changed.
void MultipleCDCopyWinCtlr::BSstartDiscBurn(QObject* /*sender*/) {
    DeviceListManager* drives = updatedDeviceList();
    auto* count = outlet<QLabel>(QStringLiteral("dstNumDrivesField"));
    // The number of recorders comes from the label's text: "3" gives 3. A missing label or text
    // that is no number gives 0, raised to 1, so the list and the sheet have at least one entry.
    const int n = std::max(count != nullptr ? count->text().toInt() : 0, 1);
    // Zeroed, so a place that initBPDeviceListDevices does not fill holds reference 0. Both early
    // returns below must free the list.
    auto* list = static_cast<deviceRef*>(std::calloc(static_cast<size_t>(n), sizeof(deviceRef)));
    if (drives != nullptr)
        drives->initBPDeviceListDevices(list, n);
    validateBurningOptions();
    const bool image = srcDriveRef == kImageFileDeviceRef;
    const QString imagePath = image ? SourceImagePathForJob() : QString();
    // Checked before BP_Create, so a refusal leaves no engine handle behind.
    if (image && imagePath.isEmpty()) {
        std::free(list);
        ResetDrivesAfterFailedStart("the disk image has no decoded disk");
        RefuseMissingDecodedDisk();
        return;
    }
    const uint32_t route = image ? kRouteImageFileToRecorders : kRouteDriveToRecorders;
    // The route sits above the low eight bits and the layout within them; a route of 3 with a
    // layout of 4 would give 3 * 256 + 4 = 772. A handle of 0 means that no job was made.
    BPRef = BP_Create(route << 8 | kLayoutDeviceCopy, &runTimeSharedData, static_cast<uint16_t>(n));
    if (BPRef == 0) {
        std::free(list);
        ResetDrivesAfterFailedStart("the burn engine refused the job");
        return;
    }
    BP_SetVerifyType(BPRef,
                     platform::kit::UserDefaults::standard().integerForKey(PYQVerifyDataTypeKey) != 0
                         ? 2
                         : 1);
    // A copy of the references for the speed loop, so the allocated list is not read here again
    // once BP_SetDstDriveList has it.
    std::vector<deviceRef> destinations(list, list + n);
    BP_SetDstDriveList(BPRef, list, static_cast<uint16_t>(n));
    if (image) {
        BP_SetSrcDevice(BPRef, kImageFileDeviceRef);
        BP_SetSrcImageFilePath(BPRef, platform::kit::nativePath(imagePath).constData(),
                               fileImageType, dmgTotalBlocks);
        CarryReadPassCodes();
    } else {
        BP_SetSrcDevice(BPRef, srcDriveRef);
    }
    BP_SetThreadCreatorCallback(BPRef, TC_ThreadCreateCB);
    BP_SetSimulate(BPRef, simulateWrite);
    BP_SetCloseDisc(BPRef, true);
    BP_SetSAO(BPRef, true);
    // Every recorder keeps its own speed, but the one cache is sized for the fastest: speeds of 8,
    // 16 and 12 give 16. Starting from 1 keeps the figure above zero.
    uint32_t fastest = 1;
    for (deviceRef ref : destinations) {
        const uint32_t speed = drives != nullptr ? drives->getMaxSpeedOfDevice(ref) : 1;
        BP_SetWriteSpeed(BPRef, ref, static_cast<uint16_t>(speed & 0xFFFF));
        fastest = std::max(fastest, speed);
    }
    const bool dvd = drives != nullptr && drives->multipleDevicesHoldDvd();
    BP_SetExpectCacheSize(BPRef, multipleCopyCacheKB(fastest, cacheMultiplier, dvd));

    // Taken before the window shrinks; with windowIsSmall it lets MultipleBurnStarted give the old
    // size back after a failed start.
    originalFrameSize = window()->frame();
    windowIsSmall = true;
    setupCustomProgressView(n);
    auto set = [this](const char* name, const QString& text) {
        if (auto* label = outlet<QLabel>(QString::fromLatin1(name)))
            label->setText(text);
    };
    set("customProgressAppCacheSizeField", QStringLiteral("(0MB)"));
    set("customNumberDiscsField", GuiString(GuiKey("Phase Preparing")));
    set("customProgressTimeLapsedField", QStringLiteral("0:00"));
    // Values that no normal reading has, so no figure left from an earlier burn passes for one
    // already shown in this sheet.
    lastCacheMB_ = UINT32_MAX;
    lastWriters_ = -1;
    lastCacheBar_ = -1;
    lastSeconds_ = -1;
    auto* cancelAll = outlet<QPushButton>(QStringLiteral("customProgressCancelAllButton"));
    // Cancel All stays off while the sheet is being opened and comes on before the job starts, so
    // it can be pressed while the start is still under way.
    cancelAll->setEnabled(false);
    auto* sheet = outlet<QDialog>(QStringLiteral("customProgressWindow"));
    platform::kit::Sheet::begin(sheet, window(), [this, sheet](int code) {
        sheetDidEndReturnCodeContextInfo(sheet, code, nullptr);
    });
    cancelAll->setEnabled(true);
    window()->setFrameSize(smallFrameSize.size());
    setWorking(Work::Burn, true);

    burnTotalTime = QDateTime::currentDateTime();
    OpenBurnLog();
    // Cleared before the start, since MultipleBurnStarted reads it: a press of Cancel All in
    // between sets the flag, and clearing it any later would lose that press.
    cancelBurning = false;
    // The timer reads the writers' records, which the start fills in: it waits for the start.
    startEngineJob(*this, [this](int16_t code) { MultipleBurnStarted(code); });
}

// Takes the engine's answer to the start. Code 0 starts the progress timer unless a cancel is
// running; any other code takes back the sheet, the window size, the read pass's image and the
// drives' busy marks.
void MultipleCDCopyWinCtlr::MultipleBurnStarted(int16_t code) {
    if (code == 0) {
        // A Cancel All pressed meanwhile runs its own timer.
        if (!cancelBurning)
            startMultipleBurnTimer();
        return;
    }
    // The job did not start: the sheet goes, and every drive of the job is ready again.
    stopCancelBurnTimer();
    if (auto* progress = outlet<QDialog>(QStringLiteral("customProgressWindow"))) {
        progress->hide();
        platform::kit::Sheet::end(progress, 1);
    }
    // The flag keeps the restore to one time, so a size the user has chosen since is not
    // overwritten.
    if (windowIsSmall) {
        window()->setFrameSize(originalFrameSize.size());
        windowIsSmall = false;
    }
    burnStartFailed(code, MMC_SenseData{});
    GiveUpReadPassImage();
    MarkTickedAndSource(kDriveReady);
}

// Builds one entry per recorder, stacked from the top. With rows 60 high, two entries give a
// container of 180, as three rows is the least, and five give 300; entry 2 starts at y 120.
void MultipleCDCopyWinCtlr::setupCustomProgressView(int entries) {
    RemoveEntries();
    const QRect row = MultipleCDEntry::defaultFrameSize();
    auto* container = Container();
    container->setFixedSize(row.width(), std::max(entries, 3) * row.height());
    for (int i = 0; i < entries; ++i) {
        auto entry = std::make_unique<MultipleCDEntry>();
        entry->customView()->setParent(container);
        entry->setNewOrigin(QPoint(0, i * row.height()));
        entry->customView()->setCurrentColor(static_cast<unsigned>(i));
        // Needed after setParent, since Qt hides a widget when it gets a new parent.
        entry->customView()->show();
        driveProgressListArray.push_back(std::move(entry));
    }
    container->update();
}

platform::kit::NSMultipleCustomView* MultipleCDCopyWinCtlr::Container() {
    return outlet<platform::kit::NSMultipleCustomView>(QStringLiteral("customProgressView"));
}

void MultipleCDCopyWinCtlr::RemoveEntries() {
    // The list owns the entries, so clearing it destroys them; the container is then repainted
    // without them.
    driveProgressListArray.clear();
    if (auto* container = Container())
        container->update();
}

}  // namespace gui
