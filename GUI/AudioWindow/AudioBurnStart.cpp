// The start of an audio burn: a new handle with the track list and the window's settings,
// then the engine.

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Burn/ThreadCreation.h"
#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/AudioWindow/AudioBurnRules.h"
#include "GUI/AudioWindow/AudioWinCtlr.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/BurnRun/BurnHandleFreeing.h"
#include "GUI/ProjectWindow/BurnRun/CDBurnPress.h"

namespace gui {

void AudioWinCtlr::BSstartDiscBurn(QObject* sender) {
    if (applyBurnSettings(sender))
        burnOnHandle(*this);
}

bool AudioWinCtlr::applyBurnSettings(QObject* sender) {
    takeCloseDiscMethod(*this, sender);
    if (!validateBurningOptions())
        return false;
    const deviceRef writer = destinationWriter(*this);
    const bool imageFile = writer == kImageFileDeviceRef;
    // A handle an earlier pass left behind goes before the new one.
    if (BPRef != 0 && burnTimer == nullptr) {
        freeBurnHandleOffMainThread(BPRef);
        BPRef = 0;
    }
    const BurnType type = (imageFile ? 0x100u : 0x200u) | static_cast<uint32_t>(kLayoutAudio);
    if (!createBurnHandle(*this, type))
        return false;
    BP_SetAudioList(BPRef, ALgetAudioListRef());
    setCDDestination(*this, writer);
    BP_SetWriteSpeed(BPRef, writer, static_cast<uint16_t>(burningSpeed & 0xFFFF));
    BP_SetExpectCacheSize(BPRef, cacheMultiplier * burningSpeed);
    BP_SetThreadCreatorCallback(BPRef, TC_ThreadCreateCB);
    BP_SetSAO(BPRef, useSAO);
    applyAudioWriterSettings(BPRef, writer, destinationIndex(*this), useCDText, bufferUnderRunOn,
                             audioList_ != nullptr ? audioList_->getDiscCDText() : nullptr);
    return true;
}

}  // namespace gui
