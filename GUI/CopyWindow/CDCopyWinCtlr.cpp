// The copy window's creation, its awaking and the fields of a copy project file.

#include "GUI/CopyWindow/CDCopyWinCtlr.h"

#include <QCheckBox>

#include "Engine/Burn/BurnHandle.h"
#include "GUI/CopyWindow/CopySourceFiles.h"
#include "GUI/CopyWindow/CopyWindowLayout.h"
#include "GUI/DiskImage/PYQ_DMGFileHandler.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"

namespace gui {
namespace {

using platform::kit::PopUpButton;

// The destination pop-up lists the writers of the drive list in its order.
int WriterItemOfEntry(const DeviceListManager& drives, int index) {
    int item = 0;
    for (int i = 0; i < index; ++i)
        item += drives.isSupportedDrive(i) ? 1 : 0;
    return item;
}

std::optional<QString> NameOrNone(const QString& name) {
    return name.isEmpty() ? std::nullopt : std::optional(name);
}

}  // namespace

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
        loadLayout(*firstLayoutFile);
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
    const DeviceListManager* drives = updatedDeviceList();
    auto names = [drives](deviceRef ref, auto write) {
        const int index = drives != nullptr ? drives->getIndexOfDeviceByRef(ref) : -1;
        // A drive no longer listed stores no names rather than the first entry's.
        if (drives == nullptr || drives->getDeviceRefByIndex(index) != ref)
            return write(std::nullopt, std::nullopt, std::nullopt);
        write(NameOrNone(drives->vendorOfDriveByIndex(index)),
              NameOrNone(drives->modelOfDriveByIndex(index)),
              NameOrNone(drives->versionOfDriveByIndex(index)));
    };
    using Name = std::optional<QString>;
    if (srcDriveRef == kImageFileDeviceRef) {
        layoutFile.SetSrcDeviceModelVersionImagePath({}, {}, {}, cdImageReaderPath);
    } else {
        names(srcDriveRef, [&](Name v, Name m, Name r) {
            layoutFile.SetSrcDeviceModelVersionImagePath(v, m, r, QString());
        });
    }
    if (dstDriveRef == kImageFileDeviceRef) {
        layoutFile.SetDstDeviceModelVersionImagePath({}, {}, {}, cdImageWriterPath);
    } else {
        names(dstDriveRef, [&](Name v, Name m, Name r) {
            layoutFile.SetDstDeviceModelVersionImagePath(v, m, r, QString());
        });
    }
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
            true));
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
    SelectStoredDestination(layoutFile);
    cdImageWriterPath = layoutFile.DstCDImagePath().value_or(QString());
    LayoutUpdateDrive(window());
    toggleSource(window());
    // A disk image is checked again, as if it had just been chosen.
    if (srcDriveRef == kImageFileDeviceRef &&
        imageFileKind(cdImageReaderPath) == ImageFileKind::DiskImage)
        StartDiskImage(cdImageReaderPath);
}

void CDCopyWinCtlr::SelectStoredDestination(LayoutFileIO& layoutFile) {
    const DeviceListManager* drives = updatedDeviceList();
    auto* popUp = outlet<PopUpButton>(QStringLiteral("layoutDstDriveButton"));
    if (drives == nullptr || popUp == nullptr)
        return;
    const std::optional<QString> vendor = layoutFile.DstVendor();
    const std::optional<QString> model = layoutFile.DstModel();
    const std::optional<QString> version = layoutFile.DstVersion();
    const std::optional<int> index =
        !vendor && !model && !version ? std::optional(drives->indexOfCDImageWriter())
                                      : drives->findDriveByMatchModelVersion(
                                            vendor.value_or(QString()), model.value_or(QString()),
                                            version.value_or(QString()));
    // A drive that is not listed, or lists no writer, keeps the pop-up's choice.
    if (!index || *index < 0 || !drives->isSupportedDrive(*index))
        return;
    const int item = WriterItemOfEntry(*drives, *index);
    if (item < popUp->count())
        popUp->selectItemAtIndex(item);
}

}  // namespace gui
