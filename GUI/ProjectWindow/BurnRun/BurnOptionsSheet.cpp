// The first check of every Burn button, the burn options sheet and the hand-overs that start
// a burn without it.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

#include <functional>
#include <utility>
#include <vector>

#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Erase/EraseController.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/Services/DiskRequests.h"
#include "GUI/Services/DiskWait.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {
namespace {

using platform::kit::NotificationCenter;

// dvdSpec of GDT_DiscInfo.
constexpr uint8_t kSpecDvdMinusR = 2;
constexpr uint8_t kSpecDvdMinusRw = 3;
constexpr uint8_t kSpecDvdPlusR = 4;
constexpr uint8_t kSpecDvdPlusRw = 5;
constexpr uint8_t kSpecDvdPlusRDl = 6;
constexpr uint8_t kSpecDvdRam = 7;
constexpr uint8_t kSpecDvdMinusRDl = 8;

constexpr uint32_t kDvdVideoFormat = 64;
// The erase dialog hangs this far below the project window's top edge.
constexpr int kEraseDialogDrop = 30;

// An alert sheet on the project window, after a beep; nothing at all while another sheet is
// up (the step that wanted it stops all the same).
void AlertOnWindow(platform::kit::Window* window, const QString& title, const QString& message) {
    if (window == nullptr || window->attachedSheet() != nullptr)
        return;
    platform::kit::beep();
    platform::kit::Alert::beginSheet(window, platform::kit::AlertStyle::Warning, title, message,
                                     {GuiString(GuiKey("OK"))}, {});
}

void PostStatusChanged() {
    NotificationCenter::defaultCenter().post(PYQ_DeviceStatusChangedNotification);
}

// Makes `chosen` answer Return and gives `other` the Ctrl key equivalent `key`.
void AnswerReturn(QPushButton* chosen, QPushButton* other, const QString& key) {
    if (chosen == nullptr || other == nullptr)
        return;
    // The other button gives up Return and takes its own key before the chosen one gets Return, so
    // that the two do not claim the same key at once. The callers swap the roles: "s" goes to Burn
    // Session when Burn Disc is the default, "d" to Burn Disc when Burn Session is.
    other->setDefault(false);
    platform::kit::setKeyEquivalent(other, key);
    chosen->setShortcut(QKeySequence());
    platform::kit::setKeyEquivalent(chosen, QStringLiteral("\r"));
}

// No layout type shows the verify switch whose burn cannot be verified.
bool VerifiableLayout(int32_t layoutType, uint32_t formatType) {
    // A data layout depends on its format: with formatType 64 it cannot be verified, with another
    // value it can. A layout type that is not listed counts as verifiable, so a new type whose
    // burn cannot be verified has to be added here.
    switch (layoutType) {
        case kLayoutDeviceCopy:
        case kLayoutAudio:
        case kLayoutLiveAudio:
        case kLayoutVCD:
        case kLayoutSVCD:
            return false;
        case kLayoutData:
            return formatType != kDvdVideoFormat;
        default:
            return true;
    }
}

// Mounts the discs of `drives` one after the other. The window does not wait for them: the
// user gave the burn up, and nothing here needs the discs mounted.
void MountInTurn(platform::kit::Window* window, std::vector<deviceRef> drives) {
    // Drives that answer at once are taken off the front without a background wait. With drives A
    // and B, where A is quick and B slow, the loop drops A and stops at B; B is then started in
    // the background with an empty rest, and the call made on its answer ends at the empty check.
    while (!drives.empty() && DiskWait::answerIfQuick(drives.front(), DiskRequest::Mount))
        drives.erase(drives.begin());
    if (drives.empty())
        return;
    // The drive is copied out before the erase, since the list moved into the callback must hold
    // just the drives still to come. Its answer starts the next one; NoAnswer ends the chain and
    // leaves the rest unmounted.
    const deviceRef first = drives.front();
    drives.erase(drives.begin());
    DiskWait::startInBackground(window, first, DiskRequest::Mount,
                                [window, rest = std::move(drives)](DiskAnswer answer) {
                                    if (answer != DiskAnswer::NoAnswer)
                                        MountInTurn(window, rest);
                                });
}

}  // namespace

// ---- the Burn button's first check ----

