// The start of a Video CD or Super Video CD burn: a new handle with the window's settings,
// the common start, then the engine.

#include <QCheckBox>

#include <cstdio>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Burn/ThreadCreation.h"
#include "Engine/BurnThreads/BurnStart.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/VideoWindow/VCDWinCtlr.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"

namespace gui {

void MovieDiscWinCtlr::BSstartDiscBurn(QObject* sender) {
    if (!applyBurnSettings(sender))
        return;
    BaseLayoutWinCtlr::BSstartDiscBurn(window());
    const int16_t code = BP_Burn(BPRef);
    if (code != 0)
        burnStartFailed(code, MMC_SenseData{});
}

bool MovieDiscWinCtlr::applyBurnSettings(QObject* sender) {
    // The image writer's start comes from the timer with the window as sender: it keeps the
    // method chosen before.
    if (sender != nullptr && dstDriveRef != kImageFileDeviceRef)
        closeDiscMethod = platform::kit::tag(sender) == 1 ? 1 : 2;
    if (!validateBurningOptions())
        return false;
    const deviceRef destination = SelectedDestination();
    const bool image = destination == kImageFileDeviceRef;
    BPRef = BP_Create(movieDiscBurnType(kind_.layoutType, !image), &runTimeSharedData, 1);
    if (BPRef == 0) {
        std::fputs("BP_Create error....\n", stderr);
        abandonBurn();
        return false;
    }
    FS_List* list = VLgetVideoListRef();
    const auto* title = outlet<platform::kit::TextField>(QStringLiteral("videoTitleField"));
    SetListTitle(list, title != nullptr ? title->stringValue().toUtf8().constData() : "");
    BP_SetVideoList(BPRef, list);
    BP_SetDstDevice(BPRef, destination);
    BP_SetSimulate(BPRef, simulateWrite);
    if (image) {
        BP_SetDstImageFilePath(BPRef, cdImageWriterPath.toUtf8().constData(), 1);
        BP_SetSimulate(BPRef, false);
    } else if (closeDiscMethod == 1) {
        BP_SetCloseDisc(BPRef, true);
    }
    BP_SetWriteSpeed(BPRef, destination, static_cast<uint16_t>(burningSpeed & 0xFFFF));
    BP_SetExpectCacheSize(BPRef, cacheMultiplier * burningSpeed);
    BP_SetThreadCreatorCallback(BPRef, TC_ThreadCreateCB);
    BP_SetSAO(BPRef, useSAO);
    BP_SetBurnProof(BPRef, bufferUnderRunOn);
    const auto* menus = outlet<QCheckBox>(QStringLiteral("vcdMenuEnableSwitch"));
    BP_SetCreateMenu4VCD(BPRef, menus != nullptr && menus->checkState() != Qt::Unchecked);
    if (const DeviceListManager* drives = updatedDeviceList();
        drives != nullptr && !drives->driveSupportBurnProof(DestinationIndex()))
        BP_SetBurnProofType(BPRef, 0);
    return true;
}

}  // namespace gui
