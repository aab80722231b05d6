// The Video CD windows' checks of the Burn button, after the base's drive and disc checks.

#include <QCheckBox>
#include <QPushButton>

#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/BurnRun/CDBurnPress.h"
#include "GUI/Strings/GuiStrings.h"
#include "GUI/VideoLayout/VCDLayoutCtlr.h"
#include "GUI/VideoWindow/VCDWinCtlr.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"

namespace gui {

// Gathers the figures for videoBurnVerdict afresh at each press. A missing list and an empty one
// both give 0 tracks and differ only in hasList. Without disc information mediaType and discStatus
// stay 0, the same values as a blank CD, so hasDisc has to be tested before them.
VideoBurnFacts MovieDiscWinCtlr::BurnFacts() {
    VideoBurnFacts facts;
    FS_List* list = VLgetVideoListRef();
    facts.hasList = list != nullptr;
    facts.tracks = list != nullptr ? SizeOfList(list) : 0;
    facts.imageDestination = SelectedDestination() == kImageFileDeviceRef;
    facts.hasDisc = discInfo != nullptr;
    if (discInfo != nullptr) {
        facts.mediaType = discInfo->mediaType;
        facts.discStatus = discInfo->discStatus;
    }
    return facts;
}

// Returns true only when the link check was started. The preview is shut even if the base's checks
// or the verdict then refuse the burn.
bool MovieDiscWinCtlr::BSburnDisc(QObject* sender) {
    StopPreview();
    if (!BaseLayoutWinCtlr::BSburnDisc(sender))
        return false;
    const VideoBurnVerdict verdict = videoBurnVerdict(BurnFacts());
    switch (verdict) {
        case VideoBurnVerdict::NoVideoTracks:
            showBurnAlert(GuiKey("No Video Tracks Selected"), GuiKey("Select Video Track"));
            // Returns at once and leaves the disc in the drive; the refusals that may eject it
            // break out of the switch instead.
            return false;
        case VideoBurnVerdict::StartImage:
            BSToggleSmartSwitch(sender);
            startBurnChecks();
            return true;
        case VideoBurnVerdict::StopSilently:
            return false;
        case VideoBurnVerdict::DvdNotSupported:
            showBurnAlert(GuiKey("DVD Media Not Supported"), GuiKey("Insert Writable CD"));
            break;
        case VideoBurnVerdict::MediaClosed:
            showBurnAlert(GuiKey("Media Is Closed"), GuiKey("Insert Writable Media"));
            break;
        case VideoBurnVerdict::MediaNotBlank:
            showBurnAlert(GuiKey("Media Not Blank"), GuiKey("Insert Blank Media"));
            break;
        case VideoBurnVerdict::StartRecorder:
            PrepareRecorder();
            startBurnChecks();
            return true;
    }
    // The alert has been asked for before the eject, and the press still counts as refused.
    if (ejectsDisc(verdict))
        BSeject(nullptr);
    return false;
}


// Reads the pop-up as it stands now, so the answer can differ from dstDriveRef. No selection gives
// index -1, which is raised to 0, the first writer.
deviceRef MovieDiscWinCtlr::SelectedDestination() {
    const DeviceListManager* drives = updatedDeviceList();
    auto* popUp = outlet<platform::kit::PopUpButton>(QStringLiteral("layoutDstDriveButton"));
    if (drives == nullptr || popUp == nullptr)
        return dstDriveRef;
    return drives->getWriterRefByIndex(std::max(popUp->indexOfSelectedItem(), 0));
}

// Runs for a recorder start only. Return is tied to the disc button and "s" to the session button;
// a button the window lacks is skipped.
void MovieDiscWinCtlr::PrepareRecorder() {
    fitSpeedToDisc(*this);
    if (auto* disc = outlet<QPushButton>(QStringLiteral("BSburnDiscButton")))
        platform::kit::setKeyEquivalent(disc, QStringLiteral("\r"));
    if (auto* session = outlet<QPushButton>(QStringLiteral("BSburnSessionButton")))
        platform::kit::setKeyEquivalent(session, QStringLiteral("s"));
}

}  // namespace gui