bool BaseLayoutWinCtlr::BSburnDisc(QObject* sender) {
    // A Burn pressed again while the disc is being unmounted is the same Burn.
    if (DiskWait::isWaiting(window()))
        return false;
    // The layout is still losing the items of a Delete.
    if (isWorking(Work::Removing)) {
        // A beep is the whole answer here, and the flags and the disc record are left as they
        // were.
        platform::kit::beep();
        return false;
    }
    // Both marks are taken and cleared in one step, so each counts for a single run. The callbacks
    // below set them just before they call this method again; a later press of Burn finds them
    // false and goes through the unmount and the disc read afresh.
    const bool unmounted = std::exchange(destinationUnmounted_, false);
    const bool read = std::exchange(destinationRead_, false);
    cancelConvert = false;
    needShowDataProcessProgBar = true;
    for (const char* name : {"optionsDrawer", "audioOptionsDrawer"})
        if (auto* drawer = outlet<platform::kit::Drawer>(QString::fromLatin1(name)))
            drawer->close();
    const DeviceListManager* drives = updatedDeviceList();
    // Without a drive list each drive counts as ready, so the busy checks pass and a recorder is
    // stopped further down, where no disc record can be had.
    auto statusOf = [drives](deviceRef ref) {
        return drives != nullptr ? drives->statusOfDevice(ref) : kDriveReady;
    };
    // A refusal drops the disc record before the alert, so what a refused burn read does not stay
    // behind, and it returns false so that a check can end the method with it.
    auto refuse = [this](const char* titleKey, const char* messageKey) {
        discInfo.reset();
        showBurnAlert(titleKey, messageKey);
        return false;
    };
    if (statusOf(dstDriveRef) != kDriveReady)
        return refuse(GuiKey("Drive Busy"), GuiKey("Device In Use"));
    // A session being listed or imported reads the disc and changes the tree the burn reads.
    if (sessionWorkRunning())
        return refuse(GuiKey("Drive Busy"), GuiKey("Session Work Running"));
    // A copy has a second device to check. A source that is an image file has no drive that could
    // be busy, but it needs a path; a source drive has to be ready just like the destination.
    if (currentLayoutType == kLayoutDeviceCopy) {
        if (srcDriveRef != kImageFileDeviceRef && statusOf(srcDriveRef) != kDriveReady)
            return refuse(GuiKey("Drive Busy"), GuiKey("Source Device In Use"));
        if (srcDriveRef == kImageFileDeviceRef && cdImageReaderPath.isEmpty())
            return refuse(GuiKey("Choose Source Image"), GuiKey("Select Image"));
    }
    if (isRecorderDestination(dstDriveRef)) {
        discInfo = drives != nullptr ? drives->DDI_getDiscInfo(dstDriveRef) : nullptr;
        if (discInfo == nullptr)
            return BurnWithoutDiscRecord(sender, read);
    }
    // This has to come before the simulate check, as it ticks the verify switch again from the
    // user's defaults. The other way round, a simulated burn could go on with verify ticked.
    SetUpVerifySwitch();
    auto* simulate = outlet<QCheckBox>(QStringLiteral("BSsimulateSwitch"));
    auto* verify = outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"));
    if (simulate != nullptr && verify != nullptr && simulate->isChecked()) {
        verify->setChecked(false);
        verify->setEnabled(false);
    }
    // The unmount is the last step, so a burn refused by an earlier check leaves the disc mounted.
    // A quick answer falls through to true. A slow one returns false now, and its callback runs
    // the whole method again with `unmounted` true, which keeps that run from asking for the
    // unmount a second time. The sender is held in a QPointer because it may be destroyed during
    // the wait; it then arrives as null.
    if (isRecorderDestination(dstDriveRef) && !unmounted &&
        !DiskWait::answerIfQuick(dstDriveRef, DiskRequest::Unmount)) {
        // The system's tools take their time: the checks run again once the disc is
        // unmounted, and the subclass's with them.
        DiskWait::start(window(), dstDriveRef, DiskRequest::Unmount,
                        [this, sender = QPointer<QObject>(sender)](DiskAnswer answer) {
                            if (answer == DiskAnswer::NoAnswer) {
                                discInfo.reset();  // refused; the alert says why
                                return;
                            }
                            destinationUnmounted_ = true;
                            BSburnDisc(sender);
                        });
        return false;
    }
    return true;
}

