// The audio window's checks of the Burn button, after the base's drive and disc checks.

#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/AudioWindow/AudioBurnRules.h"
#include "GUI/AudioWindow/AudioWinCtlr.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/BurnRun/CDBurnPress.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"

namespace gui {

// Returns true once startBurnChecks() has been called, false when the press ends here. Playback
// stops before any check, so it stays stopped even if the burn is refused. The state is gathered
// into AudioBurnFacts, and audioBurnVerdict() alone picks the outcome.
bool AudioWinCtlr::BSburnDisc(QObject* sender) {
    ALStopAudioPlaying();
    if (!BaseLayoutWinCtlr::BSburnDisc(sender))
        return false;
    FS_List* list = ALgetAudioListRef();
    AudioBurnFacts facts;
    facts.hasList = list != nullptr;
    facts.tracks = list != nullptr ? SizeOfList(list) : 0;
    // Pending copies hold up the burn only while swapAudioToHD is on; otherwise the tracks are not
    // even scanned.
    facts.copyPending = swapAudioToHD && anyTrackCopyPending(list);
    facts.imageDestination = destinationWriter(*this) == kImageFileDeviceRef;
    facts.hasDisc = discInfo != nullptr;
    // Without a disc these two facts stay unset; the verdict reads them only after it has seen
    // hasDisc.
    if (discInfo != nullptr) {
        facts.mediaType = discInfo->mediaType;
        facts.discStatus = discInfo->discStatus;
    }
    switch (audioBurnVerdict(facts)) {
        case AudioBurnVerdict::NoTracks:
            showBurnAlert(GuiKey("No Audio Tracks Selected"), GuiKey("Select Audio Track"));
            return false;
        case AudioBurnVerdict::CopyPending:
            showBurnAlert(GuiKey("Audio Layout Busy"), GuiKey("Please Wait for Audio"));
            return false;
        case AudioBurnVerdict::ImageFile:
            // An image file needs no disc, so this case returns before the CD speed is prepared
            // below.
            BSToggleSmartSwitch(sender);
            startBurnChecks();
            return true;
        case AudioBurnVerdict::StopSilently:
            return false;
        case AudioBurnVerdict::DvdMedia:
            showBurnAlert(GuiKey("DVD Media Not Supported"), GuiKey("Insert Writable CD"));
            BSeject(nullptr);
            return false;
        case AudioBurnVerdict::MediaClosed:
            showBurnAlert(GuiKey("Media Is Closed"), GuiKey("Insert Writable Media"));
            BSeject(nullptr);
            return false;
        case AudioBurnVerdict::Start:
            break;
    }
    // Only the Start verdict gets here, as the other cases have returned.
    prepareCDSpeedAndButtons(*this);
    startBurnChecks();
    return true;
}

}  // namespace gui
