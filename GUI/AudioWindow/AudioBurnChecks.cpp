// The audio window's checks of the Burn button, after the base's drive and disc checks.

#include <QCheckBox>
#include <QPushButton>

#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/AudioWindow/AudioBurnRules.h"
#include "GUI/AudioWindow/AudioWinCtlr.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"

namespace gui {

deviceRef AudioWinCtlr::DestinationWriter() {
    const DeviceListManager* drives = updatedDeviceList();
    auto* popUp = outlet<platform::kit::PopUpButton>(QStringLiteral("layoutDstDriveButton"));
    if (drives == nullptr || popUp == nullptr || popUp->indexOfSelectedItem() < 0)
        return dstDriveRef;
    return drives->getWriterRefByIndex(popUp->indexOfSelectedItem());
}

int AudioWinCtlr::DestinationIndex() const {
    const DeviceListManager* drives = updatedDeviceList();
    return drives != nullptr ? drives->getIndexOfDeviceByRef(dstDriveRef) : 0;
}

bool AudioWinCtlr::BSburnDisc(QObject* sender) {
    ALStopAudioPlaying();
    if (!BaseLayoutWinCtlr::BSburnDisc(sender))
        return false;
    FS_List* list = ALgetAudioListRef();
    AudioBurnFacts facts;
    facts.hasList = list != nullptr;
    facts.tracks = list != nullptr ? SizeOfList(list) : 0;
    facts.copyPending = swapAudioToHD && anyTrackCopyPending(list);
    facts.imageDestination = DestinationWriter() == kImageFileDeviceRef;
    facts.hasDisc = discInfo != nullptr;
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
    PrepareSpeedAndButtons();
    startBurnChecks();
    return true;
}

void AudioWinCtlr::PrepareSpeedAndButtons() {
    const DeviceListManager* drives = updatedDeviceList();
    const int index = DestinationIndex();
    if (drives != nullptr && discInfo != nullptr)
        deviceSpeed = discInfo->bRewritable != 0 ? drives->driveCDRWSpeed(index)
                                                 : drives->driveCDRSpeed(index);
    setupSpeedSlider(index);
    if (auto* recommended = outlet<QCheckBox>(QStringLiteral("BSrecommendedSwitch")))
        recommended->setChecked(true);
    auto* disc = outlet<QPushButton>(QStringLiteral("BSburnDiscButton"));
    auto* session = outlet<QPushButton>(QStringLiteral("BSburnSessionButton"));
    if (disc == nullptr || session == nullptr)
        return;
    session->setDefault(false);
    session->setShortcut(QKeySequence());
    platform::kit::setKeyEquivalent(disc, QStringLiteral("\r"));
    platform::kit::setKeyEquivalent(session, QStringLiteral("s"));
}


}  // namespace gui