// Each path returns false: either an alert ends the burn, or a wait is started whose end calls
// BSburnDisc again. `waited` is true in that second run and keeps it from forcing another refresh,
// so a drive that still has no record after its read ends in an alert.
bool BaseLayoutWinCtlr::BurnWithoutDiscRecord(QObject* sender, bool waited) {
    DeviceListManager* drives = updatedDeviceList();
    if (drives == nullptr) {
        showBurnAlert(GuiKey("Media Not Found"), GuiKey("Insert Media"));
        return false;
    }
    // Taken before the refresh, so the switch at the end reports the state of the last finished
    // read. It is reached just when the refresh left the drive not reading.
    const DiscReadiness readiness = drives->DDI_getReadiness(dstDriveRef);
    // A tray closed, or a disc that became ready, since the drive was last read tells nobody:
    // only a read that found no disc stands.
    if (!waited && !drives->isReadingDisc(dstDriveRef) && readiness != DiscReadiness::Read)
        drives->checkDiskStatusProgressRefresh(dstDriveRef, true);
    // Asked again after the refresh, because the refresh itself may have put the drive into
    // reading.
    if (drives->isReadingDisc(dstDriveRef)) {
        // The drive list has not read the disc yet (at launch, one just inserted, one the
        // drive is still reading): the checks run again once it has, and tell what it found.
        DiskWait::startWaitingFor(
            window(), GuiKey("Reading Disc"),
            [ref = dstDriveRef](std::function<void()> done) {
                updatedDeviceList()->whenDiscRead(ref, std::move(done));
            },
            [this, sender = QPointer<QObject>(sender)] {
                destinationRead_ = true;
                BSburnDisc(sender);
            },
            [this] { MoveTrayInBackground(false); });
        return false;
    }
    switch (readiness) {
        case DiscReadiness::TrayOpen:
            showBurnAlert(GuiKey("Tray Opened"), GuiKey("Close Tray"));
            break;
        case DiscReadiness::NotReady:
            showBurnAlert(GuiKey("Disc Not Ready"), GuiKey("Disc Not Ready Message"));
            break;
        // This also takes the Read state: the drive was read, yet there is no disc record.
        default:
            showBurnAlert(GuiKey("Media Not Found"), GuiKey("Insert Media"));
            break;
    }
    return false;
}

void BaseLayoutWinCtlr::SetUpVerifySwitch() {
    auto* verify = outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"));
    if (verify == nullptr)
        return;
    // Hiding alone would not do: the box keeps its tick while hidden, and code that reads it would
    // still see verify as wanted. So it is cleared and disabled too.
    if (!VerifiableLayout(currentLayoutType, formatType)) {
        verify->setChecked(false);
        verify->setEnabled(false);
        verify->hide();
        return;
    }
    verify->setEnabled(true);
    verify->show();
    // The tick comes from the stored default each time Burn is checked, so a change made in an
    // earlier sheet does not carry over unless it was stored.
    verify->setChecked(platform::kit::UserDefaults::standard().boolForKey(PYQVerifyDataKey));
}

// ---- presenting the sheet ----

void BaseLayoutWinCtlr::presentBurnOptionSheet() {
    auto* sheet = outlet<QDialog>(QStringLiteral("burnOptionSheet"));
    if (sheet == nullptr)
        return;
    // The values go into the boxes first, because the fitting after them overrides both box and
    // value where the drive or disc demands it.
    ShowOptionValues();
    BSToggleSmartSwitch(nullptr);
    // The three buttons are disabled while the sheet is put up and brought to the front, so no
    // press can start or cancel a burn halfway through.
    const char* buttons[] = {"BSburnDiscButton", "BSburnSessionButton",
                             "BScancelBurnOptionsButton"};
    for (const char* name : buttons)
        if (auto* button = outlet<QPushButton>(QString::fromLatin1(name)))
            button->setEnabled(false);
    platform::kit::Sheet::begin(sheet, window(), [this, sheet](int code) {
        sheetDidEndReturnCodeContextInfo(sheet, code, nullptr);
    });
    sheet->raise();
    sheet->activateWindow();
    for (const char* name : buttons)
        if (auto* button = outlet<QPushButton>(QString::fromLatin1(name)))
            button->setEnabled(true);
    // The loop above enabled all three buttons, also one the first fitting had disabled. For a
    // blank DVD-R, for example, Burn Session must be off; this second fitting turns it off again.
    BSToggleSmartSwitch(nullptr);
}

// The switches start from the values the burn is given (a window's own defaults, or what the
// last burn used); the fitting that follows changes both together.
void BaseLayoutWinCtlr::ShowOptionValues() {
    // Smart and verify are not in this table: the smart switch keeps the state it has, and
    // SetUpVerifySwitch has set the verify switch during the Burn check.
    const std::pair<const char*, bool> values[] = {{"BSsaoSwitch", useSAO},
                                                   {"BSsimulateSwitch", simulateWrite},
                                                   {"BSbufferUnderrunSwitch", bufferUnderRunOn},
                                                   {"BScdTextSwitch", useCDText}};
    for (const auto& [name, on] : values)
        if (auto* box = outlet<QCheckBox>(QString::fromLatin1(name)))
            box->setChecked(on);
}

void BaseLayoutWinCtlr::sheetDidEndReturnCodeContextInfo(QDialog* /*sheet*/, int /*returnCode*/,
                                                         void* /*contextInfo*/) {}

// ---- fitting the switches ----

