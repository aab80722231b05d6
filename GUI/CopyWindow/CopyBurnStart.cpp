// The burn job of a copy: its route, its source and destination and the engine's settings.

#include <QFile>

#include <cstdio>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Burn/ThreadCreation.h"
#include "Engine/BurnThreads/BurnStart.h"
#include "GUI/CopyWindow/CDCopyWinCtlr.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DiskImage/PYQ_DMGFileHandler.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/BurnRun/CDBurnPress.h"
#include "GUI/ProjectWindow/BurnRun/EngineStart.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"

namespace gui {
namespace {

constexpr uint32_t kDvdCacheFactor = 8;

}  // namespace

// Returns true when a speed test is under way and the burn has to wait for it. On false the caller
// still looks at readyToBurn, which the early return for a null sender, another route or a
// switched-off preference leaves as it was.
bool CDCopyWinCtlr::SpeedTestStarted(QObject* sender) {
    const bool driveToRecorder = srcDriveRef != kImageFileDeviceRef &&
                                 isRecorderDestination(dstDriveRef) && srcDriveRef != 0;
    if (sender == nullptr || !driveToRecorder ||
        !platform::kit::UserDefaults::standard().boolForKey(PYQTestSrcSpeedKey))
        return false;
    if (speedArray.empty() || static_cast<int>(burningSpeed) == speedArray.front()) {
        readyToBurn = true;
        return false;
    }
    // Holds the burn back while a test runs. Each way out below that returns false must set it
    // again, or BSstartDiscBurn would stop without starting a job.
    readyToBurn = false;
    // Without a description of the source there is nothing to test: the copy goes on.
    if (src_discInfo == nullptr) {
        readyToBurn = true;
        return false;
    }
    const uint32_t unit = useSAO ? src_discInfo->maxSessionBlocks : src_discInfo->maxTrackBlocks;
    validateBurningOptions();
    // A unit that fits whole in the cache needs no test, so the copy goes on at the chosen speed.
    if (sourceFitsInCache(cacheMultiplier, burningSpeed, unit)) {
        readyToBurn = true;
        return false;
    }
    // Without a test to run, the copy goes on at the chosen speed.
    if (!beginSourceSpeedTest()) {
        readyToBurn = true;
        return false;
    }
    return true;
}

// Gives the path the engine reads an image source from. An empty result means the disk image could
// not be made readable, and BSstartDiscBurn then refuses the copy.
QString CDCopyWinCtlr::SourceImagePathForJob() {
    if (fileImageType != kSourceCheckedDiskImage)
        return cdImageReaderPath;
    // The mount is tried just for an image that is not a plain ISO file, and the handler is tested
    // before either call.
    if (dmgFileHandler == nullptr ||
        (!dmgFileHandler->isDVDCD_ISOFile() && !dmgFileHandler->mountDMG(false)))
        return {};
    return dmgFileHandler->rawDiskPath();
}

// The extra blocks the engine may write past the disc's free space: 0 without the user's yes. The
// facts are read again, so overburning switched off since the question gives 0 too.
uint32_t CDCopyWinCtlr::AgreedOverburnBlocks() const {
    if (!continueOverburn.load() || !isRecorderDestination(dstDriveRef))
        return 0;
    const CopyBurnFacts facts = BurnFacts();
    return facts.overburnAllowed ? facts.overburnMargin : 0;
}

void CDCopyWinCtlr::RefuseMissingDecodedDisk() {
    showBurnAlert(GuiKey("Decoded Disk Missing Title"), GuiKey("Decoded Disk Missing"));
}

// Builds the engine's job from the window's settings and starts it. The checks that can stop the
// copy come before BP_Create, so they leave no job behind.
void CDCopyWinCtlr::BSstartDiscBurn(QObject* sender) {
    const bool recorder = isRecorderDestination(dstDriveRef);
    // The tag of the pressed button picks the closing: 1 closes the disc, other tags do not. A
    // null sender keeps the earlier choice.
    if (sender != nullptr && recorder)
        closeDiscMethod = platform::kit::tag(sender) == 1 ? 1 : 2;
    // The order matters: SpeedTestStarted sets readyToBurn, which is tested next, and a running
    // test must end the call first.
    if (SpeedTestStarted(sender) || !readyToBurn || !validateBurningOptions())
        return;
    const DeviceListManager* drives = updatedDeviceList();
    // A drive source is looked up again by its entry in the current list; the image file's ref is
    // kept as it is.
    const deviceRef source = srcDriveRef == kImageFileDeviceRef || drives == nullptr
                                 ? srcDriveRef
                                 : drives->getDeviceRefByIndex(SourceEntryIndex());
    const QString imagePath = source == kImageFileDeviceRef ? SourceImagePathForJob() : QString();
    if (source == kImageFileDeviceRef && imagePath.isEmpty()) {
        BSCancelSheet(nullptr);
        RefuseMissingDecodedDisk();
        return;
    }
    const uint32_t route = !recorder                       ? kRouteDriveToImageFile
                           : source == kImageFileDeviceRef ? kRouteImageFileToRecorders
                                                           : kRouteDriveToRecorders;
    // The route sits above the low byte, which holds the layout: a route of 2 with a layout of 5
    // would give 0x205.
    BPRef = BP_Create(route << 8 | kLayoutDeviceCopy, &runTimeSharedData, 1);
    if (BPRef == 0) {
        std::fputs("BP_Create error....\n", stderr);
        BSCancelSheet(nullptr);
        return;
    }
    BP_SetDstDevice(BPRef, recorder ? dstDriveRef : kImageFileDeviceRef);
    if (source != kImageFileDeviceRef) {
        BP_SetSrcDevice(BPRef, source);
    } else {
        BP_SetSrcDevice(BPRef, kImageFileDeviceRef);
        BP_SetSrcImageFilePath(BPRef, platform::kit::nativePath(imagePath).constData(),
                               fileImageType, dmgTotalBlocks);
        CarryReadPassCodes();
    }
    BP_SetThreadCreatorCallback(BPRef, TC_ThreadCreateCB);
    BP_SetSimulate(BPRef, simulateWrite);
    if (!recorder) {
        BP_SetDstImageFilePath(BPRef, platform::kit::nativePath(cdImageWriterPath).constData(),
                               kDestinationOwnImage);
        // Replaces the setting made above: an image file is written for real even when the user
        // chose to simulate.
        BP_SetSimulate(BPRef, false);
    } else if (closeDiscMethod == 1) {
        BP_SetCloseDisc(BPRef, true);
    }
    BP_SetSAO(BPRef, useSAO);
    BP_SetWriteSpeed(BPRef, recorder ? dstDriveRef : kImageFileDeviceRef,
                     static_cast<uint16_t>(burningSpeed & 0xFFFF));
    const bool dvd = recorder && discInfo != nullptr && discInfo->mediaType == kGdtMediaDvd;
    // A multiplier of 512 at speed 16 gives 8192; a DVD in the recorder raises that to 65536.
    BP_SetExpectCacheSize(BPRef, cacheMultiplier * burningSpeed * (dvd ? kDvdCacheFactor : 1));
    applyUnderrunProtection(*this, recorder ? dstDriveRef : kImageFileDeviceRef);
    // The overburn the user agreed to for a source just too big: the engine's room check
    // counts it, or the copy it asked about is refused after all.
    if (recorder)
        BP_SetOverburnBlocks(BPRef, AgreedOverburnBlocks());
    BaseLayoutWinCtlr::BSstartDiscBurn(sender);
    if (recorder && GDT_OverwritesInPlace(discInfo.get()))
        BP_SetDVDPlusRWUsedBlocks(BPRef, discInfo->usedBlocks);
    // Comes last, since the job must hold all its settings before the engine runs it.
    startEngineBurn(*this, [this] { GiveUpReadPassImage(); });
}

}  // namespace gui
