/*
 * Carries a Burn press from the options sheet to the engine: it finds the chosen writer, fits
 * speed and buttons to the disc, notes how to close it, makes a burn handle, sets that up and
 * starts it. The steps talk through the window's fields, mainly deviceSpeed, closeDiscMethod and
 * BPRef. createBurnHandle has to succeed before setCDDestination, the window form of
 * applyUnderrunProtection and burnOnHandle, which work on BPRef.
 */
#include "GUI/ProjectWindow/BurnRun/CDBurnPress.h"

#include <QCheckBox>
#include <QPushButton>

#include <cstdio>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/BurnRun/EngineStart.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"

namespace gui {

deviceRef destinationWriter(BaseLayoutWinCtlr& window) {
    const DeviceListManager* drives = updatedDeviceList();
    auto* popUp = window.outlet<platform::kit::PopUpButton>(QStringLiteral("layoutDstDriveButton"));
    // An index below 0 means nothing is selected; the window's current destination then stands.
    if (drives == nullptr || popUp == nullptr || popUp->indexOfSelectedItem() < 0)
        return window.dstDriveRef;
    return drives->getWriterRefByIndex(popUp->indexOfSelectedItem());
}

int destinationIndex(const BaseLayoutWinCtlr& window) {
    const DeviceListManager* drives = updatedDeviceList();
    return drives != nullptr ? drives->getIndexOfDeviceByRef(window.dstDriveRef) : 0;
}

void fitSpeedToDisc(BaseLayoutWinCtlr& window) {
    const int index = destinationIndex(window);
    // Without disc information deviceSpeed keeps its former value, and the slider is still set up.
    if (window.discInfo != nullptr)
        window.deviceSpeed = window.speedMaskForDisc(*window.discInfo, index);
    window.setupSpeedSlider(index);
    if (auto* recommended = window.outlet<QCheckBox>(QStringLiteral("BSrecommendedSwitch")))
        recommended->setChecked(true);
}

void prepareCDSpeedAndButtons(BaseLayoutWinCtlr& window) {
    const DeviceListManager* drives = updatedDeviceList();
    const int index = destinationIndex(window);
    if (drives != nullptr && window.discInfo != nullptr)
        window.deviceSpeed = window.discInfo->bRewritable != 0 ? drives->driveCDRWSpeed(index)
                                                               : drives->driveCDRSpeed(index);
    window.setupSpeedSlider(index);
    if (auto* recommended = window.outlet<QCheckBox>(QStringLiteral("BSrecommendedSwitch")))
        recommended->setChecked(true);
    auto* disc = window.outlet<QPushButton>(QStringLiteral("BSburnDiscButton"));
    auto* session = window.outlet<QPushButton>(QStringLiteral("BSburnSessionButton"));
    if (disc == nullptr || session == nullptr)
        return;
    // The session button gives up the default role and its shortcut first, so that Return can
    // belong to the disc button alone. "\r" is the Return key.
    session->setDefault(false);
    session->setShortcut(QKeySequence());
    platform::kit::setKeyEquivalent(disc, QStringLiteral("\r"));
    platform::kit::setKeyEquivalent(session, QStringLiteral("s"));
}

void showCDTextSwitch(BaseLayoutWinCtlr& window) {
    if (auto* cdText = window.outlet<QCheckBox>(QStringLiteral("BScdTextSwitch"))) {
        cdText->setEnabled(true);
        cdText->setVisible(true);
    }
}

void takeSmartSAO(BaseLayoutWinCtlr& window) {
    auto* smart = window.outlet<QCheckBox>(QStringLiteral("BSsmartSwitch"));
    // An unticked switch changes nothing: SAO is turned on here but never off.
    if (smart != nullptr && smart->isChecked())
        window.turnSAOOn();
}

void takeCloseDiscMethod(BaseLayoutWinCtlr& window, QObject* sender) {
    // With no sender, the window as sender, or a destination that is no recorder, the earlier
    // method stays. Otherwise tag 1 gives method 1, and tag 0 or 5 gives 2.
    if (sender != nullptr && sender != window.window() &&
        BaseLayoutWinCtlr::isRecorderDestination(window.dstDriveRef))
        window.closeDiscMethod = platform::kit::tag(sender) == 1 ? 1 : 2;
}

bool createBurnHandle(BaseLayoutWinCtlr& window, BurnType type) {
    window.BPRef = BP_Create(type, &window.runTimeSharedData, 1);
    // Handle 0 means failure; BPRef then holds 0 when abandonBurn runs.
    if (window.BPRef != 0)
        return true;
    std::fputs("BP_Create error....\n", stderr);
    window.abandonBurn();
    return false;
}

void setCDDestination(BaseLayoutWinCtlr& window, deviceRef writer) {
    const ::BPRef handle = window.BPRef;
    BP_SetDstDevice(handle, writer);
    // The window's choice is set first and overruled below for an image file, which must be
    // written for real. Method 2 makes no call to BP_SetCloseDisc.
    BP_SetSimulate(handle, window.simulateWrite);
    if (writer == kImageFileDeviceRef) {
        BP_SetDstImageFilePath(handle,
                               platform::kit::nativePath(window.cdImageWriterPath).constData(), 1);
        BP_SetSimulate(handle, false);
    } else if (window.closeDiscMethod == 1) {
        BP_SetCloseDisc(handle, true);
    }
}

void applyUnderrunProtection(::BPRef ref, bool on, bool writerHasIt) {
    BP_SetBurnProof(ref, on);
    // The type is touched only for a writer without protection; otherwise it keeps the handle's
    // setting.
    if (!writerHasIt)
        BP_SetBurnProofType(ref, 0);
}

void applyUnderrunProtection(BaseLayoutWinCtlr& window, deviceRef writer) {
    const DeviceListManager* drives = updatedDeviceList();
    // An image writer, or a missing drive list, counts as having protection, so its type is left
    // alone.
    const bool hasIt = !BaseLayoutWinCtlr::isRecorderDestination(writer) || drives == nullptr ||
                       drives->driveSupportBurnProof(drives->getIndexOfDeviceByRef(writer));
    applyUnderrunProtection(window.BPRef, window.bufferUnderRunOn, hasIt);
}

void burnOnHandle(BaseLayoutWinCtlr& window) {
    // The qualified name calls the base class's own start, even where a subclass overrides it.
    window.BaseLayoutWinCtlr::BSstartDiscBurn(window.window());
    startEngineBurn(window);
}

}  // namespace gui
