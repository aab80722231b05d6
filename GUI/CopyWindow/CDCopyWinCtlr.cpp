// The copy window's creation, its awaking and the fields of a copy project file.

#include "GUI/CopyWindow/CDCopyWinCtlr.h"

#include <QCheckBox>

#include "Engine/Burn/BurnHandle.h"
#include "GUI/CopyWindow/CopySourceFiles.h"
#include "GUI/CopyWindow/CopyWindowLayout.h"
#include "GUI/DiskImage/PYQ_DMGFileHandler.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/StoredDestination.h"
#include "GUI/Strings/GuiStrings.h"

namespace gui {

CDCopyWinCtlr::CDCopyWinCtlr() {
    registerCopyWindowLayout();
    initWithWindowNibName(kCopyWindowLayout);
    m_awoke = false;
    useSAO = true;
    readyToBurn = true;
    currentLayoutType = kLayoutDeviceCopy;
}

// A read pass's handle still alive when the window goes (quitting drops the timers): its
// threads end on the abort before the handle goes.
CDCopyWinCtlr::~CDCopyWinCtlr() {
    *aliveToken_ = false;
    stopSingleDriveReadTimer();
    stopCopyToHDReadTimer();
    stopWaitForCancelTimer();
    if (readPassRunning_ && BPRef != 0) {
        if (runTimeSharedData != nullptr)
            runTimeSharedData->bAbort = true;
        BP_Delete(BPRef);
        BPRef = 0;
        runTimeSharedData = nullptr;
        endRunLog(kBurnCancelled);
    }
}

void CDCopyWinCtlr::awakeFromNib() {
    if (m_awoke)
        return;
    m_awoke = true;
    BaseLayoutWinCtlr::awakeFromNib();
    if (!cdImageReaderPath.isEmpty())
        SelectImageReader();
    if (auto* toHD = outlet<QCheckBox>(QStringLiteral("srcToHDFirstButton")))
        toHD->setEnabled(false);
    toggleSource(window());
    if (firstLayoutFile != nullptr)
        loadProjectFile();
    else if (srcDriveRef == kImageFileDeviceRef &&
             imageFileKind(cdImageReaderPath) == ImageFileKind::DiskImage)
        StartDiskImage(cdImageReaderPath);
    else if (srcDriveRef == kImageFileDeviceRef && fileImageType == kSourceOwnImage &&
             TakeOwnImage(cdImageReaderPath))
        deviceStatusDidChange();
}

// The kind follows the file: an own image, a bin/cue pair (by its cue sheet), or a disk image
// that the window checks once it has loaded.
void CDCopyWinCtlr::setImageReaderPath(const QString& path) {
    if (path.isEmpty())
        return;
    cdImageReaderPath = path;
    switch (imageFileKind(path)) {
        case ImageFileKind::BinCue:
            cdImageReaderPath = cueSheetOfPair(path);
            fileImageType = cdImageReaderPath.isEmpty() ? 0 : kSourceBinCue;
            break;
        case ImageFileKind::DiskImage:
            fileImageType = 0;
            break;
        default:
            fileImageType = kSourceOwnImage;
            break;
    }
}

QString CDCopyWinCtlr::windowTitleForDocumentDisplayName(const QString& displayName) const {
    return QStringLiteral("%1 - %2").arg(GuiString(GuiKey("CD Copy Title")), displayName);
}

// ---- project file ----

void CDCopyWinCtlr::saveLayout(LayoutFileIO& layoutFile) {
    if (srcDriveRef == kImageFileDeviceRef) {
        layoutFile.SetSrcDeviceModelVersionImagePath({}, {}, {}, cdImageReaderPath);
    } else if (const DeviceListManager* drives = updatedDeviceList(); drives != nullptr) {
        const int index = drives->getIndexOfDeviceByRef(srcDriveRef);
        // A drive no longer listed stores no names rather than the first entry's.
        if (drives->getDeviceRefByIndex(index) == srcDriveRef) {
            layoutFile.SetSrcDeviceModelVersionImagePath(
                drives->vendorOfDriveByIndex(index), drives->modelOfDriveByIndex(index),
                drives->versionOfDriveByIndex(index), QString());
            layoutFile.SetSrcPlace(drives->placeOfDriveByIndex(index));
        }
    }
    storeDestination(*this, layoutFile, IsoWriterEntry::kLeftOut);
}

unsigned CDCopyWinCtlr::projectKeys() const {
    return LayoutFileIO::kDestinationKeys | LayoutFileIO::kSourceKeys;
}

void CDCopyWinCtlr::loadLayout(LayoutFileIO& layoutFile) {
    const DeviceListManager* drives = updatedDeviceList();
    const std::optional<QString> vendor = layoutFile.SrcVendor();
    const std::optional<QString> model = layoutFile.SrcModel();
    const std::optional<QString> version = layoutFile.SrcVersion();
    // Any of the three absent selects the image reader.
    if (drives != nullptr)
        SelectSourceEntry(drives->indexOfDriveByMatchModelVersionIsReader(
            vendor.value_or(QString()), model.value_or(QString()), version.value_or(QString()),
            true, layoutFile.SrcPlace().value_or(QString())));
    cdImageReaderPath = layoutFile.SrcCDImagePath().value_or(QString());
    switch (imageFileKind(cdImageReaderPath)) {
        case ImageFileKind::Own:
            fileImageType = kSourceOwnImage;
            break;
        case ImageFileKind::BinCue:
            fileImageType = kSourceBinCue;
            break;
        default:
            break;
    }
    selectStoredDestination(*this, layoutFile, IsoWriterEntry::kLeftOut);
    LayoutUpdateDrive(window());
    toggleSource(window());
    // A disk image is checked again, as if it had just been chosen.
    if (srcDriveRef == kImageFileDeviceRef &&
        imageFileKind(cdImageReaderPath) == ImageFileKind::DiskImage)
        StartDiskImage(cdImageReaderPath);
}

}  // namespace gui
