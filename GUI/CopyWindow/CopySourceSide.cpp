// The copy window's source side: the source pop-up, the status lines, the session/track table,
// the copy-to-hard-disk-first switch and the source's Eject.

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>

#include "Engine/Queries/DiscQueries.h"
#include "GUI/CopyWindow/CDCopyWinCtlr.h"
#include "GUI/CopyWindow/CopySourceFiles.h"
#include "GUI/CopyWindow/CopySourceTexts.h"
#include "GUI/DiskImage/PYQ_DMGFileHandler.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DriveStateShown.h"
#include "GUI/Services/DiskRequests.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Resources/Bundle.h"
#include "Platform/Kit/Core/Resources/Format.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {
namespace {

using platform::kit::PopUpButton;

constexpr int kIconSize = 32;
QString StatusLine(const char* stateKey) {
    return QStringLiteral("%1: %2").arg(GuiString(GuiKey("Drive Status")), GuiString(stateKey));
}

// The leading comma lets the text follow a disc kind directly, which is how ShowDriveSource joins
// them.
QString SpaceText(uint64_t bytes, const char* key) {
    return QStringLiteral(", %1 %2").arg(VYRUtils::bytesToString(bytes), GuiString(key));
}

// The slash in the test keeps sibling folders out: with the home /home/u, /home/u/x becomes ~/x
// while /home/u2/x stays whole.
QString HomeAbbreviated(const QString& path) {
    const QString home = QDir::homePath();
    if (path == home || path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

// Outlets are looked up by name and may be null, so this and Enable pass over a control the window
// does not have.
void SetText(QLabel* label, const QString& text) {
    if (label != nullptr)
        label->setText(text);
}

void Enable(QWidget* widget, bool enabled) {
    if (widget != nullptr)
        widget->setEnabled(enabled);
}

}  // namespace

// ---- the pop-up ----

void CDCopyWinCtlr::deviceListDidChange() {
    // The pop-up and srcDriveRef follow the new list before the base class reacts to it.
    RebuildSourcePopUp();
    BaseLayoutWinCtlr::deviceListDidChange();
}

// Refills the pop-up and restores the earlier choice by device reference, since positions shift
// when drives come or go. srcDriveRef is then read back from the selected row, so that the
// reference and the row shown agree.
void CDCopyWinCtlr::RebuildSourcePopUp() {
    const deviceRef remembered = srcDriveRef;
    const DeviceListManager* drives = updatedDeviceList();
    auto* popUp = outlet<PopUpButton>(QStringLiteral("sourceDriveButton"));
    if (popUp == nullptr)
        return;
    {
        // Clearing, filling and selecting would otherwise signal a change of source from a
        // half-built list.
        const QSignalBlocker quiet(popUp);
        popUp->removeAllItems();
        const int count = drives != nullptr ? drives->numberOfAllDrives() : 0;
        // The pseudo entries follow the drives: an item's position is its entry's index.
        for (int i = 0; i < count; ++i) {
            // Writer entries get no row. Rows and list indexes match only as long as the writers
            // come after the entries that do get one: with two drives, the reader and two writers,
            // rows 0 to 2 stand for entries 0 to 2.
            if (drives->isCDImageReader(i))
                popUp->addItemWithTitle(GuiString(GuiKey("CD Image Reader")));
            else if (!drives->isCDImageWriter(i) && !drives->isISOImageWriter(i))
                popUp->addItemWithTitle(drives->titleOfDriveByIndexInterface(i, true));
        }
        // The minimum keeps an index beyond the rows on the last one: with three rows, index 4
        // selects row 2.
        if (remembered != 0 && drives != nullptr && popUp->count() > 0)
            popUp->selectItemAtIndex(
                std::min(drives->getIndexOfDeviceByRef(remembered), popUp->count() - 1));
    }
    // A negative index, as for no selection, is taken as the first entry. An empty list leaves
    // srcDriveRef as it was.
    if (drives != nullptr && drives->numberOfAllDrives() > 0)
        srcDriveRef = drives->getDeviceRefByIndex(std::max(popUp->indexOfSelectedItem(), 0));
}

// Changes the row without a signal and leaves srcDriveRef alone, so a caller that needs the two to
// agree must set the reference itself. An index outside the rows is ignored.
void CDCopyWinCtlr::SelectSourceEntry(int index) {
    auto* popUp = outlet<PopUpButton>(QStringLiteral("sourceDriveButton"));
    if (popUp == nullptr || index < 0 || index >= popUp->count())
        return;
    const QSignalBlocker quiet(popUp);
    popUp->selectItemAtIndex(index);
}

void CDCopyWinCtlr::SelectImageReader() {
    if (const DeviceListManager* drives = updatedDeviceList())
        SelectSourceEntry(drives->indexOfCDImageReader());
}

// Gives 0 when the pop-up is missing or nothing is selected, so the caller must make sure the list
// is not empty before using the result as an index, as toggleSource does.
int CDCopyWinCtlr::SourceEntryIndex() const {
    auto* popUp =
        const_cast<CDCopyWinCtlr*>(this)->outlet<PopUpButton>(QStringLiteral("sourceDriveButton"));
    return popUp != nullptr ? std::max(popUp->indexOfSelectedItem(), 0) : 0;
}

// ---- the switch ----

void CDCopyWinCtlr::LayoutUpdateDrive(QObject* sender) {
    BaseLayoutWinCtlr::LayoutUpdateDrive(sender);
    // Runs after the base class has handled the change, because the rule compares srcDriveRef with
    // dstDriveRef.
    applyCopyToHDSwitchRule();
}

// Derives the switch from the two drives. It is locked off where no copy from a drive to a
// recorder is set up, locked on where one drive does both jobs, and otherwise free, starting from
// the flag kept for the source drive.
void CDCopyWinCtlr::applyCopyToHDSwitchRule() {
    auto* toHD = outlet<QCheckBox>(QStringLiteral("srcToHDFirstButton"));
    if (toHD == nullptr)
        return;
    const DeviceListManager* drives = updatedDeviceList();
    // Must come before the test for equal references: source and destination can both be
    // kImageFileDeviceRef, which would otherwise pass for one drive doing both jobs.
    if (srcDriveRef == kImageFileDeviceRef || dstDriveRef == kImageFileDeviceRef ||
        srcDriveRef == 0 || !isRecorderDestination(dstDriveRef)) {
        toHD->setEnabled(false);
        toHD->setChecked(false);
    } else if (srcDriveRef == dstDriveRef) {
        // One drive cannot hold the source and the blank disc at once, so the image has to go to
        // the hard disk first and the user gets no choice.
        toHD->setEnabled(false);
        toHD->setChecked(true);
    } else {
        toHD->setEnabled(true);
        toHD->setChecked(drives != nullptr && drives->getCopyToHDFlag(srcDriveRef));
    }
}

// ---- a change of source ----

void CDCopyWinCtlr::toggleSource(QObject* /*sender*/) {
    const DeviceListManager* drives = updatedDeviceList();
    if (drives != nullptr && drives->numberOfAllDrives() > 0)
        srcDriveRef = drives->getDeviceRefByIndex(SourceEntryIndex());
    // Needs the new srcDriveRef, so it follows the reading of the selected row.
    applyCopyToHDSwitchRule();
    if (srcDriveRef == kImageFileDeviceRef) {
        // A path whose file is gone is cleared first, so that the next test can ask for another
        // file.
        if (!cdImageReaderPath.isEmpty() && !QFileInfo::exists(cdImageReaderPath))
            cdImageReaderPath.clear();
        // With a real drive besides the three pseudo entries, the reader asks for its file.
        if (cdImageReaderPath.isEmpty() && drives != nullptr && drives->numberOfAllDrives() > 3)
            getSrcImageFile();
    }
    // Runs whether or not a file was chosen: while the path is empty, ShowImageSource shows the
    // request for an image and disables the burn button.
    deviceStatusDidChange();
}

// ---- the status ----

void CDCopyWinCtlr::deviceStatusDidChange() {
    // With srcDriveRef 0 neither branch runs, and sourceReady_ keeps its last value for the test
    // below.
    if (srcDriveRef == kImageFileDeviceRef)
        ShowImageSource();
    else if (srcDriveRef != 0)
        ShowDriveSource();
    BaseLayoutWinCtlr::deviceStatusDidChange();
    // The destination's refresh must not offer a burn the source side refused.
    if (!sourceReady_)
        Enable(outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton")), false);
}

void CDCopyWinCtlr::ShowImageSource() {
    // Dropped before anything else, so that an empty path or an image without a description leaves
    // the table without rows instead of showing the previous source's tracks.
    src_discInfo.reset();
    if (auto* icon = outlet<QLabel>(QStringLiteral("interfaceIconView")))
        icon->setPixmap(
            platform::kit::Bundle::main().image(QStringLiteral("cdimage")).pixmap(kIconSize));
    if (auto* change = outlet<QPushButton>(QStringLiteral("srcChangeImageButton"))) {
        change->setEnabled(true);
        change->show();
    }
    Enable(outlet<QPushButton>(QStringLiteral("srcEjectButton")), false);
    auto* options = outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton"));
    if (cdImageReaderPath.isEmpty()) {
        SetText(outlet<QLabel>(QStringLiteral("srcDiscTypeField")), QString());
        SetText(outlet<QLabel>(QStringLiteral("srcDiscSizeField")),
                GuiString(GuiKey("Choose Source Image")));
        Enable(options, false);
        sourceReady_ = false;
    } else {
        // Ready here means that a path is set. It does not depend on DescribeImage, which may
        // still give nothing; the burn button is then enabled while the table stays empty.
        sourceReady_ = true;
        SetText(outlet<QLabel>(QStringLiteral("srcDiscTypeField")),
                StatusLine(GuiKey("Drive Ready")));
        SetText(outlet<QLabel>(QStringLiteral("srcDiscSizeField")),
                HomeAbbreviated(cdImageReaderPath));
        Enable(options, true);
        src_discInfo = DescribeImage(cdImageReaderPath);
    }
    // The argument stands for a ready drive. Without a description the line still says that there
    // are no sessions or tracks.
    ShowSessionsAndTracks(true);
}

// Picks the way to describe an image by its kind. The result is empty when the query fails, when
// the kind has none, or when the disk image handler is busy or holds another file and the file is
// no iso.
SharedDiscInfo CDCopyWinCtlr::DescribeImage(const QString& path) const {
    // Takes over the record: the last shared pointer to go releases it with free, not delete. A
    // null record gives an empty pointer.
    auto made = [](GDT_DiscInfo* info) {
        return info != nullptr ? SharedDiscInfo(info,
                                                [](const GDT_DiscInfo* d) {
                                                    std::free(const_cast<GDT_DiscInfo*>(d));
                                                })
                               : SharedDiscInfo();
    };
    auto query = [&](int kind) {
        GDT_DiscInfo* info = nullptr;
        // Any answer but 0 is a failure. A record that was allocated all the same is freed here,
        // and free accepts null.
        if (GDT_GetCDImageInfo(platform::kit::nativePath(path).constData(), &info, kind) != 0) {
            std::free(info);
            return SharedDiscInfo();
        }
        return made(info);
    };
    const QString extension = lowerExtension(path);
    ImageFileKind kind = imageFileKind(path);
    // A temporary image has a name without an extension.
    if (kind == ImageFileKind::Other && fileImageType == kSourceOwnImage)
        kind = ImageFileKind::Own;
    switch (kind) {
        case ImageFileKind::Own:
            return query(kGdtImageQrz);
        case ImageFileKind::BinCue:
            return query(kGdtImageCue);
        case ImageFileKind::DiskImage:
            // The handler serves one thread at a time: none while its check runs.
            if (dmgFileHandler != nullptr && !dmgCheckRunning_ &&
                dmgFileHandler->filePath() == path) {
                // Only the record is looked at after the call: if it is still null, the
                // description is empty.
                GDT_DiscInfo* info = nullptr;
                dmgFileHandler->GetDMGImageInfo(&info);
                return made(info);
            }
            // Without the handler an iso can still be queried as a data image; dmg, toast, cdr and
            // img files get no description.
            return extension == QLatin1String("iso") ? query(kGdtImageData) : SharedDiscInfo();
        case ImageFileKind::Other:
            break;
    }
    return {};
}

void CDCopyWinCtlr::ShowDriveSource() {
    const DeviceListManager* drives = updatedDeviceList();
    if (drives == nullptr)
        return;
    const int index = drives->getIndexOfDeviceByRef(srcDriveRef);
    // The drive's interface name in lower case is also the name of its icon resource.
    if (auto* icon = outlet<QLabel>(QStringLiteral("interfaceIconView")))
        icon->setPixmap(platform::kit::Bundle::main()
                            .image(drives->driveInterface(index).toLower())
                            .pixmap(kIconSize));
    if (auto* change = outlet<QPushButton>(QStringLiteral("srcChangeImageButton"))) {
        change->setEnabled(false);
        change->hide();
    }
    // The raw status decides what is enabled; driveStateShown supplies only the texts.
    const uint16_t status = drives->statusOfDevice(srcDriveRef);
    const bool ready = status == kDriveReady;
    const DriveStateShown state = driveStateShown(*drives, srcDriveRef);
    SetText(outlet<QLabel>(QStringLiteral("srcDiscTypeField")),
            ready ? StatusLine(state.statusKey) : GuiString(GuiKey("Drive Busy")));
    Enable(outlet<QPushButton>(QStringLiteral("srcEjectButton")), ready);
    Enable(outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton")), ready);
    // deviceStatusDidChange reads this after the base class has refreshed, to keep the burn button
    // disabled for a busy source.
    sourceReady_ = ready;

    const uint32_t kind = drives->DDI_getDiscTypeEnum(srcDriveRef);
    // A text from driveStateShown goes before the disc kind. Otherwise a blank disc shows its free
    // space, an empty drive the kind alone, and a recorded disc its used space. A busy drive shows
    // nothing.
    QString size;
    if (!ready)
        size.clear();
    else if (state.discKey != nullptr)
        size = GuiString(state.discKey);
    else if (kind == kBlankCD || kind == kBlankDVD)
        size = sourceDiscKindName(kind) +
               SpaceText(drives->DDI_getFreeSpace(srcDriveRef), GuiKey("Free"));
    else if (kind == kNoDisc)
        size = sourceDiscKindName(kind);
    else
        size = sourceDiscKindName(kind) +
               SpaceText(drives->DDI_getUsedSpace(srcDriveRef), GuiKey("Used"));
    SetText(outlet<QLabel>(QStringLiteral("srcDiscSizeField")), size);

    // A drive read for a copy keeps its description; any other busy drive shows none.
    if (ready)
        src_discInfo = drives->DDI_getDiscInfo(srcDriveRef);
    else if (status != kDriveBurning)
        src_discInfo.reset();
    // While the drive is burning, the kept description still fills the table, but the line above
    // it says that there are no sessions or tracks because ready is false.
    ShowSessionsAndTracks(ready);
}

void CDCopyWinCtlr::ShowSessionsAndTracks(bool driveReady) {
    QString line;
    if (src_discInfo != nullptr && driveReady)
        line =
            platform::kit::format(GuiString(GuiKey("Session/Track Format")),
                                  int{src_discInfo->sessionCount}, int{src_discInfo->trackCount});
    else
        line = GuiString(GuiKey("No Sessions/Tracks"));
    SetText(outlet<QLabel>(QStringLiteral("sessionTrackField")), line);
    // Reloaded whatever driveReady says, because the rows depend on src_discInfo alone.
    if (auto* table = outlet<platform::kit::TableView>(QStringLiteral("cdCopyLayoutView")))
        table->reloadData();
}

// ---- the table ----

int CDCopyWinCtlr::numberOfRowsInTableView(platform::kit::TableView& view) {
    // Several tables share these callbacks and are told apart by object name; the others belong to
    // the base class.
    if (view.objectName() != QLatin1String("cdCopyLayoutView"))
        return BaseLayoutWinCtlr::numberOfRowsInTableView(view);
    return src_discInfo != nullptr ? src_discInfo->trackCount : 0;
}

QVariant CDCopyWinCtlr::tableViewObjectValueForTableColumnRow(platform::kit::TableView& view,
                                                              const QString& column, int row) {
    if (view.objectName() != QLatin1String("cdCopyLayoutView"))
        return BaseLayoutWinCtlr::tableViewObjectValueForTableColumnRow(view, column, row);
    if (src_discInfo == nullptr)
        return QString();
    // Row 0 starts a new pass. Blank cells do not touch the value, so sessions 1, 1, 2 drawn from
    // the top leave lastSession at 1, 1 and 2.
    if (column == QLatin1String("Session"))
        lastSession = row == 0 ? -1 : lastSession;
    const QVariant cell = sourceTrackCell(*src_discInfo, row, column);
    if (column == QLatin1String("Session") && !cell.toString().isEmpty())
        lastSession = cell.toInt();
    return cell;
}

// ---- eject ----

void CDCopyWinCtlr::srcEject(QObject* /*sender*/) {
    // Neither an image nor an unset source has a tray to move.
    if (srcDriveRef == kImageFileDeviceRef || srcDriveRef == 0)
        return;
    const deviceRef drive = srcDriveRef;
    // Only an open tray (exactly 1) is closed; an error answer ejects as for a closed one.
    const bool load = GDT_TrayStatus(drive) == 1;
    // The status is refreshed from the callback, since the state known at this point is the one
    // before the move.
    MoveTrayOnWorker(drive, load, aliveToken_, [this] { deviceStatusDidChange(); });
}

}  // namespace gui