void BaseLayoutWinCtlr::ApplyBurnDiscDefault() {
    // Leaves Burn Disc as the one start button that can be pressed: it answers Return, and Burn
    // Session is disabled although it has been given a key.
    auto* disc = outlet<QPushButton>(QStringLiteral("BSburnDiscButton"));
    auto* session = outlet<QPushButton>(QStringLiteral("BSburnSessionButton"));
    AnswerReturn(disc, session, QStringLiteral("s"));
    if (session != nullptr)
        session->setEnabled(false);
    if (disc != nullptr)
        disc->setEnabled(true);
}

// Unlike its counterpart this leaves the enabled state of Burn Disc alone. Whether a disc may also
// be closed depends on the medium, so FitSheetToDisc disables that button itself where needed.
void BaseLayoutWinCtlr::ApplyBurnSessionDefault() {
    auto* disc = outlet<QPushButton>(QStringLiteral("BSburnDiscButton"));
    auto* session = outlet<QPushButton>(QStringLiteral("BSburnSessionButton"));
    AnswerReturn(session, disc, QStringLiteral("d"));
    if (session != nullptr)
        session->setEnabled(true);
}

void BaseLayoutWinCtlr::turnSAOOffWhenSmart() {
    auto* smart = outlet<QCheckBox>(QStringLiteral("BSsmartSwitch"));
    if (smart == nullptr || !smart->isChecked())
        return;
    if (auto* sao = outlet<QCheckBox>(QStringLiteral("BSsaoSwitch")))
        sao->setChecked(false);
    // The value is changed even if the switch does not exist, so the setting does not depend on
    // the widget; turnSAOOn does the same.
    useSAO = false;
}

void BaseLayoutWinCtlr::turnSAOOn() {
    if (auto* sao = outlet<QCheckBox>(QStringLiteral("BSsaoSwitch")))
        sao->setChecked(true);
    useSAO = true;
}

void BaseLayoutWinCtlr::showBurnAlert(const char* titleKey, const char* messageKey) {
    showBurnAlert(GuiString(titleKey), GuiString(messageKey));
}

void BaseLayoutWinCtlr::showBurnAlert(const QString& title, const QString& message) {
    AlertOnWindow(window(), title, message);
}

// Refits the whole sheet, both on a click of the smart switch and from presentBurnOptionSheet. The
// steps run from general to particular and the last word wins: smart switch, underrun protection,
// CD-Text, kind of disc, then the drive and layout rules at the end. Moving a step changes which
// rule prevails. With one of the five switches absent nothing is fitted.
void BaseLayoutWinCtlr::BSToggleSmartSwitch(QObject* /*sender*/) {
    auto* smart = outlet<QCheckBox>(QStringLiteral("BSsmartSwitch"));
    auto* underrun = outlet<QCheckBox>(QStringLiteral("BSbufferUnderrunSwitch"));
    auto* sao = outlet<QCheckBox>(QStringLiteral("BSsaoSwitch"));
    auto* cdText = outlet<QCheckBox>(QStringLiteral("BScdTextSwitch"));
    auto* simulate = outlet<QCheckBox>(QStringLiteral("BSsimulateSwitch"));
    if (smart == nullptr || underrun == nullptr || sao == nullptr || cdText == nullptr ||
        simulate == nullptr)
        return;
    const DeviceListManager* drives = updatedDeviceList();
    const int index = drives != nullptr ? drives->getIndexOfDeviceByRef(dstDriveRef) : -1;
    const bool recorder = isRecorderDestination(dstDriveRef);
    // Without a drive list the index is -1 and this is false, which turns the protection off
    // below.
    const bool burnProof = drives != nullptr && drives->driveSupportBurnProof(index);

    const bool smartOn = smart->isChecked();
    // Smart burning locks these three switches; a later step may lock one again even with smart
    // off.
    for (QCheckBox* box : {underrun, sao, cdText})
        box->setEnabled(!smartOn);
    if (!smartOn)
        simulate->setEnabled(true);
    // Protection is on wherever the recorder has it, unless the user turned it off; the smart
    // switch does not let the user turn it off.
    if (burnProof && (smartOn || !bufferUnderRunDeclined)) {
        underrun->setChecked(true);
        bufferUnderRunOn = true;
    }
    // A drive without the protection loses both tick and value, whatever the smart switch says.
    // With a drive that has it, a user who declined keeps it off while smart is off, but turning
    // smart on switches it back on.
    if (!burnProof) {
        underrun->setEnabled(false);
        underrun->setChecked(false);
        bufferUnderRunOn = false;
    }

    // A destination that is no recorder can take CD-Text without asking a drive; a recorder needs
    // a drive list and a drive that supports it. The layout is checked before useCDText is tested
    // below, so a value set by that check is the one shown.
    const bool writesCdText = !recorder || (drives != nullptr && drives->driveSupportCDText(index));
    if (writesCdText) {
        if (AudioListModel* audio = audioModel(); audio != nullptr && audio->listData() != nullptr)
            checkForCDText();
    }
    if (writesCdText && useCDText) {
        // Shown, it says what the burn writes: the layout's CD-Text.
        cdText->show();
        cdText->setChecked(true);
        if (smartOn)
            cdText->setEnabled(false);
    } else {
        cdText->setEnabled(false);
        cdText->setChecked(false);
        cdText->hide();
    }

    // Has to follow the smart switch step, which may just have enabled SAO; on a DVD this locks it
    // again. It also picks the default start button, which the rules below can still replace.
    FitSheetToDisc();
    if (recorder && drives != nullptr && drives->isSONYWriteContinueDrive(dstDriveRef)) {
        sao->setEnabled(false);
        sao->setChecked(false);
        useSAO = false;
    }
    // Comes after the drive rule above and so beats it: if both apply, SAO ends up ticked, locked
    // and true, and Burn Disc is the start button left.
    if (recorder && continueOverburn) {
        sao->setEnabled(false);
        sao->setChecked(true);
        useSAO = true;
        ApplyBurnDiscDefault();
    }
    // Overrides the choice made for the disc. A written DVD-R, for example, has just been given
    // Burn Session as default with Burn Disc also enabled; for this format Burn Disc alone
    // remains.
    if (formatType == kDvdVideoFormat && !GDT_OverwritesInPlace(discInfo.get()))
        ApplyBurnDiscDefault();
}

