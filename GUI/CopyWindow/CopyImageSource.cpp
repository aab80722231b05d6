// Image files as the copy window's source: the open panel, drops on the session/track table,
// and the check of a disk image on its own worker.

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cstdlib>

#include "Engine/Queries/DiscQueries.h"
#include "GUI/CopyWindow/CDCopyWinCtlr.h"
#include "GUI/CopyWindow/CopySourceFiles.h"
#include "GUI/DiskImage/PYQ_DMGFileHandler.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Errors/ErrorManager.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"

namespace gui {
namespace {

using gui::diskimage::DiskImageFailure;
using platform::kit::Sheet;

// What the alert says for each cause a disk image's check gives.
const char* RefusalKey(DiskImageFailure failure) {
    switch (failure) {
        case DiskImageFailure::kDamaged:
            return GuiKey("Image Damaged");
        case DiskImageFailure::kCutOrExtended:
            return GuiKey("Image Cut Or Extended");
        case DiskImageFailure::kPartBlock:
            return GuiKey("Image Part Block");
        case DiskImageFailure::kChecksumMismatch:
            return GuiKey("Image Checksum Wrong");
        case DiskImageFailure::kUndecodable:
            return GuiKey("Image Compression Unknown");
        case DiskImageFailure::kNoTemporaryRoom:
            return GuiKey("Image No Temporary Room");
        case DiskImageFailure::kDecoderFailed:
            return GuiKey("Image Not Decoded");
        case DiskImageFailure::kNone:
        case DiskImageFailure::kUnreadable:
            break;
    }
    return GuiKey("Image Unreadable");
}

// Far beyond any line a reader gives.
constexpr size_t kReasonBytes = 1024;

const QStringList kImageTypes = {
    QStringLiteral("qrz"), QStringLiteral("iso"), QStringLiteral("dmg"), QStringLiteral("toast"),
    QStringLiteral("cdr"), QStringLiteral("bin"), QStringLiteral("cue"), QStringLiteral("img")};

}  // namespace

// ---- the open panel ----

void CDCopyWinCtlr::changeImage(QObject* /*sender*/) {
    getSrcImageFile();
}

void CDCopyWinCtlr::getSrcImageFile() {
    auto panel = std::make_shared<platform::kit::OpenPanel>();
    panel->setCanChooseDirectories(false);
    panel->setAllowsMultipleSelection(false);
    panel->setAllowedFileTypes(kImageTypes);
    panel->setDirectory(cdImageReaderPath.isEmpty() ? QDir::homePath()
                                                    : QFileInfo(cdImageReaderPath).absolutePath());
    panel->setNameFieldStringValue(QString());
    // A sheet already up (a drop's check, another panel) keeps its place: no second one.
    panel->beginSheetForDirectory(window(), [this, panel, alive = aliveToken_](int code) {
        if (*alive)
            openImagePanelDidEndReturnCode(code, panel->filename());
    });
}

void CDCopyWinCtlr::openImagePanelDidEndReturnCode(int returnCode, const QString& chosen) {
    if (returnCode != platform::kit::kOKButton || chosen.isEmpty()) {
        deviceStatusDidChange();
        return;
    }
    switch (imageFileKind(chosen)) {
        case ImageFileKind::DiskImage:
            if (StartDiskImage(chosen) == ImageStart::Stopped)
                return;
            cdImageReaderPath = chosen;
            deviceStatusDidChange();
            return;
        case ImageFileKind::BinCue:
            if (TakeCueSheet(chosen))
                deviceStatusDidChange();
            return;
        case ImageFileKind::Own:
            if (TakeOwnImage(chosen))
                deviceStatusDidChange();
            return;
        case ImageFileKind::Other:
            deviceStatusDidChange();
            return;
    }
}

// ---- drops on the table ----

unsigned CDCopyWinCtlr::tableViewValidateDropProposedRowProposedDropOperation(
    platform::kit::TableView& view, const platform::kit::DraggingInfo& info, int /*row*/,
    platform::kit::DropOperation /*operation*/) {
    if (view.objectName() != QLatin1String("cdCopyLayoutView"))
        return platform::kit::kDragOperationNone;
    auto* progress = outlet<QDialog>(QStringLiteral("PSWindow"));
    if (progress != nullptr && progress->isVisible())
        return platform::kit::kDragOperationNone;
    // A sheet is up: the drop would open no sheet of its own.
    if (window()->attachedSheet() != nullptr)
        return platform::kit::kDragOperationNone;
    const std::optional<QStringList> files = info.draggingPasteboard().filenames();
    if (!files || files->isEmpty() || !VYRUtils::imageFilterTest(files->first()))
        return platform::kit::kDragOperationNone;
    view.setDropRowDropOperation(-1, platform::kit::DropOperation::On);
    return platform::kit::kDragOperationCopy;
}

bool CDCopyWinCtlr::tableViewAcceptDropRowDropOperation(platform::kit::TableView& view,
                                                        const platform::kit::DraggingInfo& info,
                                                        int /*row*/,
                                                        platform::kit::DropOperation /*op*/) {
    if (view.objectName() != QLatin1String("cdCopyLayoutView"))
        return false;
    const std::optional<QStringList> files = info.draggingPasteboard().filenames();
    if (!files || files->isEmpty())
        return false;
    const QString dropped = files->first();
    src_discInfo.reset();
    QString source;
    switch (imageFileKind(dropped)) {
        case ImageFileKind::Own:
            if (!TakeOwnImage(dropped))
                return false;
            source = dropped;
            break;
        case ImageFileKind::DiskImage:
            // When it is accepted, the source changes as the check ends.
            return StartDiskImage(dropped) == ImageStart::Checking;
        case ImageFileKind::BinCue:
            if (!TakeCueSheet(dropped)) {
                // A pair without its partner asks for an image; a refused one said why.
                if (cueSheetOfPair(dropped).isEmpty())
                    break;
                return false;
            }
            source = cdImageReaderPath;
            break;
        case ImageFileKind::Other:
            break;
    }
    cdImageReaderPath = source;
    SelectImageReader();
    srcDriveRef = kImageFileDeviceRef;
    toggleSource(nullptr);
    view.reloadData();
    return true;
}

// ---- disk images ----

void CDCopyWinCtlr::ReleaseDiskImage() {
    // Its decoded disk goes with the handler (a worker still checking holds its own).
    dmgFileHandler.reset();
    // A check still running belongs to the released handler: its result will not count.
    ++dmgCheckGeneration_;
    dmgCheckRunning_ = false;
}

CDCopyWinCtlr::ImageStart CDCopyWinCtlr::StartDiskImage(const QString& path) {
    ReleaseDiskImage();
    // A copy of its own: the check's worker never shares the window's strings.
    dmgFileHandler = std::make_shared<PYQ_DMGFileHandler>(QString(path.constData(), path.size()));
    dmgFilePath = path;
    if (dmgFileHandler->isToastFile() && !dmgFileHandler->isToast2048File())
        return RefuseDiskImage(GuiKey("Format Not Supported"),
                               GuiKey("Image Format Not Supported"));
    // Nothing here decrypts: asking for a pass phrase would only end in "Invalid Password".
    if (dmgFileHandler->isEncrypted())
        return RefuseDiskImage(GuiKey("Encrypted Image Title"), GuiKey("Encrypted Image"));
    // A new image has no kind and no blocks until its check accepts it.
    fileImageType = 0;
    dmgTotalBlocks = 0;
    BeginDiskImageCheck();
    return ImageStart::Checking;
}

bool CDCopyWinCtlr::TakeOwnImage(const QString& path) {
    // The copy could not read what its reader refuses: tell why now, not at Burn.
    if (!AcceptedCopySource(path, kGdtImageQrz))
        return false;
    ReleaseDiskImage();
    fileImageType = kSourceOwnImage;
    cdImageReaderPath = path;
    return true;
}

bool CDCopyWinCtlr::TakeCueSheet(const QString& chosen) {
    const QString cue = cueSheetOfPair(chosen);
    if (cue.isEmpty() || !AcceptedCopySource(cue, kGdtImageCue))
        return false;
    ReleaseDiskImage();
    cdImageReaderPath = cue;
    fileImageType = kSourceBinCue;
    return true;
}

bool CDCopyWinCtlr::AcceptedCopySource(const QString& path, int imageType) {
    char reason[kReasonBytes];
    GDT_DiscInfo* info = nullptr;
    const int16_t code = GDT_CheckCopySourceImage(platform::kit::nativePath(path).constData(),
                                                  imageType, &info, reason, sizeof reason);
    std::free(info);
    if (code == 0)
        return true;
    RefuseImageWithReason(code, QString::fromUtf8(reason));
    return false;
}

CDCopyWinCtlr::ImageStart CDCopyWinCtlr::RefuseDiskImage(const char* titleKey,
                                                         const char* messageKey) {
    return RefuseImage(GuiString(titleKey), GuiString(messageKey));
}

CDCopyWinCtlr::ImageStart CDCopyWinCtlr::RefuseImageWithReason(int16_t code,
                                                               const QString& reason) {
    QString what;
    ErrorManager::returnErrorStringsSenseTitleStringMessageString(code, nullptr, &what, nullptr);
    return RefuseImage(GuiString(GuiKey("Unusable Image Title")),
                       reason.isEmpty() ? what : what + QLatin1Char('\n') + reason);
}

CDCopyWinCtlr::ImageStart CDCopyWinCtlr::RefuseImage(const QString& title, const QString& message) {
    // The image chosen before was released for this one: the window asks for an image anew.
    ReleaseDiskImage();
    cdImageReaderPath.clear();
    fileImageType = 0;
    dmgTotalBlocks = 0;
    src_discInfo.reset();
    showBurnAlert(title, message);
    if (auto* table = outlet<platform::kit::TableView>(QStringLiteral("cdCopyLayoutView")))
        table->reloadData();
    deviceStatusDidChange();
    return ImageStart::Stopped;
}

void CDCopyWinCtlr::BeginDiskImageCheck() {
    if (dmgFileHandler == nullptr)
        return;
    if (dmgFileHandler->needTimeToVerify()) {
        auto* sheet = outlet<QDialog>(QStringLiteral("PSWindow"));
        auto* bar = outlet<QProgressBar>(QStringLiteral("PSprogressBar"));
        auto* cancel = outlet<QPushButton>(QStringLiteral("PSImageCancelButton"));
        outlet<QLabel>(QStringLiteral("PStextField"))->clear();
        outlet<QLabel>(QStringLiteral("PSTitleField"))
            ->setText(GuiString(GuiKey("Verifying Image File")));
        bar->setRange(0, 0);
        cancel->setEnabled(false);
        cancel->hide();
        if (!Sheet::isAttached(sheet))
            Sheet::begin(sheet, window(), [this, sheet](int code) {
                sheetDidEndReturnCodeContextInfo(sheet, code, nullptr);
            });
    }
    dmgCheckRunning_ = true;
    const uint64_t generation = dmgCheckGeneration_;
    // The worker holds its own reference: a new choice meanwhile releases only the window's.
    // It hands the reference back, so the handler always goes on the main thread.
    platform::kit::detachThread(
        [this, handler = dmgFileHandler, generation, alive = aliveToken_]() mutable {
            const bool passed = handler->prepareAndVerify();
            platform::kit::performOnMainThread(
                [this, alive, generation, passed, done = std::move(handler)] {
                    if (*alive)
                        ApplyDiskImageCheck(generation, passed);
                },
                false);
        });
}

void CDCopyWinCtlr::ApplyDiskImageCheck(uint64_t generation, bool passed) {
    // A check whose handler is no longer the window's changes nothing.
    if (generation != dmgCheckGeneration_)
        return;
    dmgCheckRunning_ = false;
    src_discInfo.reset();
    EndDiskImageCheckSheet();
    SelectImageReader();
    srcDriveRef = kImageFileDeviceRef;
    if (!passed || dmgFileHandler == nullptr) {
        // Refused as an encrypted image is: the cause, and a source still to be chosen.
        applyCopyToHDSwitchRule();
        if (dmgFileHandler != nullptr && dmgFileHandler->refusalCode() != 0) {
            RefuseImageWithReason(dmgFileHandler->refusalCode(), dmgFileHandler->refusalReason());
            return;
        }
        RefuseDiskImage(GuiKey("Unusable Image Title"),
                        RefusalKey(dmgFileHandler != nullptr ? dmgFileHandler->failure()
                                                             : DiskImageFailure::kUnreadable));
        return;
    }
    dmgTotalBlocks = dmgFileHandler->totalBlocks();
    fileImageType = kSourceCheckedDiskImage;
    cdImageReaderPath = dmgFileHandler->filePath();
    toggleSource(nullptr);
}

void CDCopyWinCtlr::EndDiskImageCheckSheet() {
    auto* sheet = outlet<QDialog>(QStringLiteral("PSWindow"));
    if (sheet == nullptr || !Sheet::isAttached(sheet))
        return;
    if (auto* bar = outlet<QProgressBar>(QStringLiteral("PSprogressBar")))
        bar->setRange(0, 100);
    if (auto* cancel = outlet<QPushButton>(QStringLiteral("PSImageCancelButton")))
        cancel->show();
    Sheet::end(sheet, 1);
}

// ---- the pass-phrase sheet ----

void CDCopyWinCtlr::dmgOK(QObject* /*sender*/) {
    auto* sheet = outlet<QDialog>(QStringLiteral("dmgPasswordWindow"));
    auto* field = outlet<platform::kit::TextField>(QStringLiteral("dmgPasswordField"));
    const QString phrase = field != nullptr ? field->stringValue() : QString();
    if (field != nullptr)
        field->setStringValue(QString());
    if (dmgFileHandler != nullptr && dmgFileHandler->setPassword(phrase)) {
        Sheet::end(sheet, 1);
        BeginDiskImageCheck();
        return;
    }
    // The pass-phrase sheet stays up for another try; the alert stands beside it.
    platform::kit::beep();
    platform::kit::Alert::showFreeStanding(
        platform::kit::AlertStyle::Warning, GuiString(GuiKey("Invalid Password")),
        GuiString(GuiKey("Try Again")), {GuiString(GuiKey("OK"))});
}

void CDCopyWinCtlr::dmgCancel(QObject* /*sender*/) {
    Sheet::end(outlet<QDialog>(QStringLiteral("dmgPasswordWindow")), 0);
}

}  // namespace gui
