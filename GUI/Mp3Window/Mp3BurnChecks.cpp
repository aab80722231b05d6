// The MP3 CD window's Burn button: the drive and disc checks, the encoding of the queued
// files with the layout swapped to their outputs, then the disc checks and the base's link
// check; and the end of the encoding.

#include <QCheckBox>
#include <QPushButton>

#include <string>

#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Mp3Layout/Mp3LayoutCtlr.h"
#include "GUI/Mp3Window/Mp3WinCtlr.h"
#include "GUI/ProjectWindow/BurnRun/CDBurnPress.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Audio/Mp3EncoderWindowController.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"

namespace gui {
namespace {

constexpr uint8_t kDvdMedium = 1;
constexpr uint8_t kClosedDisc = 1;

}  // namespace

void Mp3WinCtlr::SetDestinationDriveStatus(uint16_t status) {
    if (!isRecorderDestination(dstDriveRef))
        return;
    if (DeviceListManager* drives = updatedDeviceList())
        drives->updateStatusStatus(dstDriveRef, status);
    platform::kit::NotificationCenter::defaultCenter().post(PYQ_DeviceStatusChangedNotification);
}

void Mp3WinCtlr::RestoreAfterRefusal() {
    afterSaving([this] {
        if (model_ != nullptr)
            model_->swapDictWithTree();
        if (auto* outline = outlet<platform::kit::OutlineView>(QStringLiteral("dataLayoutView")))
            outline->reloadData();
    });
    SetDestinationDriveStatus(kDriveReady);
}

bool Mp3WinCtlr::BSburnDisc(QObject* sender) {
    if (model_ == nullptr)
        return false;
    // A save reads the layout on its worker; the swap to the outputs must not run beside it.
    if (isWorking(Work::Saving)) {
        platform::kit::beep();
        return false;
    }
    if (auto* drawer = outlet<platform::kit::Drawer>(QStringLiteral("mp3OptionsDrawer")))
        drawer->close();
    // The drive checks (busy, no disc) are the base's, with the same alerts.
    if (!BaseLayoutWinCtlr::BSburnDisc(sender))
        return false;
    if (sender != nullptr) {
        // The outputs are named now; without room for them nothing is burnt.
        if (!model_->giveOutputs())
            return false;
        model_->swapDictWithTree();
        if (auto* outline = outlet<platform::kit::OutlineView>(QStringLiteral("dataLayoutView")))
            outline->reloadData();
    }
    if (!model_->nodesToEncodeArray().empty()) {
        StartEncoding();
        return true;
    }
    return BurnLayout();
}

void Mp3WinCtlr::StartEncoding() {
    SetDestinationDriveStatus(kDriveBusy);
    if (auto* popUp = outlet<QWidget>(QStringLiteral("layoutDstDriveButton")))
        popUp->setEnabled(false);
    setLayoutsLockedForEncoding(true);
    // Swapped: each queued node stands on its output, the map holds its source.
    mp3EncoderCtrl->startEncodingFileArrayWindow(model_->encodeNodeDict(),
                                                 model_->nodesToEncodeArray(), window());
}

bool Mp3WinCtlr::BurnLayout() {
    FS_Node* root = GetRootTreeNode(DLgetDataTreeRef());
    if (GetNumberOfChildren(root) == 0) {
        showBurnAlert(GuiKey("No Data Selected"), GuiKey("Select Data"));
        RestoreAfterRefusal();
        return false;
    }
    const bool autorun = AutorunOn();
    if (!isRecorderDestination(dstDriveRef)) {
        if (autorun)
            model_->createAutoRunMP3CDNodes();
        startBurnChecks();
        return true;
    }
    if (discInfo->mediaType == kDvdMedium || discInfo->discStatus == kClosedDisc) {
        const bool dvd = discInfo->mediaType == kDvdMedium;
        showBurnAlert(dvd ? GuiKey("DVD Media Not Supported") : GuiKey("Media Is Closed"),
                      dvd ? GuiKey("Insert Writable CD") : GuiKey("Insert Writable Media"));
        BSeject(nullptr);
        RestoreAfterRefusal();
        return false;
    }
    fitSpeedToDisc(*this);
    if (auto* session = outlet<QPushButton>(QStringLiteral("BSburnSessionButton")))
        platform::kit::setKeyEquivalent(session, QStringLiteral("\r"));
    if (auto* disc = outlet<QPushButton>(QStringLiteral("BSburnDiscButton")))
        platform::kit::setKeyEquivalent(disc, QStringLiteral("d"));
    if (autorun)
        model_->createAutoRunMP3CDNodes();
    // Marks the drive burning (2), disables the pop-up and runs the link check; the size pass
    // and the options sheet follow.
    startBurnChecks();
    return true;
}

void Mp3WinCtlr::mp3EncodingFinished(const platform::kit::Notification& notification) {
    if (notification.object != window() || model_ == nullptr)
        return;
    const bool cancelled = notification.userInfo.value(kCancelKey).toBool();
    const bool failed = notification.userInfo.value(kEncodeFailKey).toBool();
    const int encoded = notification.userInfo.value(kNumEncodedKey).toInt();
    std::vector<FS_Node*> mapped;
    for (const auto& [node, path] : model_->encodeNodeDict())
        mapped.push_back(node);
    setLayoutsLockedForEncoding(false);
    if (cancelled || failed || encoded < 1) {
        if (failed)
            // Names the files that failed, so that they can be removed or mended.
            showBurnAlert(
                GuiString(GuiKey("MP3 Encoding Failed")),
                GuiString(GuiKey("Failed MP3 Encoding")) + u'\n' +
                    firstLinesNamed(notification.userInfo.value(kFailedFilesKey).toStringList()));
        RestoreAfterRefusal();
        if (auto* popUp = outlet<QWidget>(QStringLiteral("layoutDstDriveButton")))
            popUp->setEnabled(true);
        DLrefreshData();
        return;
    }
    model_->clearNodesArray();
    // Each node reads its encoded file again: the real MP3 sizes.
    for (FS_Node* node : mapped) {
        // Re-reading clears the node's own copy of the path first; a conversion's encoding
        // still stands for the user's file, which the project keeps.
        const std::string path = GetFullPathNameNode(node);
        SetUserData(node, nullptr);
        RetakeSourceNode(node, path.c_str());
    }
    SetDestinationDriveStatus(kDriveReady);
    if (auto* popUp = outlet<QWidget>(QStringLiteral("layoutDstDriveButton")))
        popUp->setEnabled(true);
    DLrefreshData();
    BSburnDisc(nullptr);
}

}  // namespace gui