// The simulate switch, SAO and the start buttons by the kind of DVD; a CD leaves the buttons
// as they were given.
void BaseLayoutWinCtlr::FitSheetToDisc() {
    // The SAO and simulate switches are used below without a null check. BSToggleSmartSwitch has
    // tested both before it calls this, and any new caller must do the same. Just the disc button
    // is tested here.
    auto* sao = outlet<QCheckBox>(QStringLiteral("BSsaoSwitch"));
    auto* simulate = outlet<QCheckBox>(QStringLiteral("BSsimulateSwitch"));
    auto* disc = outlet<QPushButton>(QStringLiteral("BSburnDiscButton"));
    // No disc record is treated like a CD: simulation is offered, and SAO and the buttons stay as
    // they are.
    if (discInfo == nullptr || discInfo->mediaType != kGdtMediaDvd) {
        simulate->show();
        simulate->setEnabled(true);
        return;
    }
    // On a DVD the user cannot choose SAO. It starts as off, and the dual layer kinds turn it on
    // further down while the box stays locked.
    sao->setEnabled(false);
    sao->setChecked(false);
    useSAO = false;
    const uint8_t spec = discInfo->dvdSpec;
    const bool blank = discInfo->discStatus == 0;
    // A disc written in place has no test write: the drive would write it.
    const bool inPlace = GDT_OverwritesInPlace(discInfo.get());
    // A spec outside this list leaves with SAO off and locked, but with the simulate switch and
    // the start buttons untouched.
    switch (spec) {
        case kSpecDvdPlusRw:
        case kSpecDvdRam:
        case kSpecDvdPlusR:
        case kSpecDvdPlusRDl:
        case kSpecDvdMinusR:
        case kSpecDvdMinusRDl:
        case kSpecDvdMinusRw:
            break;
        default:
            return;
    }
    // A test write is offered on the three minus kinds, unless the disc is written in place. For
    // the rest, simulateWrite is cleared along with the hidden box; otherwise an earlier choice
    // could turn a real burn into a simulation without any sign of it in the sheet.
    if (!inPlace &&
        (spec == kSpecDvdMinusR || spec == kSpecDvdMinusRDl || spec == kSpecDvdMinusRw)) {
        simulate->show();
        simulate->setEnabled(true);
    } else {
        simulate->hide();
        simulate->setEnabled(false);
        simulate->setChecked(false);
        simulateWrite = false;
    }
    if (spec == kSpecDvdPlusRDl || spec == kSpecDvdMinusRDl) {
        sao->setChecked(true);
        useSAO = true;
    }
    // A DVD-RW that is not written in place gets Burn Disc alone even when it holds data; the
    // other kinds must be blank for that. A blank DVD+R therefore stops here, while a written
    // DVD+R goes on to Burn Session, as does a disc written in place, blank or not.
    if (!inPlace && (spec == kSpecDvdMinusRw || blank)) {
        ApplyBurnDiscDefault();
        return;
    }
    // Here a written DVD-R ends with Burn Session as default and Burn Disc still enabled, a
    // written DVD+R with Burn Session alone.
    ApplyBurnSessionDefault();
    // Only a DVD-R keeps Burn Disc for a disc that is not blank.
    if (spec != kSpecDvdMinusR && spec != kSpecDvdMinusRDl && disc != nullptr)
        disc->setEnabled(false);
}

