// The copy window's Burn button: the checks in their order, then the kind of copy that runs.

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>

#include "Engine/Queries/DiscQueries.h"
#include "GUI/CopyWindow/CDCopyWinCtlr.h"
#include "GUI/CopyWindow/CopySourceFiles.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Errors/ErrorManager.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"

namespace gui {
namespace {

using platform::kit::NotificationCenter;
using platform::kit::UserDefaults;

// One row ties a verdict to the two string keys of its alert; RefuseWith looks the row up by
// verdict.
struct Refusal {
    CopyBurnVerdict verdict;
    const char* titleKey;
    const char* messageKey;
};

// A verdict without a row gets no alert from RefuseWith. NotEnoughSpaceDestination is left out
// because its text carries figures, which RefuseTooSmallDisc works out from the facts.
constexpr Refusal kRefusals[] = {
    {CopyBurnVerdict::SourceNotSelected, GuiKey("Valid Source Not Selected"),
     GuiKey("Select Source Data")},
    {CopyBurnVerdict::DvdCopyRestriction, GuiKey("DVDRW Copy Restriction Title"),
     GuiKey("DVDRW Copy Only 1 Session Mode 1")},
    {CopyBurnVerdict::SourceDestinationDifferent, GuiKey("Source/Destination Different"),
     GuiKey("Check Source Destination")},
    {CopyBurnVerdict::FileNameConflict, GuiKey("File Name Conflict"),
     GuiKey("Source and Destination Image Same")},
    {CopyBurnVerdict::NotEnoughSpaceHardDrive, GuiKey("Not Enough Space"),
     GuiKey("Not Enough Space In Hard Drive")},
    {CopyBurnVerdict::MediaClosed, GuiKey("Media Is Closed"), GuiKey("Insert Writable Media")},
    {CopyBurnVerdict::MediaNotBlank, GuiKey("Media Not Blank"), GuiKey("Insert Blank Media")},
};

}  // namespace

// Refs that are not recorders are ignored, so callers may pass the source or destination ref as it
// is, even the image file's. This changes the list alone; callers post the status notification
// themselves, once their changes are done.
void CDCopyWinCtlr::SetDriveStatus(deviceRef ref, uint16_t status) {
    if (!isRecorderDestination(ref))
        return;
    if (DeviceListManager* drives = updatedDeviceList())
        drives->updateStatusStatus(ref, status);
}

// Copies the window's state into plain figures, so that the rules can decide without touching the
// window. It is gathered anew for each decision, so a disc or preference that changed while a
// sheet was open counts. Figures with no description behind them keep their zero defaults, and
// hasSource or hasDestination tells whether they mean anything.
CopyBurnFacts CDCopyWinCtlr::BurnFacts() const {
    CopyBurnFacts facts;
    const DeviceListManager* drives = updatedDeviceList();
    // A ref of 0 means no drive is chosen. It counts as neither drive nor same drive, so the rules
    // then judge the source by fileImageType.
    facts.sourceIsDrive = srcDriveRef != kImageFileDeviceRef && srcDriveRef != 0;
    facts.sameDrive = facts.sourceIsDrive && srcDriveRef == dstDriveRef;
    // An accepted disk image is read through its handler; without one it is no source.
    facts.fileImageType =
        fileImageType == kSourceCheckedDiskImage && dmgFileHandler == nullptr ? 0 : fileImageType;
    if (src_discInfo != nullptr) {
        facts.hasSource = true;
        facts.srcMediaType = src_discInfo->mediaType;
        facts.srcDiscStatus = src_discInfo->discStatus;
        facts.srcSessions = src_discInfo->sessionCount;
        facts.srcTrackModes = GDT_TrackModes(src_discInfo.get());
        facts.srcUsedBlocks = src_discInfo->usedBlocks;
    }
    facts.imageDestination = dstDriveRef == kImageFileDeviceRef;
    facts.recorderDestination = isRecorderDestination(dstDriveRef);
    // discInfo counts just for a recorder, so a description still held while the image file is the
    // destination cannot pass as a destination disc.
    if (facts.recorderDestination && discInfo != nullptr) {
        facts.hasDestination = true;
        facts.dstMediaType = discInfo->mediaType;
        facts.dstDiscStatus = discInfo->discStatus;
        facts.dstFreeBlocks = discInfo->freeBlocks;
    }
    facts.sameImageFile = sameImageFile(cdImageReaderPath, cdImageWriterPath);
    // Stays 0 for other destinations, which does no harm because the rules read it in the image
    // destination branch alone.
    if (facts.imageDestination)
        facts.writerFreeBytes = VYRUtils::freeBytesAtPath(cdImageWriterPath);
    const UserDefaults& defaults = UserDefaults::standard();
    // Both the user's preference and the drive must allow it. The null test has to stay ahead of
    // the index lookup, which goes through the list.
    facts.overburnAllowed =
        defaults.boolForKey(PYQOverburnKey) && drives != nullptr &&
        drives->driveSupportOverburn(drives->getIndexOfDeviceByRef(dstDriveRef));
    // Filled in even when overburning is not allowed, so whoever reads the margin must test
    // overburnAllowed first, as the rules do.
    facts.overburnMargin = VYRUtils::MSFToSectorsSecondsFrames(
        static_cast<int32_t>(defaults.integerForKey(PYQOverburnMinKey)),
        static_cast<int32_t>(defaults.integerForKey(PYQOverburnSecKey)),
        static_cast<int32_t>(defaults.integerForKey(PYQOverburnFrameKey)));
    auto* toHD =
        const_cast<CDCopyWinCtlr*>(this)->outlet<QCheckBox>(QStringLiteral("srcToHDFirstButton"));
    // The tick is ignored for an image source, which therefore goes on to the options sheet.
    facts.copyToHDFirst = toHD != nullptr && toHD->isChecked() && facts.sourceIsDrive;
    return facts;
}

// Returns false when the copy is refused or stopped, and true when the next step was handed on.
// True does not mean that a burn began: the overburn question gives true whatever the user
// answers.
bool CDCopyWinCtlr::BSburnDisc(QObject* sender) {
    // AgreedOverburnBlocks reads this flag when the job is built, so a yes from an earlier copy
    // must not carry over into this one.
    continueOverburn = false;
    if (!BaseLayoutWinCtlr::BSburnDisc(sender))
        return false;
    const bool sourceIsDrive = srcDriveRef != kImageFileDeviceRef && srcDriveRef != 0;
    // A reopened project keeps the image path of its last run, whose folder may be gone:
    // that is said, rather than the no space a missing folder has.
    if (dstDriveRef == kImageFileDeviceRef && !cdImageWriterPath.isEmpty() &&
        !ImageFolderExists(cdImageWriterPath)) {
        ShowImageFolderMissing(cdImageWriterPath);
        return false;
    }
    // Comes before the verdict, so the source is unmounted even when the copy is then refused.
    if (sourceIsDrive)
        VYRUtils::unmountDiskWithRefEject(srcDriveRef, false);
    const CopyBurnFacts facts = BurnFacts();
    const CopyBurnVerdict verdict = copyBurnVerdict(facts);
    // The verdicts that fall to the default are the ones with a row in kRefusals. A new verdict
    // needs a case here or a row there, otherwise the button would do nothing and say nothing.
    switch (verdict) {
        case CopyBurnVerdict::SingleDriveCopy:
            StartSingleDriveReadPass();
            return true;
        case CopyBurnVerdict::StartImageCopy:
            StartImageCopy();
            return true;
        case CopyBurnVerdict::StopSilently:
            return false;
        case CopyBurnVerdict::AskOverburn:
            AskOverburnThenContinue();
            return true;
        case CopyBurnVerdict::CopyToHardDiskFirst:
            copyToHDFirstFunction();
            return true;
        case CopyBurnVerdict::ShowOptions:
            PresentCopyOptions();
            return true;
        case CopyBurnVerdict::NotEnoughSpaceDestination:
            RefuseTooSmallDisc(facts);
            return false;
        default:
            RefuseWith(verdict);
            return false;
    }
}

// The figures of a source larger than the disc in the recorder, and the blank that holds it.
void CDCopyWinCtlr::RefuseTooSmallDisc(const CopyBurnFacts& facts) {
    // The same sum that copyBurnVerdict compared, so the alert's figures agree with the refusal.
    // With 359000 free blocks and an allowed margin of 500, the room is 359500; without overburn
    // it stays 359000.
    const uint64_t room =
        uint64_t{facts.dstFreeBlocks} + (facts.overburnAllowed ? facts.overburnMargin : 0);
    QString title, message;
    ErrorManager::spaceShortfallTitleMessage({facts.srcUsedBlocks, room, facts.srcMediaType == 0},
                                             &title, &message);
    showBurnAlert(title, message);
}

void CDCopyWinCtlr::RefuseWith(CopyBurnVerdict verdict) {
    for (const Refusal& refusal : kRefusals) {
        if (refusal.verdict != verdict)
            continue;
        showBurnAlert(refusal.titleKey, refusal.messageKey);
        break;
    }
    // Both refusals ask for another disc, so the eject follows their alert. The other refusals
    // leave the disc where it is.
    if (verdict == CopyBurnVerdict::MediaClosed || verdict == CopyBurnVerdict::MediaNotBlank)
        BSeject(nullptr);
}

// Reached for an image destination, which has no options sheet: the job starts at once with the
// window as sender.
void CDCopyWinCtlr::StartImageCopy() {
    // An image source has no drive to show as burning.
    if (srcDriveRef != kImageFileDeviceRef) {
        SetDriveStatus(srcDriveRef, kDriveBurning);
        NotificationCenter::defaultCenter().post(PYQ_DeviceStatusChangedNotification);
    }
    BSstartDiscBurn(window());
}

// Puts the overburn question on a sheet and leaves the rest to ContinueAfterSpace, which runs when
// the sheet ends.
void CDCopyWinCtlr::AskOverburnThenContinue() {
    auto* sheet = outlet<QDialog>(QStringLiteral("overburnWindow"));
    auto* ok = outlet<QPushButton>(QStringLiteral("overburnOKButton"));
    auto* cancel = outlet<QPushButton>(QStringLiteral("overburnCancelButton"));
    if (sheet == nullptr || ok == nullptr || cancel == nullptr)
        return;
    for (QPushButton* button : {ok, cancel})
        button->setEnabled(false);
    // The closing handler ignores the sheet's result code and goes by this flag, so a close that
    // does not set it counts as a no.
    continueOverburn = false;
    platform::kit::Sheet::begin(sheet, window(), [this](int) { ContinueAfterSpace(); });
    for (QPushButton* button : {ok, cancel})
        button->setEnabled(true);
}

// Takes up the copy after the overburn question. It asks copyVerdictAfterSpace rather than
// copyBurnVerdict, because the latter would find the same shortfall and ask again.
void CDCopyWinCtlr::ContinueAfterSpace() {
    // On a no, the destination drive goes back to ready and its pop-up can be used again.
    if (!continueOverburn) {
        SetDriveStatus(dstDriveRef, kDriveReady);
        NotificationCenter::defaultCenter().post(PYQ_DeviceStatusChangedNotification);
        if (auto* popUp = outlet<QWidget>(QStringLiteral("layoutDstDriveButton")))
            popUp->setEnabled(true);
        return;
    }
    // The facts are read afresh. The one refusal that can come back here is the DVD restriction,
    // which the last branch shows.
    const CopyBurnVerdict verdict = copyVerdictAfterSpace(BurnFacts());
    if (verdict == CopyBurnVerdict::CopyToHardDiskFirst)
        copyToHDFirstFunction();
    else if (verdict == CopyBurnVerdict::ShowOptions)
        PresentCopyOptions();
    else
        RefuseWith(verdict);
}

// The speeds on offer depend on both the disc and the drive, so the mask is worked out from the
// pair before the slider is set up. Without a disc description or a drive list, the earlier speeds
// stay.
void CDCopyWinCtlr::FitSpeedToDestination() {
    const DeviceListManager* drives = updatedDeviceList();
    if (discInfo == nullptr || drives == nullptr)
        return;
    const int index = drives->getIndexOfDeviceByRef(dstDriveRef);
    deviceSpeed = speedMaskForDisc(*discInfo, index);
    setupSpeedSlider(index);
}

// Hands the Return key to the disc button and gives the session button sessionKey in its place.
void CDCopyWinCtlr::GiveBurnDiscReturn(const QString& sessionKey) {
    auto* disc = outlet<QPushButton>(QStringLiteral("BSburnDiscButton"));
    auto* session = outlet<QPushButton>(QStringLiteral("BSburnSessionButton"));
    if (disc == nullptr || session == nullptr)
        return;
    // A default button in a Qt dialog answers Return by itself, so the session button must give up
    // that role as well as its key.
    session->setDefault(false);
    platform::kit::setKeyEquivalent(session, sessionKey);
    disc->setShortcut(QKeySequence());
    platform::kit::setKeyEquivalent(disc, QStringLiteral("\r"));
}

// Prepares the options sheet and shows it. Speeds, drive status and keys are set first, so the
// sheet opens in its final state.
void CDCopyWinCtlr::PresentCopyOptions() {
    if (discInfo == nullptr)
        return;
    FitSpeedToDestination();
    if (auto* recommended = outlet<QCheckBox>(QStringLiteral("BSrecommendedSwitch")))
        recommended->setChecked(true);
    // Both statuses are set before the single notification below, so observers see the two drives
    // change together. For an image source the second call does nothing.
    SetDriveStatus(dstDriveRef, kDriveBurning);
    SetDriveStatus(srcDriveRef, kDriveBurning);
    // Keeps the destination from being changed while the sheet is up, since the speeds were fitted
    // to this drive and disc.
    if (auto* popUp = outlet<QWidget>(QStringLiteral("layoutDstDriveButton")))
        popUp->setEnabled(false);
    NotificationCenter::defaultCenter().post(PYQ_DeviceStatusChangedNotification);
    GiveBurnDiscReturn(QStringLiteral("s"));
    presentBurnOptionSheet();
}

// Ticking the switch turns SAO on before the base class handles the change; unticking it leaves
// SAO as it is here.
void CDCopyWinCtlr::BSToggleSmartSwitch(QObject* sender) {
    auto* smart = outlet<QCheckBox>(QStringLiteral("BSsmartSwitch"));
    if (smart != nullptr && smart->isChecked())
        turnSAOOn();
    BaseLayoutWinCtlr::BSToggleSmartSwitch(sender);
}

}  // namespace gui
