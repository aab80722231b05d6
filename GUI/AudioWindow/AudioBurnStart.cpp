// The start of an audio burn: a new handle with the track list and the window's settings,
// then the engine.

#include <cstdio>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Burn/ThreadCreation.h"
#include "Engine/BurnThreads/BurnStart.h"
#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/AudioWindow/AudioBurnRules.h"
#include "GUI/AudioWindow/AudioWinCtlr.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"

namespace gui {

void AudioWinCtlr::BSstartDiscBurn(QObject* sender) {
    if (!applyBurnSettings(sender))
        return;
    BaseLayoutWinCtlr::BSstartDiscBurn(window());
    const int16_t code = BP_Burn(BPRef);
    if (code != 0)
        burnStartFailed(code, MMC_SenseData{});
}

bool AudioWinCtlr::applyBurnSettings(QObject* sender) {
    // The image writer's start comes from the timer with the window as sender: it keeps the
    // method chosen before.
    if (sender != nullptr && sender != window() && isRecorderDestination(dstDriveRef))
        closeDiscMethod = platform::kit::tag(sender) == 1 ? 1 : 2;
    if (!validateBurningOptions())
        return false;
    const deviceRef writer = DestinationWriter();
    const bool imageFile = writer == kImageFileDeviceRef;
    // A handle an earlier pass left behind goes before the new one.
    if (BPRef != 0 && burnTimer == nullptr) {
        BP_Delete(BPRef);
        BPRef = 0;
    }
    const BurnType type = (imageFile ? 0x100u : 0x200u) | static_cast<uint32_t>(kLayoutAudio);
    BPRef = BP_Create(type, &runTimeSharedData, 1);
    if (BPRef == 0) {
        std::fputs("BP_Create error....\n", stderr);
        abandonBurn();
        return false;
    }
    BP_SetAudioList(BPRef, ALgetAudioListRef());
    BP_SetDstDevice(BPRef, writer);
    BP_SetSimulate(BPRef, simulateWrite);
    if (imageFile) {
        BP_SetDstImageFilePath(BPRef, cdImageWriterPath.toUtf8().constData(), 1);
        BP_SetSimulate(BPRef, false);
    } else if (closeDiscMethod == 1) {
        BP_SetCloseDisc(BPRef, true);
    }
    BP_SetWriteSpeed(BPRef, writer, static_cast<uint16_t>(burningSpeed & 0xFFFF));
    BP_SetExpectCacheSize(BPRef, cacheMultiplier * burningSpeed);
    BP_SetThreadCreatorCallback(BPRef, TC_ThreadCreateCB);
    BP_SetSAO(BPRef, useSAO);
    const DeviceListManager* drives = updatedDeviceList();
    AudioWriterFacts facts;
    facts.writer = writer;
    if (drives != nullptr) {
        facts.writesCDText = drives->driveSupportCDText(drives->getIndexOfDeviceByRef(writer));
        facts.hasBurnProof = drives->driveSupportBurnProof(DestinationIndex());
    }
    applyAudioCDText(BPRef, useCDText, facts,
                     audioList_ != nullptr ? audioList_->getDiscCDText() : nullptr);
    applyBurnProof(BPRef, bufferUnderRunOn, facts);
    return true;
}

}  // namespace gui