// ---- the switches ----

void BaseLayoutWinCtlr::BStoggleSimulate(QObject* /*sender*/) {
    auto* simulate = outlet<QCheckBox>(QStringLiteral("BSsimulateSwitch"));
    auto* verify = outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"));
    if (simulate == nullptr || verify == nullptr)
        return;
    // A simulated burn leaves nothing on the disc to compare, so verify is cleared and locked.
    // Turning simulation off unlocks it but does not bring the earlier tick back.
    simulateWrite = simulate->isChecked();
    if (simulateWrite)
        verify->setChecked(false);
    verify->setEnabled(!simulateWrite);
}

void BaseLayoutWinCtlr::BStoggleBufferUnderrun(QObject* /*sender*/) {
    if (auto* underrun = outlet<QCheckBox>(QStringLiteral("BSbufferUnderrunSwitch"))) {
        bufferUnderRunOn = underrun->isChecked();
        // Remembers that the user said no, as opposed to a drive that lacks the protection.
        // BSToggleSmartSwitch reads this and would otherwise tick the box again at its next
        // fitting. That method sets bufferUnderRunOn without touching this mark.
        bufferUnderRunDeclined = !bufferUnderRunOn;
    }
}

void BaseLayoutWinCtlr::BStoggleUseSAO(QObject* /*sender*/) {
    auto* sao = outlet<QCheckBox>(QStringLiteral("BSsaoSwitch"));
    if (sao == nullptr)
        return;
    // True for a DVD-RW that is not written in place. It also implies a disc record, which the
    // test of discStatus below relies on.
    const bool dvdRw = discInfo != nullptr && discInfo->dvdSpec == kSpecDvdMinusRw &&
                       !GDT_OverwritesInPlace(discInfo.get());
    useSAO = sao->isChecked();
    // With SAO on, just a blank DVD-RW of this kind is moved to Burn Disc; with SAO off, one that
    // holds data is as well.
    if (useSAO) {
        if (dvdRw && discInfo->discStatus == 0)
            ApplyBurnDiscDefault();
        return;
    }
    // CD-Text is written session-at-once only.
    if (auto* cdText = outlet<QCheckBox>(QStringLiteral("BScdTextSwitch")))
        cdText->setChecked(false);
    useCDText = false;
    if (dvdRw)
        ApplyBurnDiscDefault();
}

// The counterpart of BStoggleUseSAO: ticking CD-Text brings SAO with it, and there unticking SAO
// drops CD-Text. Unticking CD-Text leaves SAO as it is, since SAO is of use without it.
void BaseLayoutWinCtlr::BSToggleCDTextSwitch(QObject* /*sender*/) {
    auto* cdText = outlet<QCheckBox>(QStringLiteral("BScdTextSwitch"));
    if (cdText == nullptr)
        return;
    useCDText = cdText->isChecked();
    if (!useCDText)
        return;
    if (auto* sao = outlet<QCheckBox>(QStringLiteral("BSsaoSwitch")))
        sao->setChecked(true);
    useSAO = true;
}

void BaseLayoutWinCtlr::BSupdateSpeed(QObject* sender) {
    auto* slider = outlet<QSlider>(QStringLiteral("BSspeedSlider"));
    auto* recommended = outlet<QCheckBox>(QStringLiteral("BSrecommendedSwitch"));
    if (slider == nullptr || recommended == nullptr)
        return;
    // A null sender is a call from code and leaves the recommended tick alone. A control other
    // than the recommended switch clears it, unless the slider still stands at the recommended
    // position. While no recommended speed is known, such a sender clears it in any case.
    if (sender != nullptr && sender != recommended &&
        (currentRecommendedSpeed < 0 ||
         slider->value() != PositionOfSpeed(currentRecommendedSpeed)))
        recommended->setChecked(false);
    if (recommended->isChecked() && isRecorderDestination(dstDriveRef)) {
        // The slider is moved by code here; without the blocker its value change would be
        // signalled as if the user had dragged it.
        const QSignalBlocker quiet(slider);
        // With no recommended speed known, the fastest position is taken and remembered as the
        // recommended one, so the next call finds it.
        if (currentRecommendedSpeed == -1) {
            slider->setValue(slider->maximum());
            currentRecommendedSpeed = SpeedAtPosition(slider->maximum());
        } else {
            slider->setValue(PositionOfSpeed(currentRecommendedSpeed));
        }
    }
    moveCurrentSpeedTextMapping(outlet<QLabel>(QStringLiteral("BScurSpeedField")), slider);
    // Read from the slider after it may have been moved. If the user ticks recommended with the
    // slider at 3 and the recommended speed sits at 5, the slider goes to 5 and both text and
    // burningSpeed follow from 5.
    burningSpeed = static_cast<uint32_t>(SpeedAtPosition(slider->value()));
}

