// The destination drive panel: the pop-up of recorders and image writers, the state of the
// chosen destination and the write speeds it offers.

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cstdlib>

#include "Engine/Speeds/WriteSpeeds.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DriveStateShown.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Resources/Bundle.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TabView.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"

namespace gui {
namespace {

using platform::kit::PopUpButton;

// setupSpeedSlider compares the medium's profile with this to set isDVDRAM, which makes one slider
// step 1x instead of 2x.
constexpr uint16_t kDvdRamProfile = 0x12;
// GDT_GetMediaSpeed sets the write-once answer for CD media only.
constexpr uint32_t kNoWriteOnceAnswer = 0xFFFFFFFF;
// The speeds a medium that reports its range but no drive mask is offered from its lowest.
constexpr int kSpeedSeries[] = {1, 2, 4, 8, 12, 16};

// Pairs a disc kind with the string key of its text. The key is not display text yet: DiscLine
// passes it through GuiString.
struct KindKey {
    uint32_t kind;
    const char* key;
};

// The kind text of each DiscTypeEnum; any other kind is "Unknown Disc".
constexpr KindKey kDiscKindKeys[] = {
    {kNoDisc, GuiKey("No Disc")},
    {kDataCD, GuiKey("Data Disc")},
    {kAudioCD, GuiKey("Audio Disc")},
    {kMixedModeCD, GuiKey("Mixed Mode Disc")},
    {kCDExtra, GuiKey("CD Extra Disc")},
    {kCDI, GuiKey("CDI Disc")},
    {kCDROMXA, GuiKey("CDXA Disc")},
    {kBlankCD, GuiKey("Blank Disc")},
    {kDVDROM, GuiKey("DVD-ROM Disc")},
    {kDVDMinusR, GuiKey("DVD-R Disc")},
    {kDVDMinusRW, GuiKey("DVD-RW Disc")},
    {kDVDPlusR, GuiKey("DVD+R Disc")},
    {kDVDPlusRDL, GuiKey("DVD+R DL Disc")},
    {kDVDRAM, GuiKey("DVD-RAM Disc")},
    {kDVDPlusRW, GuiKey("DVD+RW Disc")},
    {kBlankDVD, GuiKey("Blank DVD")},
    {kDVDMinusRDL, GuiKey("DVD-R DL Disc")},
};

// The DVD kind of a blank DVD by its dvdSpec (1 to 8); any other is "Unknown DVD Disc".
constexpr const char* kDvdKindKeys[] = {
    GuiKey("Unknown DVD Disc"), GuiKey("DVD-ROM Disc"), GuiKey("DVD-R Disc"),
    GuiKey("DVD-RW Disc"),      GuiKey("DVD+R Disc"),   GuiKey("DVD+RW Disc"),
    GuiKey("DVD+R DL Disc"),    GuiKey("DVD-RAM Disc"), GuiKey("DVD-R DL Disc"),
};

// Searches the table in order, so the entries need not be sorted by kind and gaps between kinds do
// no harm.
const char* DiscKindKey(uint32_t kind) {
    for (const KindKey& entry : kDiscKindKeys)
        if (entry.kind == kind)
            return entry.key;
    return GuiKey("Unknown Disc");
}

// The dvdSpec is used directly as the table index, so the order of kDvdKindKeys matters: 2 gives
// "DVD-R Disc" and 8 gives "DVD-R DL Disc". The bounds check sends 9 and above to entry 0, the
// unknown text.
const char* DvdKindKey(uint8_t dvdSpec) {
    return dvdSpec < std::size(kDvdKindKeys) ? kDvdKindKeys[dvdSpec] : kDvdKindKeys[0];
}

QString StatusLine(const char* stateKey) {
    return QStringLiteral("%1: %2").arg(GuiString(GuiKey("Drive Status")), GuiString(stateKey));
}

// Starts with a comma and a space because DiscLine appends it straight to the kind text.
QString SpaceText(uint64_t bytes, const char* key) {
    return QStringLiteral(", %1 %2").arg(VYRUtils::bytesToString(bytes), GuiString(key));
}

QString SpeedText(int speed) {
    return QStringLiteral("%1x").arg(speed);
}

// "~/..." for a path inside the home folder.
QString AbbreviatedPath(const QString& path) {
    // The slash in the test keeps a sibling folder out: with a home of /home/user,
    // /home/user/a.iso becomes ~/a.iso, but /home/user2/a.iso stays whole. The home folder itself
    // becomes a bare ~.
    const QString home = QDir::homePath();
    if (path == home || path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

// The medium's own speeds when the drive's mask offers none: the lowest, then the series
// from there while not above the highest; a lowest outside the series stands alone.
std::vector<int> SeriesFrom(int lowest, int highest) {
    // For 4 to 12 this gives 4, 8, 12. For 6 to 12 it gives just 6, since 6 is not in the series.
    // The caller makes sure that lowest is not above highest; otherwise the result could be empty.
    const int* start = std::find(std::begin(kSpeedSeries), std::end(kSpeedSeries), lowest);
    if (start == std::end(kSpeedSeries))
        return {lowest};
    std::vector<int> speeds;
    for (const int* s = start; s != std::end(kSpeedSeries) && *s <= highest; ++s)
        speeds.push_back(*s);
    return speeds;
}

}  // namespace

// True only for a real drive. The two image writers and the empty reference have no medium to ask,
// so callers test this before they query disc info or media speed.
bool BaseLayoutWinCtlr::isRecorderDestination(deviceRef ref) {
    return ref != kNoDeviceRef && ref != kImageFileDeviceRef && ref != kIsoWriterDeviceRef;
}

// ---- the pop-up and the destination ----

void BaseLayoutWinCtlr::deviceListDidChange() {
    // Taken before anything below replaces dstDriveRef, so that the same recorder can be found
    // again in the rebuilt list.
    const deviceRef remembered = dstDriveRef;
    const DeviceListManager* drives = updatedDeviceList();
    auto* popUp = outlet<PopUpButton>(QStringLiteral("layoutDstDriveButton"));
    if (popUp != nullptr) {
        // Emptying and refilling the pop-up moves its current item. Signals stay blocked
        // meanwhile, and LayoutUpdateDrive is called once at the end instead.
        const QSignalBlocker quiet(popUp);
        popUp->removeAllItems();
        const int count = drives != nullptr ? drives->numberOfAllDrives() : 0;
        for (int i = 0; i < count; ++i) {
            if (!drives->isSupportedDrive(i))
                continue;
            // The ISO writer is listed in data windows only, and the CD image writer in each kind
            // of window. Other supported drives appear under their own title.
            if (drives->isCDImageWriter(i))
                popUp->addItemWithTitle(GuiString(GuiKey("CD Image Writer")));
            else if (!drives->isISOImageWriter(i))
                popUp->addItemWithTitle(drives->titleOfDriveByIndexInterface(i, true));
            else if (currentLayoutType == kLayoutData)
                popUp->addItemWithTitle(GuiString(GuiKey("ISO Image Writer")));
        }
        // A recorder stays chosen while it is there; an image writer does not.
        const int item = isRecorderDestination(remembered) && drives != nullptr
                             ? drives->getIndexOfWriterByRef(remembered)
                             : 0;
        // The index is capped at the last item, because the remembered drive's index can lie
        // beyond what this pop-up lists. An empty pop-up is left without a selection.
        if (popUp->count() > 0)
            popUp->selectItemAtIndex(std::min(item, popUp->count() - 1));
    }
    // Before the drive list exists nothing is known of any destination.
    if (drives == nullptr)
        dstDriveRef = kNoDeviceRef;
    else if (drives->numberOfSupportedDrives() < 2)
        dstDriveRef = kImageFileDeviceRef;
    else
        dstDriveRef = drives->getWriterRefByIndex(
            popUp != nullptr ? std::max(popUp->indexOfSelectedItem(), 0) : 0);
    // Called directly, so the image path and the panel follow the new destination even when the
    // pop-up is missing or its choice stayed the same.
    LayoutUpdateDrive(nullptr);
}

void BaseLayoutWinCtlr::LayoutUpdateDrive(QObject* /*sender*/) {
    const DeviceListManager* drives = updatedDeviceList();
    auto* popUp = outlet<PopUpButton>(QStringLiteral("layoutDstDriveButton"));
    // With two drives or fewer the pop-up is not consulted, and the destination set by
    // deviceListDidChange stands. An empty pop-up reports -1, which is raised to 0.
    if (drives != nullptr && drives->numberOfAllDrives() > 2 && popUp != nullptr)
        dstDriveRef = drives->getWriterRefByIndex(std::max(popUp->indexOfSelectedItem(), 0));
    // The path must be set before the panel is drawn: FillImageWriterPanel reads it, and with an
    // empty path it would ask for an image and disable Burn.
    SetDefaultImagePaths();
    RefreshPanel(true);
}

void BaseLayoutWinCtlr::deviceStatusDidChange() {
    // The destination is still the same, so the disc info used for the session list is not fetched
    // again here.
    RefreshPanel(false);
}

// Updates the panel first, for each kind of window, and only then looks at the session list.
// takeDiscInfo is true when the destination may have changed and false for a mere status change.
void BaseLayoutWinCtlr::RefreshPanel(bool takeDiscInfo) {
    const DeviceListManager* drives = updatedDeviceList();
    // Without a drive list the status passed is kDriveReady. It matters only for a recorder, since
    // the other destinations are handled before the status is read.
    updateDriveStatusField(drives != nullptr ? drives->statusOfDevice(dstDriveRef) : kDriveReady);
    // A data window with its options open shows the destination's previous sessions.
    auto* drawer = outlet<platform::kit::Drawer>(QStringLiteral("optionsDrawer"));
    if (currentLayoutType != kLayoutData || drawer == nullptr ||
        drawer->state() != platform::kit::Drawer::State::Open)
        return;
    if (takeDiscInfo && isRecorderDestination(dstDriveRef) && drives != nullptr)
        discInfo = drives->DDI_getDiscInfo(dstDriveRef);
    auto* tabs = outlet<platform::kit::TabView>(QStringLiteral("ISO9660_iso9660TabView"));
    // The session list is refreshed only while its tab is in front.
    if (tabs != nullptr && tabs->identifierOfSelectedItem() == QStringLiteral("2"))
        updateISO9660SessionInfo();
}

// The project's name without its own extension: an image of "Backup.qmdata" is "Backup.iso".
QString BaseLayoutWinCtlr::ImageBaseName() {
    // Without a document the window title serves as the name. "[*]" is Qt's placeholder for the
    // modified mark and must not end up in a file name.
    if (document() == nullptr)
        return window() != nullptr ? window()->windowTitle().remove(QStringLiteral("[*]"))
                                   : QString();
    QString name = document()->displayName();
    for (const QString& extension : document()->writableExtensions()) {
        const QString suffix = u'.' + extension;
        // The size test keeps a name that is nothing but an extension, such as ".qmdata", from
        // becoming empty. Case is ignored, and the loop stops after one match, so at most one
        // extension is removed.
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive)) {
            name.chop(suffix.size());
            break;
        }
    }
    return name;
}

// Fills in a path only for the current image writer and only while it is empty. A file the user
// picked is therefore kept, and so is an earlier default when the project is renamed later.
void BaseLayoutWinCtlr::SetDefaultImagePaths() {
    const QString name = ImageBaseName();
    const QString documents = VYRUtils::getUserDocumentDirectoryPath();
    if (dstDriveRef == kImageFileDeviceRef && cdImageWriterPath.isEmpty())
        cdImageWriterPath = documents + QStringLiteral("%1.%2").arg(name, QStringLiteral("qrz"));
    else if (dstDriveRef == kIsoWriterDeviceRef && ISOImageWriterPath.isEmpty())
        ISOImageWriterPath = documents + QStringLiteral("%1.%2").arg(name, QStringLiteral("iso"));
}

// ---- the panel ----

void BaseLayoutWinCtlr::updateDriveStatusField(int status) {
    if (!audioSwappingFinished)
        if (auto* options = outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton")))
            options->setEnabled(false);
    if (dstDriveRef == kImageFileDeviceRef || dstDriveRef == kIsoWriterDeviceRef) {
        FillImageWriterPanel();
        return;
    }
    auto* statusField = outlet<QLabel>(QStringLiteral("layoutDeviceStatusField"));
    auto* discField = outlet<QLabel>(QStringLiteral("layoutDiscTypeField"));
    // With no destination both lines read as not available, and the three buttons that act on a
    // disc are disabled.
    if (dstDriveRef == kNoDeviceRef) {
        if (statusField != nullptr)
            statusField->setText(StatusLine(GuiKey("N/A")));
        if (discField != nullptr)
            discField->setText(GuiString(GuiKey("N/A")));
        for (const char* name :
             {"layoutEjectButton", "layoutEraseButton", "layoutBurnOptionsButton"})
            if (auto* button = outlet<QPushButton>(QString::fromLatin1(name)))
                button->setEnabled(false);
        return;
    }
    FillRecorderPanel(status);
}

// Undoes what FillRecorderPanel shows, and the other way round: the two share the same widgets, so
// a button shown or hidden in one needs its counterpart in the other.
void BaseLayoutWinCtlr::FillImageWriterPanel() {
    if (auto* image = outlet<QLabel>(QStringLiteral("layoutDeviceInterfaceImage")))
        image->setPixmap(platform::kit::Bundle::main().image(QStringLiteral("cdimage")).pixmap(32));
    if (auto* eject = outlet<QPushButton>(QStringLiteral("layoutEjectButton"))) {
        eject->hide();
        eject->setEnabled(false);
    }
    // Change Image stands where Erase stood.
    if (auto* erase = outlet<QPushButton>(QStringLiteral("layoutEraseButton")))
        erase->hide();
    if (auto* change = outlet<QPushButton>(QStringLiteral("layoutChangeImageButton"))) {
        change->show();
        change->setEnabled(true);
    }
    // The path decides the whole state. When it is empty the status line is blank, the disc line
    // asks for an image and Burn is off; otherwise the status is ready and the disc line shows the
    // shortened path.
    const QString& path =
        dstDriveRef == kIsoWriterDeviceRef ? ISOImageWriterPath : cdImageWriterPath;
    if (auto* statusField = outlet<QLabel>(QStringLiteral("layoutDeviceStatusField")))
        statusField->setText(path.isEmpty() ? QString() : StatusLine(GuiKey("Drive Ready")));
    if (auto* discField = outlet<QLabel>(QStringLiteral("layoutDiscTypeField")))
        discField->setText(path.isEmpty() ? GuiString(GuiKey("Choose Image"))
                                          : AbbreviatedPath(path));
    if (auto* options = outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton")))
        options->setEnabled(!path.isEmpty() && audioSwappingFinished);
}

void BaseLayoutWinCtlr::FillRecorderPanel(int status) {
    const DeviceListManager* drives = updatedDeviceList();
    if (auto* image = outlet<QLabel>(QStringLiteral("layoutDeviceInterfaceImage"))) {
        // The picture is looked up by the drive's interface name in lower case. Without a drive
        // list the name is empty.
        const QString interface =
            drives != nullptr ? drives->driveInterface(drives->getIndexOfDeviceByRef(dstDriveRef))
                              : QString();
        image->setPixmap(platform::kit::Bundle::main().image(interface.toLower()).pixmap(32));
    }
    if (auto* eject = outlet<QPushButton>(QStringLiteral("layoutEjectButton")))
        eject->show();
    if (auto* change = outlet<QPushButton>(QStringLiteral("layoutChangeImageButton")))
        change->hide();
    if (auto* erase = outlet<QPushButton>(QStringLiteral("layoutEraseButton")))
        erase->show();
    // This is the status the caller passed in. It governs the buttons and the status line, while
    // the disc line below asks the drive again.
    const bool ready = status == kDriveReady;
    for (const char* name : {"layoutEjectButton", "layoutEraseButton"})
        if (auto* button = outlet<QPushButton>(QString::fromLatin1(name)))
            button->setEnabled(ready);
    if (auto* options = outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton")))
        options->setEnabled(ready && audioSwappingFinished);
    if (auto* statusField = outlet<QLabel>(QStringLiteral("layoutDeviceStatusField"))) {
        const char* key =
            drives != nullptr ? driveStateShown(*drives, dstDriveRef).statusKey : nullptr;
        // A drive that is not ready, or has no status key, shows the busy text alone, without the
        // "Drive Status" prefix that StatusLine adds.
        statusField->setText(!ready || key == nullptr ? GuiString(GuiKey("Drive Busy"))
                                                      : StatusLine(key));
    }
    auto* discField = outlet<QLabel>(QStringLiteral("layoutDiscTypeField"));
    if (discField == nullptr)
        return;
    // This check also protects DiscLine, which uses the drive list without a null test. The status
    // argument would not do, because callers pass kDriveReady when there is no list.
    const bool driveReady = drives != nullptr && drives->statusOfDevice(dstDriveRef) == kDriveReady;
    discField->setText(driveReady ? DiscLine() : QString());
}

// Needs an existing drive list and a ready drive; FillRecorderPanel checks both. A disc key from
// driveStateShown wins over everything else. Otherwise the kind text comes first, followed by free
// space for blank media or used space for the rest.
QString BaseLayoutWinCtlr::DiscLine() {
    const DeviceListManager* drives = updatedDeviceList();
    if (const char* key = driveStateShown(*drives, dstDriveRef).discKey)
        return GuiString(key);
    const uint32_t kind = drives->DDI_getDiscTypeEnum(dstDriveRef);
    QString line = GuiString(DiscKindKey(kind));
    if (kind == kBlankCD)
        return line + SpaceText(drives->DDI_getFreeSpace(dstDriveRef), GuiKey("Free"));
    if (kind == kBlankDVD) {
        // Stores the result in the shared discInfo member. If it is null the line keeps the plain
        // "Blank DVD" text; with a dvdSpec of 2 it joins the texts of "Blank Disc" and "DVD-R
        // Disc".
        discInfo = drives->DDI_getDiscInfo(dstDriveRef);
        if (discInfo != nullptr)
            line = QStringLiteral("%1 %2").arg(GuiString(GuiKey("Blank Disc")),
                                               GuiString(DvdKindKey(discInfo->dvdSpec)));
        return line + SpaceText(drives->DDI_getFreeSpace(dstDriveRef), GuiKey("Free"));
    }
    // An empty drive has no space to report, so this must return before the used space is added.
    if (kind == kNoDisc)
        return line;
    line += SpaceText(drives->DDI_getUsedSpace(dstDriveRef), GuiKey("Used"));
    if (drives->DDI_getDiscStatus(dstDriveRef) == 1)
        line += QStringLiteral(" - %1").arg(GuiString(GuiKey("Closed Disc")));
    return line;
}

// ---- the image file ----

void BaseLayoutWinCtlr::LayoutChangeImage(QObject* /*sender*/) {
    getDstImageFile();
}

void BaseLayoutWinCtlr::getDstImageFile() {
    // Only the image writers have a file to choose; for a recorder or no destination no sheet
    // opens.
    if (dstDriveRef != kImageFileDeviceRef && dstDriveRef != kIsoWriterDeviceRef)
        return;
    if (imageSavePanel_ == nullptr)
        imageSavePanel_ = std::make_unique<platform::kit::SavePanel>();
    platform::kit::SavePanel& panel = *imageSavePanel_;
    const bool iso = dstDriveRef == kIsoWriterDeviceRef;
    const QString extension = iso ? QStringLiteral("iso") : QStringLiteral("qrz");
    const QString& path = iso ? ISOImageWriterPath : cdImageWriterPath;
    // Set on each call because one panel serves both writers, and the previous call may have been
    // for the other file type.
    panel.setAllowedFileTypes({extension});
    panel.setRequiredFileType(extension);
    if (path.isEmpty()) {
        panel.setDirectory(VYRUtils::getUserDocumentDirectoryPath());
        panel.setNameFieldStringValue(
            QStringLiteral("%1.%2").arg(GuiString(GuiKey("PYQ_CDImage")), extension));
    } else {
        const QFileInfo file(path);
        panel.setDirectory(file.absolutePath());
        panel.setNameFieldStringValue(file.fileName());
    }
    // The sheet ends later, and dstDriveRef may have changed by then. The copy makes the chosen
    // file go to the writer it was asked for.
    const deviceRef writer = dstDriveRef;
    panel.beginSheetForDirectory(window(), [this, writer](int code) {
        saveCDImagePanelDidEndReturnCodeContextInfo(code, writer);
    });
}

void BaseLayoutWinCtlr::saveCDImagePanelDidEndReturnCodeContextInfo(int returnCode,
                                                                    deviceRef writer) {
    // Cancelling leaves the earlier path in force.
    if (returnCode != platform::kit::kOKButton || imageSavePanel_ == nullptr)
        return;
    const QString chosen = imageSavePanel_->filename();
    if (chosen.isEmpty())
        return;
    // An existing file stays as it is until a burn replaces it.
    (writer == kIsoWriterDeviceRef ? ISOImageWriterPath : cdImageWriterPath) = chosen;
    const DeviceListManager* drives = updatedDeviceList();
    // Redraws for the current destination, which need not be the writer whose path was just
    // stored.
    updateDriveStatusField(drives != nullptr ? drives->statusOfDevice(dstDriveRef) : kDriveReady);
}

// ---- write speeds ----

bool BaseLayoutWinCtlr::isSupportedSpeed(int speed) const {
    return std::find(speedArray.begin(), speedArray.end(), speed) != speedArray.end();
}

// Picks one of four drive masks by DVD or CD and by rewritable or not. Any medium type other than
// DVD counts as CD. Without a drive list the result is 0, a mask with no speeds.
uint32_t BaseLayoutWinCtlr::speedMaskForDisc(const GDT_DiscInfo& disc, int index) const {
    const DeviceListManager* drives = updatedDeviceList();
    if (drives == nullptr)
        return 0;
    const bool dvd = disc.mediaType == kGdtMediaDvd;
    if (disc.bRewritable != 0)
        return dvd ? drives->driveDVDRWSpeed(index) : drives->driveCDRWSpeed(index);
    return dvd ? drives->driveDVDRSpeed(index) : drives->driveCDRSpeed(index);
}

// One step is 2x, so 1x, 2x, 4x and 8x sit at 0, 1, 2 and 4. DVD-RAM uses the speed itself as the
// position.
int BaseLayoutWinCtlr::PositionOfSpeed(int speed) const {
    return isDVDRAM ? speed : speed / 2;
}

// Looks among the offered speeds first, because halving loses the odd ones: a lone 3x sits at
// position 1, where doubling would give 2x. Position 0 means 1x, which doubling would turn into 0.
int BaseLayoutWinCtlr::SpeedAtPosition(int position) const {
    for (const int speed : speedArray)
        if (PositionOfSpeed(speed) == position)
            return speed;
    if (position == 0)
        return 1;
    return isDVDRAM ? position : 2 * position;
}

// With 2, 4, 8 and 16 offered, position 3 means 6x, which is not offered. 4x and 8x are equally
// near, so the lower wins and the result is position 2.
int BaseLayoutWinCtlr::SnappedPosition(int position) const {
    const int speed = SpeedAtPosition(position);
    if (speedArray.empty() || isSupportedSpeed(speed))
        return position;
    // Ascending, so a strictly nearer one must come later: a tie keeps the lower speed.
    int nearest = speedArray.front();
    for (const int candidate : speedArray)
        if (std::abs(candidate - speed) < std::abs(nearest - speed))
            nearest = candidate;
    return PositionOfSpeed(nearest);
}

// Works in three stages: collect candidate speeds from the medium or from the deviceSpeed mask,
// narrow them to the medium's range, then set up the slider. deviceSpeed must be set beforehand.
// speedArray ends up ascending and never empty, which the position methods and the front() and
// back() calls below rely on.
void BaseLayoutWinCtlr::setupSpeedSlider(int /*index*/) {
    uint32_t writeOnce = kNoWriteOnceAnswer;
    uint16_t profile = 0;
    uint16_t lowest = 0;
    uint16_t highest = 0;
    sense = MMC_SenseData{};
    resultCode =
        isRecorderDestination(dstDriveRef)
            ? GDT_GetMediaSpeed(dstDriveRef, &writeOnce, &profile, &lowest, &highest, &sense)
            : 0;
    // After a failed query the range counts as unknown. The zero lowest also rules out the speed
    // series further down.
    if (resultCode != 0)
        lowest = highest = 0;

    std::vector<int> candidates;
    isDVDRAM = profile == kDvdRamProfile;
    if (isDVDRAM) {
        // DVD-RAM ignores the drive's mask and offers each whole speed in the medium's range: 2 to
        // 5 gives 2, 3, 4, 5.
        if (lowest != 0 && lowest <= highest)
            for (int speed = lowest; speed <= highest; ++speed)
                candidates.push_back(speed);
    } else {
        // Bit n stands for 2n, except bit 0, which stands for 1x. A mask of 0x17 has bits 0, 1, 2
        // and 4 set and gives 1, 2, 4, 8.
        for (int bit = 0; bit < 32; ++bit)
            if ((deviceSpeed & (1u << bit)) != 0)
                candidates.push_back(bit == 0 ? 1 : 2 * bit);
    }
    speedArray.clear();
    // A DVD profile, or a CD's write-once answer: the medium told its speeds.
    const bool mediumKnown = profile != 0 || writeOnce != kNoWriteOnceAnswer;
    if (candidates.empty() && mediumKnown && lowest != 0 && lowest <= highest)
        candidates = SeriesFrom(lowest, highest);
    // A bound the medium did not report falls back to the candidates' own end, so it cuts nothing
    // off. With candidates 2, 4, 8, 16 and a medium range of 4 to 8, only 4 and 8 remain.
    const int low = lowest != 0 ? lowest : (candidates.empty() ? 0 : candidates.front());
    const int high = highest != 0 ? highest : (candidates.empty() ? 0 : candidates.back());
    for (const int speed : candidates)
        if (speed >= low && speed <= high)
            speedArray.push_back(speed);
    // The slider needs one speed: the medium's lowest, or 1x when it told none.
    if (speedArray.empty())
        speedArray.push_back(lowest != 0 ? lowest : 1);

    auto* slider = outlet<QSlider>(QStringLiteral("BSspeedSlider"));
    auto* recommended = outlet<QCheckBox>(QStringLiteral("BSrecommendedSwitch"));
    auto* minField = outlet<QLabel>(QStringLiteral("BSminSpeedField"));
    auto* maxField = outlet<QLabel>(QStringLiteral("BSmaxSpeedField"));
    if (slider == nullptr || recommended == nullptr)
        return;
    const int first = speedArray.front();
    const int last = speedArray.back();
    {
        // A new range can push the old value to another position and emit valueChanged. That is
        // held back until the setup is further along.
        const QSignalBlocker quiet(slider);
        slider->setRange(PositionOfSpeed(first), PositionOfSpeed(last));
    }
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setTickInterval(1);
    slider->setTickPosition(QSlider::TicksBelow);
    lastSliderPos = slider->maximum();
    // With one speed there is nothing to choose: the speed is taken, the recommended switch is
    // checked, and both controls are locked.
    if (first == last) {
        burningSpeed = static_cast<uint32_t>(first);
        slider->setValue(slider->maximum());
        moveCurrentSpeedTextMapping(outlet<QLabel>(QStringLiteral("BScurSpeedField")), slider);
        // Must follow moveCurrentSpeedTextMapping, which writes the speed into this same label.
        if (maxField != nullptr)
            maxField->setText(QStringLiteral("-"));
        slider->parentWidget()->update();
        slider->setEnabled(false);
        recommended->setChecked(true);
        recommended->setEnabled(false);
        return;
    }
    // An earlier medium with a single speed may have left both controls disabled.
    slider->setEnabled(true);
    recommended->setEnabled(true);
    if (minField != nullptr)
        minField->setText(SpeedText(first));
    if (maxField != nullptr)
        maxField->setText(SpeedText(last));
    // Doubling gives back the exact speed here: outside DVD-RAM, a list of several speeds ends in
    // an even one, so 16x at position 8 becomes 16 again.
    currentRecommendedSpeed = isDVDRAM ? slider->maximum() : 2 * slider->maximum();
    BSupdateSpeed(nullptr);
}

// Snaps the knob to an offered speed, then updates the labels from the snapped position. The label
// may be null, in which case the knob and the end labels are still updated.
void BaseLayoutWinCtlr::moveCurrentSpeedTextMapping(QLabel* label, QSlider* slider) {
    if (slider == nullptr)
        return;
    const int position = SnappedPosition(slider->value());
    {
        // Moving the knob from here must not emit another valueChanged.
        const QSignalBlocker quiet(slider);
        slider->setValue(position);
    }
    auto* minField = outlet<QLabel>(QStringLiteral("BSminSpeedField"));
    auto* maxField = outlet<QLabel>(QStringLiteral("BSmaxSpeedField"));
    const QString first = speedArray.empty() ? QString() : SpeedText(speedArray.front());
    const QString last = speedArray.empty() ? QString() : SpeedText(speedArray.back());
    if (minField != nullptr && maxField != nullptr) {
        // The label over the knob stands in for the end label it would cover.
        minField->setText(slider->value() == slider->minimum() ? QString() : first);
        // With a range of 2x to 16x, a knob at the left end leaves only "16x", one at the right
        // end only "2x", and one in between both. When both ends coincide the last speed is shown.
        maxField->setText(slider->value() == slider->minimum() ||
                                  slider->value() != slider->maximum()
                              ? last
                              : QString());
    }
    if (label == nullptr)
        return;
    label->setText(SpeedText(SpeedAtPosition(slider->value())));
    placeLabelOverSliderKnob(label, slider);
    slider->parentWidget()->update();
}

}  // namespace gui
