// The start of a data burn: the handle the size pass kept gets the remaining settings and
// the engine starts on it.

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Burn/ThreadCreation.h"
#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/DataWindow/DataWinCtlr.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/ProjectWindow/BurnRun/BurnHandleFreeing.h"
#include "GUI/ProjectWindow/BurnRun/CDBurnPress.h"
#include "GUI/ProjectWindow/BurnRun/EngineStart.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"

namespace gui {
namespace {

constexpr uint32_t kDvdCacheFactor = 8;

}  // namespace

bool DataWinCtlr::DiscIsDvd() const {
    return discInfo != nullptr && discInfo->mediaType == 1;
}

bool DataWinCtlr::DiscOverwritesInPlace() const {
    return isRecorderDestination(dstDriveRef) && GDT_OverwritesInPlace(discInfo.get());
}

void DataWinCtlr::BSstartDiscBurn(QObject* sender) {
    if (!applyBurnSettings(sender))
        return;
    if (auto* sizes = outlet<QWidget>(QStringLiteral("discSpanList")))
        sizes->hide();
    BaseLayoutWinCtlr::BSstartDiscBurn(window());
    if (DiscOverwritesInPlace())
        BP_SetDVDPlusRWUsedBlocks(BPRef, discInfo->usedBlocks);
    startEngineBurn(*this, [this] {
        if (auto* sizes = outlet<QWidget>(QStringLiteral("discSpanList")))
            sizes->show();
    });
}

bool DataWinCtlr::applyBurnSettings(QObject* sender) {
    const bool recorder = isRecorderDestination(dstDriveRef);
    // The image writers' start comes from the timer with the window as sender: it keeps the
    // method chosen before.
    if (sender != nullptr && recorder)
        closeDiscMethod = platform::kit::tag(sender) == 1 ? 1 : 2;
    if (!validateBurningOptions())
        return false;
    // The size pass's handle holds a plan whose write addresses were fixed before the options
    // sheet; planned again on the same handle a DVD-R is written at a stale address. The start
    // plans once, on a fresh handle, with the settings it burns with.
    if (BPRef != 0 && burnTimer == nullptr && !verifyRunning()) {
        freeBurnHandleOffMainThread(BPRef);
        BPRef = 0;
    }
    if (BPRef == 0) {
        const BurnType type = (recorder ? 0x200u : 0x100u) | static_cast<uint32_t>(kLayoutData);
        if (!createBurnHandle(*this, type))
            return false;
    }
    const platform::kit::UserDefaults& defaults = platform::kit::UserDefaults::standard();
    BP_SetVerifyType(BPRef, defaults.integerForKey(PYQVerifyDataTypeKey) != 0 ? 2 : 1);
    BP_SetDstDevice(BPRef, recorder ? dstDriveRef : kImageFileDeviceRef);
    BP_SetDataTree(BPRef, burnTree());
    BP_SetSimulate(BPRef, simulateWrite);
    if (dstDriveRef == kImageFileDeviceRef) {
        BP_SetDstImageFilePath(BPRef, platform::kit::nativePath(cdImageWriterPath).constData(), 1);
        BP_SetSimulate(BPRef, false);
    } else if (dstDriveRef == kIsoWriterDeviceRef) {
        BP_SetDstImageFilePath(BPRef, platform::kit::nativePath(ISOImageWriterPath).constData(), 2);
        BP_SetSimulate(BPRef, false);
    } else if (closeDiscMethod == 1) {
        BP_SetCloseDisc(BPRef, true);
    }
    BP_SetWriteSpeed(BPRef, recorder ? dstDriveRef : kImageFileDeviceRef,
                     static_cast<uint16_t>(burningSpeed & 0xFFFF));
    BP_SetDataDiscFormat(BPRef, static_cast<DataDiscFormat>(formatType & 0xFFFF));
    BP_SetExpectCacheSize(BPRef,
                          burningSpeed * cacheMultiplier * (DiscIsDvd() ? kDvdCacheFactor : 1));
    BP_SetThreadCreatorCallback(BPRef, TC_ThreadCreateCB);
    BP_SetISO9660_XA(BPRef, DiscIsDvd() ? false : useCDXAFormat);
    BP_SetISO9660_AppendAppleExt(BPRef, useAppleExt);
    BP_SetISO9660_VolumeNames(BPRef, ISO9660_volumeSetNameStr.toUtf8().constData(),
                              ISO9660_systemNameStr.toUtf8().constData(),
                              ISO9660_publisherNameStr.toUtf8().constData(),
                              ISO9660_preparerNameStr.toUtf8().constData());
    BP_SetSAO(BPRef, useSAO);
    BP_SetOverburnBlocks(BPRef, agreedOverburnBlocks());
    applyUnderrunProtection(*this, recorder ? dstDriveRef : kImageFileDeviceRef);
    return true;
}

}  // namespace gui