// ---- leaving the sheet ----

void BaseLayoutWinCtlr::BSCancelSheet(QObject* /*sender*/) {
    if (auto* popUp = outlet<platform::kit::PopUpButton>(QStringLiteral("layoutDstDriveButton")))
        popUp->setEnabled(true);
    // Gives back what was taken for the burn: both drives become ready before the notification
    // goes out, so that whoever reacts to it reads the new status.
    DeviceListManager* drives = updatedDeviceList();
    if (drives != nullptr) {
        drives->updateStatusStatus(dstDriveRef, kDriveReady);
        drives->updateStatusStatus(srcDriveRef, kDriveReady);
    }
    PostStatusChanged();
    auto* outline = outlet<platform::kit::OutlineView>(QStringLiteral("dataLayoutView"));
    if (currentLayoutType == kLayoutMP3)
        RestoreMp3Layout([outline] {
            NotificationCenter::defaultCenter().post(PYQ_FilesAddedNotification,
                                                     static_cast<QObject*>(outline));
        });
    // The source comes first, if it is a real drive. The destination follows just when its disc is
    // not blank, since a blank one has nothing to mount. Cancelling a copy from drive A to a
    // written disc in drive B gives A, then B.
    std::vector<deviceRef> toMount;
    if (srcDriveRef != kImageFileDeviceRef && srcDriveRef != kNoDeviceRef)
        toMount.push_back(srcDriveRef);
    if (isRecorderDestination(dstDriveRef) && drives != nullptr &&
        drives->DDI_getDiscStatus(dstDriveRef) != 0)
        toMount.push_back(dstDriveRef);
    MountInTurn(window(), std::move(toMount));
    for (const char* name : {"audioLayoutView", "vcdLayoutView"})
        if (auto* table = outlet<platform::kit::TableView>(QString::fromLatin1(name)))
            table->clearSelection();
    if (outline != nullptr)
        outline->clearSelection();
    if (auto* sheet = outlet<QDialog>(QStringLiteral("burnOptionSheet"))) {
        sheet->hide();
        platform::kit::Sheet::end(sheet, 1);
    }
    // Outside the test for the sheet, so the locks are released even if there is no sheet to
    // close.
    releaseBurnLocks();
}

void BaseLayoutWinCtlr::PSWaitOK(QObject* /*sender*/) {}

void BaseLayoutWinCtlr::PSWaitCancel(QObject* /*sender*/) {}

// ---- the drive panel's Eject and Erase ----

void BaseLayoutWinCtlr::BSeject(QObject* /*sender*/) {
    if (!isRecorderDestination(dstDriveRef))
        return;
    // Statuses 0 and -1 both lead to an eject, and any other value to loading the tray. A status
    // of 1, for example, gives true, which means load.
    const int16_t tray = GDT_TrayStatus(dstDriveRef);
    MoveTrayInBackground(tray != 0 && tray != -1);
}

void BaseLayoutWinCtlr::MoveTrayInBackground(bool load) {
    // Until the callback clears this, waitForDriveProgressFunction may treat the disc record it
    // gets as that of the disc on its way out.
    trayMoving_ = true;
    // Done after the drive list's refresh that the eject started.
    MoveTrayOnWorker(dstDriveRef, load, alive_.flag, [this] { trayMoving_ = false; });
}

void BaseLayoutWinCtlr::BSerase(QObject* /*sender*/) {
    EraseController& erase = sharedEraseController();
    erase.setDeviceRef(dstDriveRef);
    platform::kit::Window* dialog = erase.window();
    // The size must be settled before the frame is read, as the width goes into the centring. With
    // a window at x 100 and 800 wide and a dialog 400 wide, x becomes 100 + 200 = 300. Frame y
    // counts upwards, so y + height is the top edge: y 50 and height 600 give 650, less 30 is 620.
    dialog->adjustSize();
    const QRect here = window()->frame();
    const QRect there = dialog->frame();
    dialog->setFrameTopLeftPoint(QPoint(here.x() + (here.width() - there.width()) / 2,
                                        here.y() + here.height() - kEraseDialogDrop));
    erase.showWindow();
    dialog->makeKeyAndOrderFront();
}

// ---- the two polls ----

