/*
 * Finds the writer a CD burn goes to and fits the speed and the start buttons to the disc. Each
 * function asks updatedDeviceList() afresh and copes with a null list, falling back to the
 * window's dstDriveRef or to index 0.
 */
#include "GUI/ProjectWindow/CDBurnPress.h"

#include <QCheckBox>
#include <QPushButton>

#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"

namespace gui {

deviceRef destinationWriter(BaseLayoutWinCtlr& window) {
    const DeviceListManager* drives = updatedDeviceList();
    auto* popUp = window.outlet<platform::kit::PopUpButton>(QStringLiteral("layoutDstDriveButton"));
    if (drives == nullptr || popUp == nullptr || popUp->indexOfSelectedItem() < 0)
        return window.dstDriveRef;
    // The pop-up's position is used directly as the writer index, so its items must stay in the
    // drive list's order.
    return drives->getWriterRefByIndex(popUp->indexOfSelectedItem());
}

int destinationIndex(const BaseLayoutWinCtlr& window) {
    const DeviceListManager* drives = updatedDeviceList();
    return drives != nullptr ? drives->getIndexOfDeviceByRef(window.dstDriveRef) : 0;
}

void prepareCDSpeedAndButtons(BaseLayoutWinCtlr& window) {
    const DeviceListManager* drives = updatedDeviceList();
    const int index = destinationIndex(window);
    // Without a drive list or disc info, deviceSpeed keeps its earlier value.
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
    // The session button gives up its default state and old shortcut before the disc button takes
    // Return, so the two never compete for one key.
    session->setDefault(false);
    session->setShortcut(QKeySequence());
    platform::kit::setKeyEquivalent(disc, QStringLiteral("\r"));
    platform::kit::setKeyEquivalent(session, QStringLiteral("s"));
}

}  // namespace gui
