// The Burn press of a mixed-mode or CD-Extra window, after the base's drive and disc checks,
// and the start of its burn on a new handle.

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Burn/ThreadCreation.h"
#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/AudioWindow/AudioBurnRules.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/MixedWindow/DataAudioBurnRules.h"
#include "GUI/MixedWindow/DataAudioWinCtlr.h"
#include "GUI/ProjectWindow/BurnRun/BurnHandleFreeing.h"
#include "GUI/ProjectWindow/BurnRun/CDBurnPress.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"

namespace gui {

// Gathers the window's state into plain facts and lets dataAudioBurnVerdict choose the outcome.
// True means the burn checks were started, not that a burn has begun; each refusal returns false,
// some after an alert and an eject.
bool DataAudioWinCtlr::BSburnDisc(QObject* sender) {
    ALStopAudioPlaying();
    if (!BaseLayoutWinCtlr::BSburnDisc(sender))
        return false;
    FS_List* list = ALgetAudioListRef();
    FS_Tree* tree = DLgetDataTreeRef();
    DataAudioBurnFacts facts;
    facts.hasList = list != nullptr;
    facts.tracks = list != nullptr ? SizeOfList(list) : 0;
    facts.hasTree = tree != nullptr;
    facts.items = tree != nullptr ? NumNodes(tree) : 0;
    // A pending copy only blocks the burn while copying tracks to the hard disk is switched on.
    facts.copyPending = swapAudioToHD && anyTrackCopyPending(list);
    facts.imageDestination = destinationWriter(*this) == kImageFileDeviceRef;
    facts.hasDisc = discInfo != nullptr;
    if (discInfo != nullptr) {
        facts.mediaType = discInfo->mediaType;
        facts.discStatus = discInfo->discStatus;
    }
    using V = DataAudioBurnVerdict;
    switch (dataAudioBurnVerdict(facts)) {
        case V::NoTracks:
            showBurnAlert(GuiKey("No Audio Tracks Selected"), GuiKey("Select Audio Data"));
            return false;
        case V::NoData:
            showBurnAlert(GuiKey("No Data Selected"), GuiKey("Select Data"));
            return false;
        case V::CopyPending:
            showBurnAlert(GuiKey("Audio Layout Busy"), GuiKey("Please Wait for Audio"));
            return false;
        case V::ImageFile:
            // An image needs no disc, so this path skips prepareCDSpeedAndButtons and goes
            // straight to the checks.
            BSToggleSmartSwitch(sender);
            startBurnChecks();
            return true;
        case V::StopSilently:
            return false;
        case V::DvdMedia:
            showBurnAlert(GuiKey("DVD Media Not Supported"), GuiKey("Insert Writable CD"));
            BSeject(nullptr);
            return false;
        case V::MediaClosed:
            showBurnAlert(GuiKey("Media Is Closed"), GuiKey("Insert Writable Media"));
            BSeject(nullptr);
            return false;
        case V::NotBlank:
            showBurnAlert(GuiKey("Media Not Blank"), GuiKey("Insert Blank Media"));
            BSeject(nullptr);
            return false;
        case V::Start:
            break;
    }
    prepareCDSpeedAndButtons(*this);
    startBurnChecks();
    return true;
}

// The burn starts only if applyBurnSettings built and filled a handle.
void DataAudioWinCtlr::BSstartDiscBurn(QObject* sender) {
    if (applyBurnSettings(sender))
        burnOnHandle(*this);
}

// Returns false before a new handle exists if the options are invalid or the handle cannot be
// created. The calls after createBurnHandle all work on the new BPRef, so they must stay behind
// it.
bool DataAudioWinCtlr::applyBurnSettings(QObject* sender) {
    takeCloseDiscMethod(*this, sender);
    if (!validateBurningOptions())
        return false;
    const deviceRef writer = destinationWriter(*this);
    const bool imageFile = writer == kImageFileDeviceRef;
    // A handle an earlier pass left behind goes before the new one.
    if (BPRef != 0 && burnTimer == nullptr) {
        freeBurnHandleOffMainThread(BPRef);
        // Cleared at once, since the old handle is freed on another thread and must not be used
        // from here on.
        BPRef = 0;
    }
    // The destination bit is combined with the window's layout type: a layout value of 5 would
    // give 0x105 for an image file and 0x205 for a drive.
    const BurnType type = (imageFile ? 0x100u : 0x200u) | static_cast<uint32_t>(kind().layoutType);
    if (!createBurnHandle(*this, type))
        return false;
    const platform::kit::UserDefaults& defaults = platform::kit::UserDefaults::standard();
    // Any nonzero preference selects 2, and zero selects 1.
    BP_SetVerifyType(BPRef, defaults.integerForKey(PYQVerifyDataTypeKey) != 0 ? 2 : 1);
    BP_SetDataTree(BPRef, DLgetDataTreeRef());
    BP_SetAudioList(BPRef, ALgetAudioListRef());
    setCDDestination(*this, writer);
    // Only the low 16 bits of the speed are passed on: 70,000 would arrive as 4,464.
    BP_SetWriteSpeed(BPRef, writer, static_cast<uint16_t>(burningSpeed & 0xFFFF));
    BP_SetDataDiscFormat(BPRef, static_cast<DataDiscFormat>(formatType & 0xFFFF));
    // Runs exactly once, before or after the XA setting depending on the window kind. Mixed mode
    // sets XA first, CD-Extra sets the cache size first.
    const auto cache = [&] { BP_SetExpectCacheSize(BPRef, cacheMultiplier * burningSpeed); };
    if (!kind().cdxaBeforeCache)
        cache();
    BP_SetISO9660_XA(BPRef, useCDXAFormat);
    if (kind().cdxaBeforeCache)
        cache();
    // As the size pass did: the Apple extensions follow the window's switch.
    BP_SetISO9660_AppendAppleExt(BPRef, useAppleExt);
    BP_SetThreadCreatorCallback(BPRef, TC_ThreadCreateCB);
    BP_SetSAO(BPRef, useSAO);
    // Without an audio list controller a null CD-Text pointer is passed, whatever useCDText says.
    applyAudioWriterSettings(BPRef, writer, destinationIndex(*this), useCDText, bufferUnderRunOn,
                             audioList_ != nullptr ? audioList_->getDiscCDText() : nullptr);
    return true;
}

}  // namespace gui