void BaseLayoutWinCtlr::waitForDriveProgressFunction(platform::kit::Timer& timer) {
    // Runs at each tick while the window waits for a blank disc. No record or a stale one means
    // wait on, a written disc is ejected, and a blank disc ends the wait and leads to the burn
    // options sheet. An image file destination keeps the record it has.
    DeviceListManager* drives = updatedDeviceList();
    if (dstDriveRef != kImageFileDeviceRef)
        discInfo = drives != nullptr ? drives->DDI_getDiscInfo(dstDriveRef) : nullptr;
    auto* field = outlet<QLabel>(QStringLiteral("PSWaitTextField"));
    auto* ok = outlet<QPushButton>(QStringLiteral("PSWaitOKButton"));
    // While the drive list re-reads the drive, the record of the disc just ejected may still
    // stand for a disc inserted since.
    const bool stale = discInfo != nullptr && discInfo == ejectedDisc_ &&
                       (trayMoving_ || (drives != nullptr && drives->pendingRefreshes() > 0));
    // The mark is dropped once the record differs, or once tray and refresh are both done. Suppose
    // a written disc is ejected: the next ticks see the same record and wait instead of ejecting
    // again. If the record is still there after everything has settled, it is believed and the
    // disc is ejected once more.
    if (!stale)
        ejectedDisc_.reset();
    if (discInfo == nullptr || stale) {
        if (ok != nullptr && ok->isEnabled() && field != nullptr)
            field->setText(GuiString(GuiKey("Waiting For Blank Disc")));
        return;
    }
    if (discInfo->discStatus != 0) {
        // Kept for comparison with the record of the next tick, and set before the tray starts to
        // move.
        ejectedDisc_ = discInfo;
        MoveTrayInBackground(false);
        if (field != nullptr)
            field->setText(GuiString(GuiKey("Insert Blank Media")));
        if (ok != nullptr)
            ok->setEnabled(true);
        return;
    }
    // The timer is stopped and its pointer cleared before anything is shown, so no further tick
    // can present the sheet twice and startWaitForDriveTimer can make a new timer later.
    timer.invalidate();
    waitForDriveTimer = nullptr;
    if (window()->isMiniaturized())
        window()->deminiaturize();
    // The wait sheet has to be gone first, because the options sheet is attached to the same
    // window at the end.
    if (auto* wait = outlet<QDialog>(QStringLiteral("PSWaitWindow"))) {
        wait->hide();
        platform::kit::Sheet::end(wait, 1);
    }
    if (ok != nullptr)
        ok->setEnabled(true);
    const int index = drives != nullptr ? drives->getIndexOfDeviceByRef(dstDriveRef) : -1;
    // The speed mask of the new disc comes before the slider that is set up after it.
    deviceSpeed = speedMaskForDisc(*discInfo, index);
    setupSpeedSlider(index);
    // Sets a starting point that presentBurnOptionSheet then shows and fits. For a CD the SAO
    // value and the Return key on Burn Disc can stand; for a DVD FitSheetToDisc decides both anew.
    turnSAOOn();
    AnswerReturn(outlet<QPushButton>(QStringLiteral("BSburnDiscButton")),
                 outlet<QPushButton>(QStringLiteral("BSburnSessionButton")), QStringLiteral("s"));
    // Claims the recorder: another Burn on it is refused as busy, and the destination cannot be
    // changed. BSCancelSheet undoes both.
    if (dstDriveRef != kImageFileDeviceRef) {
        if (drives != nullptr)
            drives->updateStatusStatus(dstDriveRef, kDriveBurning);
        if (auto* popUp =
                outlet<platform::kit::PopUpButton>(QStringLiteral("layoutDstDriveButton")))
            popUp->setEnabled(false);
    }
    PostStatusChanged();
    presentBurnOptionSheet();
}

void BaseLayoutWinCtlr::startWaitForDriveTimer() {
    // A second call while the timer runs does nothing, so there is one poll at a time. It fires
    // once a second and repeats until it is invalidated.
    if (waitForDriveTimer == nullptr)
        waitForDriveTimer = platform::kit::Timer::scheduled(
            1.0, true, [this](platform::kit::Timer& timer) { waitForDriveProgressFunction(timer); },
            window());
}

void BaseLayoutWinCtlr::stopWaitForDriveTimer() {
    if (waitForDriveTimer != nullptr)
        waitForDriveTimer->invalidate();
    // The cleared pointer is what lets startWaitForDriveTimer start again.
    waitForDriveTimer = nullptr;
}

void BaseLayoutWinCtlr::waitForThreadTimerFunction(platform::kit::Timer& timer) {
    if (!threadsFinished)
        return;
    timer.invalidate();
    waitForThreadTimer = nullptr;
    // Reset before the burn starts, so that a later wait does not take this finish for its own.
    threadsFinished = false;
    // The window stands in as sender: its tag (0) asks for no closed disc.
    BSstartDiscBurn(window());
}

}  // namespace gui
