/*
 * Sets up and runs what project windows have in common: it takes over the sheets of a shared
 * layout, wires the layout views and listens for notifications from those views and the drive
 * list. awakeFromNib drives the setup, and its order matters, because observers take their sender
 * objects from outlets that must exist by then. After that, control arrives through notifications
 * and view or button actions. Running work is kept in working_, which decides whether the window
 * may close, when postponed steps run and when a waiting quit goes ahead.
 */
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include "GUI/CDDB/CddbNames.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Audio/Mp3EncoderWindowController.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Shell/MainMenu.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TabView.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"

namespace gui {

using platform::kit::Drawer;
using platform::kit::Notification;
using platform::kit::NotificationCenter;
using platform::kit::OutlineView;
using platform::kit::PopUpButton;
using platform::kit::TableView;
using platform::kit::UserDefaults;

// The base class gets an empty layout name, which initWithWindowNibName fills in later, so the
// window cannot be expected to exist yet.
BaseLayoutWinCtlr::BaseLayoutWinCtlr() : WindowController(QString()) {
    registerUniversalNib();
    drawerSize = QSize(293, 360);
    const UserDefaults& defaults = UserDefaults::standard();
    // These settings are copied once. awakeFromNib reads the two audio settings again for the
    // check boxes, so the user defaults stay the source for what is displayed.
    cacheMultiplier = static_cast<uint32_t>(defaults.integerForKey(PYQCacheSizeKey));
    swapAudioToHD = defaults.boolForKey(PYQAudioSwapToHDKey);
    volumeBalance = defaults.boolForKey(PYQVolumeBalanceKey);
    burnTime = QStringLiteral("0:00");
    burnTotalTime = QDateTime::currentDateTime();
    mp3EncoderCtrl = std::make_unique<Mp3EncoderWindowController>(*this);
}

// Observers go first and timers next, since both can call back into this object and neither may do
// so while it is being taken apart.
BaseLayoutWinCtlr::~BaseLayoutWinCtlr() {
    NotificationCenter::defaultCenter().removeObserver(this);
    StopTimers();
    // This is a C allocation, so it needs free rather than delete; a null pointer is fine here.
    std::free(ISO9660SessionInfo);
    ISO9660SessionInfo = nullptr;
    // A controller whose window was never loaded has no drawers to look up.
    if (isWindowLoaded()) {
        for (const char* name : {"optionsDrawer", "audioOptionsDrawer", "videoPreviewDrawer"})
            if (auto* drawer = outlet<Drawer>(QString::fromLatin1(name)))
                drawer->close();
    }
}

void BaseLayoutWinCtlr::initWithWindowNibName(const QString& nibName) {
    setLayoutName(nibName);
}

// The list holds the addresses of the members, so that each one can be cleared as well as stopped.
// A QPointer turns null by itself when its timer is deleted, hence the check. Calling this twice
// does no harm.
void BaseLayoutWinCtlr::StopTimers() {
    for (QPointer<platform::kit::Timer>* timer :
         {&burnTimer, &cancelTimer, &singleDriveReadTimer, &waitForDriveTimer, &waitForThreadTimer,
          &movieIdleTimer, &verifyTimer, &aacUpdateTimer, &aacSheetWait}) {
        if (*timer != nullptr)
            (*timer)->invalidate();
        *timer = nullptr;
    }
}

// ---- nib wiring ----

void BaseLayoutWinCtlr::awakeFromNib() {
    // Reached again by the shared layout's load; the subclass's m_awoke normally stops that
    // earlier.
    if (observersRegistered_)
        return;
    // The setup passes through here once. RegisterObservers sets observersRegistered_, so the
    // nested awakeFromNib call further down returns at the guard above and the outer call then
    // carries on with the wiring.
    platform::kit::Window* projectWindow = window();
    addMissingBaseOutlets(*this, *projectWindow);
    attachMainMenu(projectWindow, mainMenuActions());
    // The Recorder menu waits for the drive list, which exists once launch got that far.
    if (updatedDeviceList() != nullptr)
        enableMenusAfterLaunch(projectWindow);
    // The shared layout has to be loaded before the observers are registered: they look up
    // missingFilesView, which arrives with it, and a null sender in the observer table means any
    // sender. If loading fails, the observers are still registered but the views stay unwired.
    LoadUniversalNib();
    RegisterObservers();
    if (!universalNibLoaded_)
        return;
    // The load of a nib sends its owner awakeFromNib.
    awakeFromNib();
    WireLayoutViews();
    if (auto* cdText = outlet<QCheckBox>(QStringLiteral("BScdTextSwitch"))) {
        cdText->setEnabled(false);
        cdText->hide();
    }
    // Called by hand for the starting state, because the notification only reports changes that
    // come after registration.
    deviceListDidChange();
    if (auto* swap = outlet<QCheckBox>(QStringLiteral("Audio_Option_SwapToHardDriveSwitch")))
        swap->setChecked(UserDefaults::standard().boolForKey(PYQAudioSwapToHDKey));
    if (auto* balance = outlet<QCheckBox>(QStringLiteral("Audio_Option_VolumeBalanceSwitch")))
        balance->setChecked(UserDefaults::standard().boolForKey(PYQVolumeBalanceKey));
    // Called with no sender, as this is not a click, and only after the check box shows the stored
    // setting.
    ALtoggleSwapToHDMode(nullptr);
    FillFilterLists();
    // Remembers the page at index 1, the second tab.
    if (auto* tabs = outlet<platform::kit::TabView>(QStringLiteral("ISO9660_iso9660TabView")))
        Session_TabViewItem = tabs->widget(1);
    SetKeyEquivalents();
}

// Moves the shared sheets into the project window. universalNibLoaded_ becomes true only when they
// are there, and awakeFromNib stops early when it is not.
void BaseLayoutWinCtlr::LoadUniversalNib() {
    // Finding one of the sheets means they were moved in before, so a second call builds no
    // duplicates.
    if (outlet<QDialog>(QStringLiteral("burnOptionSheet")) != nullptr) {
        universalNibLoaded_ = true;
        return;
    }
    // This window is only a carrier and is destroyed when the method returns. Whatever is not
    // given a new parent before then is deleted with it.
    std::unique_ptr<platform::kit::Window> nib =
        platform::kit::LayoutRegistry::shared().build(kUniversalNibLayout, *this);
    if (nib == nullptr)
        return;
    // The sheets and panels become the project window's own, so outlet() finds them and
    // sheets begin on it.
    platform::kit::Window* projectWindow = window();
    // Direct children are enough, as deeper widgets move along with their parents. The list is a
    // copy, so changing parents inside the loop does not disturb it.
    const QList<QWidget*> parts = nib->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* part : parts) {
        part->hide();
        // The flags are passed on explicitly because the setParent overload without them drops the
        // window type, which would turn a dialog into a plain child embedded in the project
        // window.
        part->setParent(projectWindow, part->windowFlags());
        // An explicit hide keeps the part from appearing by itself when the project window is
        // shown.
        part->hide();
    }
    universalNibLoaded_ = true;
}

// Registers the table below row by row, in its order. A row with a member gets a plain forwarding
// observer; the three rows with a null member are told apart by name and get lambdas of their own.
void BaseLayoutWinCtlr::RegisterObservers() {
    observersRegistered_ = true;
    using Member = void (BaseLayoutWinCtlr::*)(const Notification&);
    // The name is only a reference to a notification constant, which is enough because the table
    // lives no longer than this method.
    struct Observer {
        const QString& name;
        const void* object;  // null: any
        Member member;
    };
    // Limiting observers to this window's own views matters when several project windows are open,
    // since all of them share one notification center.
    const void* data = DataOutline();
    const void* audio = AudioTable();
    const void* video = VideoTable();
    const void* preview = outlet<Drawer>(QStringLiteral("videoPreviewDrawer"));
    const void* missingFiles = outlet<TableView>(QStringLiteral("missingFilesView"));
    const Observer observers[] = {
        {PYQ_NoFreeSpaceNotification, data, &BaseLayoutWinCtlr::NotEnoughSpace},
        {PYQ_NoFreeSpaceNotification, audio, &BaseLayoutWinCtlr::NotEnoughSpace},
        {PYQ_ConvertingAACToAIFFNotification, data, &BaseLayoutWinCtlr::ALConvertAACToAIFF},
        {PYQ_FinishedConvertingAACToAIFFNotification, data,
         &BaseLayoutWinCtlr::ALFinishedConvertingAACToAIFF},
        {PYQ_ConvertingAACToAIFFNotification, audio, &BaseLayoutWinCtlr::ALConvertAACToAIFF},
        {PYQ_FinishedConvertingAACToAIFFNotification, audio,
         &BaseLayoutWinCtlr::ALFinishedConvertingAACToAIFF},
        {PYQ_AudioTooManyTracksNotification, audio, &BaseLayoutWinCtlr::ALtooManyAudioTracks},
        {PYQ_TracksAddedNotification, audio, &BaseLayoutWinCtlr::ALupdateAudioTrackInfo},
        {PYQ_Mp3FinishedEncodingForAudioConversionNotification, nullptr,
         &BaseLayoutWinCtlr::ALMP3ConvertFinished},
        {PYQ_AudioDiscTitleChangedNotification, audio, &BaseLayoutWinCtlr::ALDiscTitleChanged},
        {PYQ_NoCDDBMatchesFoundsNotification, audio, &BaseLayoutWinCtlr::ALNoCDDBMatchesFound},
        {PYQ_MultipleCDDBMatchesNotification, audio,
         &BaseLayoutWinCtlr::ALMultipleCDDBMatchesFound},
        {PYQ_M4PTracksAddedNotification, audio, &BaseLayoutWinCtlr::M4PTracksAdded},
        {PYQ_M4PMP3TracksAddedNotification, data, &BaseLayoutWinCtlr::M4PTracksAdded},
        {platform::kit::kDrawerWillCloseNotification, preview, &BaseLayoutWinCtlr::VLDrawerClosing},
        {platform::kit::kDrawerDidOpenNotification, preview, &BaseLayoutWinCtlr::VLDrawerOpened},
        {platform::kit::kDrawerWillOpenNotification, preview, &BaseLayoutWinCtlr::VLDrawerOpening},
        {PYQ_VCDMovieAddedNotification, video, &BaseLayoutWinCtlr::VLupdateVideoTrackInfo},
        {PYQ_VCDInvalidVideoFileDroppedNotification, video, &BaseLayoutWinCtlr::invalidVideoFile},
        {PYQ_AudioTooManyTracksNotification, video, &BaseLayoutWinCtlr::VLtooManyVideoTracks},
        {PYQ_FilesDroppedNotification, data, &BaseLayoutWinCtlr::filesDroppedInLayout},
        {platform::kit::kOutlineViewSelectionDidChangeNotification, data,
         &BaseLayoutWinCtlr::outlineViewSelectionDidChange},
        {PYQ_FilesAddedNotification, data, &BaseLayoutWinCtlr::updateItemsInfo},
        {PYQ_AudioSwappingStartingNotification, audio, &BaseLayoutWinCtlr::audioSwapStarted},
        {PYQ_AudioSwappingFinishedNotification, audio, &BaseLayoutWinCtlr::audioSwapFinished},
        {PYQ_DriveInfoUpdated, nullptr, nullptr},  // filtered below: its object comes later
        {PYQ_DeviceListUpdated, nullptr, nullptr},
        {PYQ_DeviceStatusChangedNotification, nullptr, nullptr},
        {PYQ_LayoutChangedNotification, nullptr, &BaseLayoutWinCtlr::NeedToSaveDocument},
        {PYQ_DataRootNodeChangedNotification, data, &BaseLayoutWinCtlr::UpdateDocumentTitle},
        {platform::kit::kTableViewSelectionDidChangeNotification, missingFiles,
         &BaseLayoutWinCtlr::tableViewSelectionDidChange},
        {PYQ_InvalidAudioFileDroppedNotification, audio, &BaseLayoutWinCtlr::invalidAudioFile},
        // An MP3 CD's AAC file that could not be converted.
        {PYQ_InvalidAudioFileDroppedNotification, data, &BaseLayoutWinCtlr::invalidAudioFile},
    };
    NotificationCenter& center = NotificationCenter::defaultCenter();
    for (const Observer& o : observers) {
        if (o.member != nullptr) {
            // The member pointer is captured by value, because the row it comes from is gone by
            // the time a notification arrives.
            center.addObserver(
                this, o.name, o.object,
                [this, member = o.member](const Notification& n) { (this->*member)(n); });
        } else if (o.name == PYQ_DriveInfoUpdated) {
            // The drive list model may be made after this window: its object is checked here.
            center.addObserver(this, o.name, nullptr, [this](const Notification& n) {
                if (n.object == updatedDeviceList())
                    deviceStatusDidChange();
            });
        } else if (o.name == PYQ_DeviceListUpdated) {
            center.addObserver(this, o.name, nullptr,
                               [this](const Notification&) { deviceListDidChange(); });
        } else {
            // Only the device-status row ends up here: it has no member and matches neither name
            // above. Right after it, the same pass adds the observers for the four name fields.
            center.addObserver(this, o.name, nullptr,
                               [this](const Notification&) { deviceStatusDidChange(); });
        }
        // The four ISO 9660 name fields come right before the layout-changed observer.
        if (o.name == PYQ_DeviceStatusChangedNotification) {
            for (const char* field : {"ISO9660_volumeSetNameField", "ISO9660_systemNameField",
                                      "ISO9660_publisherNameField", "ISO9660_preparerNameField"})
                center.addObserver(this, platform::kit::kControlTextDidEndEditingNotification,
                                   outlet<QLineEdit>(QString::fromLatin1(field)),
                                   [this](const Notification& n) { DLtextDidEndEditing(n); });
        }
    }
}

// Each view is looked up and skipped when absent, so a window with only some of them can use the
// same code.
void BaseLayoutWinCtlr::WireLayoutViews() {
    if (auto* audio = outlet<TableView>(QStringLiteral("audioLayoutView"))) {
        audio->setDoubleAction([this](QObject* sender) { doubleAudioAction(sender); });
        audio->setAction([this](QObject* sender) { singleAudioAction(sender); });
    }
    if (auto* remove = outlet<QPushButton>(QStringLiteral("removeAudioTrackButton")))
        remove->setEnabled(false);
    if (auto* title = outlet<platform::kit::TextField>(QStringLiteral("audioTitleField"))) {
        title->setEditable(false);
        // Read-only alone would still let a click or the Tab key put the focus into the title.
        title->setFocusPolicy(Qt::NoFocus);
    }
    if (auto* data = outlet<OutlineView>(QStringLiteral("dataLayoutView"))) {
        data->setDoubleAction([this](QObject* sender) { doubleDataAction(sender); });
        data->setAction([this](QObject* sender) { singleDataAction(sender); });
        data->header()->setSectionResizeMode(QHeaderView::Stretch);
    }
    if (auto* remove = outlet<QPushButton>(QStringLiteral("removeDataTrackButton")))
        remove->setEnabled(false);
    if (auto* video = outlet<TableView>(QStringLiteral("vcdLayoutView"))) {
        // Unlike the audio and data views, the video table gets no single-click action.
        video->setDoubleAction([this](QObject* sender) { doubleVideoAction(sender); });
        video->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    }
    if (auto* remove = outlet<QPushButton>(QStringLiteral("removeVideoTrackButton")))
        remove->setEnabled(false);
    if (auto* sheet = outlet<QDialog>(QStringLiteral("progressSheet"))) {
        const QRect frame = sheet->geometry();
        // Keeps the sheet's position and width but 22 less height, so a sheet 400 high is stored
        // as 378.
        progressFrameSize = QRect(frame.x(), frame.y(), frame.width(), frame.height() - 22);
    }
}

// Meant to run once per window: dataFilterArray is cleared first, but the pop-ups are only added
// to, so a second run would drop their first entry and append every name again.
void BaseLayoutWinCtlr::FillFilterLists() {
    const QString all = GuiString(GuiKey("All"));
    dataFilterArray.clear();
    // A missing setting leaves the list empty rather than failing.
    if (const auto list = UserDefaults::standard().arrayForKey(PYQDataFilterKey))
        for (const QVariant& item : *list)
            dataFilterArray << item.toString();
    dataFilterType = all;
    audioFilterType = all;
    videoFilterType = all;
    if (DataTreeModel* data = dataModel())
        data->setNewFilter(currentLayoutType == kLayoutMP3 ? audioFilterType : dataFilterType);
    if (AudioListModel* audio = audioModel())
        audio->setNewFilter(audioFilterType);
    if (VideoListModel* video = videoModel())
        video->setNewFilter(videoFilterType);

    audioFilterArray =
        QStringList{all, QStringLiteral("AIFF"), QStringLiteral("WAVE"), QStringLiteral("MP3")};
    // Protected files play only with the old decoder.
    if (VYRUtils::quickTimeVersionLong() <= 0x06517FFF)
        audioFilterArray << QStringLiteral("M4P");
    // The order here is the order in the pop-up: All, AIFF, WAVE, MP3, then M4P if it was added,
    // SD2 and M4A.
    audioFilterArray << QStringLiteral("SD2") << QStringLiteral("M4A");

    if (auto* popUp = outlet<PopUpButton>(QStringLiteral("dataFilterButton"))) {
        // Filling and selecting would otherwise emit the pop-up's change signals as though the
        // user had picked a filter.
        const QSignalBlocker quiet(popUp);
        for (const QString& name : dataFilterArray)
            popUp->addItemWithTitle(name);
        // Removes the item the pop-up came with, which sits at index 0 because the names were
        // appended after it.
        popUp->removeItem(0);
        popUp->selectItemAtIndex(0);
        // Sets the last entry apart: with A, B and C the count is 3, the separator goes in at
        // index 2, and the result is A, B, separator, C. An empty pop-up is left alone, as its
        // index would be -1.
        if (popUp->count() > 0)
            popUp->insertSeparator(popUp->count() - 1);
    }
    if (auto* popUp = outlet<PopUpButton>(QStringLiteral("audioFilterButton"))) {
        const QSignalBlocker quiet(popUp);
        for (const QString& name : audioFilterArray)
            popUp->addItemWithTitle(name);
        popUp->removeItem(0);
    }
}

void BaseLayoutWinCtlr::SetKeyEquivalents() {
    if (auto* options = outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton")))
        platform::kit::setKeyEquivalent(options, QStringLiteral("b"));
    // All three remove buttons get this same key, which relies on no more than one of them being
    // shown and enabled at a time.
    const QString forwardDelete = QString(QChar(platform::kit::kDeleteFunctionKey));
    for (const char* name :
         {"removeDataTrackButton", "removeAudioTrackButton", "removeVideoTrackButton"})
        if (auto* remove = outlet<QPushButton>(QString::fromLatin1(name)))
            platform::kit::setKeyEquivalent(remove, forwardDelete, false);
}

// ---- document glue ----

void BaseLayoutWinCtlr::setLayoutFile(std::shared_ptr<LayoutFileIO> layoutFile) {
    // Only takes a share in the file; nothing is read from it here.
    firstLayoutFile = std::move(layoutFile);
}

void BaseLayoutWinCtlr::loadLayout(LayoutFileIO& /*layoutFile*/) {}

void BaseLayoutWinCtlr::saveLayout(LayoutFileIO& /*layoutFile*/) {}

// This and the two methods below return null when the window has no such view. Their results serve
// as sender addresses, both for registering observers and for comparing in NeedToSaveDocument.
QObject* BaseLayoutWinCtlr::DataOutline() {
    return outlet<OutlineView>(QStringLiteral("dataLayoutView"));
}

QObject* BaseLayoutWinCtlr::AudioTable() {
    return outlet<TableView>(QStringLiteral("audioLayoutView"));
}

QObject* BaseLayoutWinCtlr::VideoTable() {
    return outlet<TableView>(QStringLiteral("vcdLayoutView"));
}

void BaseLayoutWinCtlr::NeedToSaveDocument(const Notification& notification) {
    const void* sender = notification.object;
    // The layout-changed observer is registered for any sender, so changes in other windows arrive
    // here too and are dropped. Null has to be ruled out first: in a window without an audio
    // table, AudioTable() is null as well and a null sender would count as a match.
    if (sender == nullptr ||
        (sender != DataOutline() && sender != AudioTable() && sender != VideoTable()))
        return;
    if (platform::kit::Window* w = window())
        w->setDocumentEdited(true);
    // The window's edited mark and the document's change count are separate, and a window may have
    // no document.
    if (document() != nullptr)
        document()->updateChangeCount(platform::kit::Document::Change::Done);
}

void BaseLayoutWinCtlr::UpdateDocumentTitle(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::PSImageCancel(QObject* /*sender*/) {
    // Several jobs share this sheet, so Cancel goes to the first one found running: keeping an
    // image, then an AAC conversion, and otherwise the measuring. The first two return before the
    // sheet is closed here.
    if (imageKeeping_ != nullptr) {
        CancelImageKeeping();
        return;
    }
    if (CancelAACConversion())
        return;
    StopMeasure();
    if (auto* sheet = outlet<QDialog>(QStringLiteral("PSWindow"))) {
        sheet->hide();
        platform::kit::Sheet::end(sheet, 1);
    }
}

void BaseLayoutWinCtlr::dmgOK(QObject* /*sender*/) {}

QSize BaseLayoutWinCtlr::windowWillResizeToSize(platform::kit::Window& window, QSize proposed) {
    // Answering with the old size cancels the resize: a small window at 300 by 100 asked to become
    // 500 by 400 stays 300 by 100. Without a valid earlier size the proposed one is accepted.
    return windowIsSmall && window.sizeBeforeResize().isValid() ? window.sizeBeforeResize()
                                                                : proposed;
}

void BaseLayoutWinCtlr::dmgCancel(QObject* /*sender*/) {}

// ---- busy work ----

void BaseLayoutWinCtlr::setWorking(Work work, bool running) {
    // Removing before adding keeps each kind of work in the list at most once, so starting it
    // twice still needs only one end.
    std::erase(working_, work);
    if (running) {
        working_.push_back(work);
        return;
    }
    // The due steps are taken out of afterWork_ before any of them runs, because a step may call
    // afterWork or setWorking and change that list. If a and c wait for SizePass and b for Burn,
    // the end of SizePass runs a, then c, and b stays.
    std::vector<std::function<void()>> due;
    std::erase_if(afterWork_, [&](auto& waiting) {
        if (waiting.first != work)
            return false;
        due.push_back(std::move(waiting.second));
        return true;
    });
    for (const auto& step : due)
        step();
    // Checked after the steps, since one of them may have started new work. The zero timer lets
    // the current call finish first, and qApp as its context keeps the quit alive even if this
    // window is deleted meanwhile. The exchange empties the member, so the callback runs once.
    if (quitWhenIdle_ && !isBusy())
        QTimer::singleShot(0, qApp, std::exchange(quitWhenIdle_, {}));
}

void BaseLayoutWinCtlr::afterWork(Work work, std::function<void()> step) {
    // The step may run before this returns, namely when the work is not going on, so callers must
    // be ready for both cases.
    if (isWorking(work))
        afterWork_.emplace_back(work, std::move(step));
    else
        step();
}

// True means this window has taken over the quit and will call stopped once its last work ends.
// False means nothing was changed and stopped will not be called.
bool BaseLayoutWinCtlr::stopWorkForQuit(std::function<void()> stopped) {
    // A burn not started yet waits on its options sheet or, for an image, on its start.
    const bool burnWaits =
        burnTimer == nullptr &&
        (platform::kit::Sheet::isAttached(outlet<QDialog>(QStringLiteral("burnOptionSheet"))) ||
         waitForThreadTimer != nullptr);
    // A burn can be given up only while it still waits. With LinkCheck and Burn running, the
    // answer is yes while the options sheet is up but no once burnTimer exists. Saving is not in
    // the list and so always refuses.
    const auto givesUp = [burnWaits](Work work) {
        return work == Work::LinkCheck || work == Work::SizePass || work == Work::Removing ||
               (work == Work::Burn && burnWaits);
    };
    // The test for an empty list is needed because all_of is true for an empty range; the callback
    // would then be stored with no work left whose end could run it.
    if (working_.empty() || !std::all_of(working_.begin(), working_.end(), givesUp) ||
        (mp3EncoderCtrl != nullptr && mp3EncoderCtrl->isEncoding()))
        return false;
    // Stored before the checks are given up, because work that ends during that call already looks
    // for the callback in setWorking.
    quitWhenIdle_ = std::move(stopped);
    GiveUpBurnChecks();
    return true;
}

bool BaseLayoutWinCtlr::isWorking(Work work) const {
    return std::find(working_.begin(), working_.end(), work) != working_.end();
}

// The MP3 encoder keeps its own state outside working_, so it has to be asked separately.
bool BaseLayoutWinCtlr::isBusy() const {
    return !working_.empty() || (mp3EncoderCtrl != nullptr && mp3EncoderCtrl->isEncoding());
}

// Stricter than windowShouldClose below: here a running save also counts as a reason to refuse.
bool BaseLayoutWinCtlr::canClose() {
    return !isBusy() && WindowController::canClose();
}

bool BaseLayoutWinCtlr::windowShouldClose(platform::kit::Window& window) {
    // The document closes a window that is being saved once the save ended.
    if (isBusy() && !isWorking(Work::Saving)) {
        platform::kit::beep();
        return false;
    }
    return WindowController::windowShouldClose(window);
}

// ---- the layout views' data sources ----

AudioListModel* BaseLayoutWinCtlr::audioModel() {
    // The result is null when the table is absent, has no data source or has one of another type,
    // so callers have to check it. The video and data versions below work the same way.
    auto* table = outlet<TableView>(QStringLiteral("audioLayoutView"));
    return table != nullptr ? dynamic_cast<AudioListModel*>(table->dataSource()) : nullptr;
}

VideoListModel* BaseLayoutWinCtlr::videoModel() {
    auto* table = outlet<TableView>(QStringLiteral("vcdLayoutView"));
    return table != nullptr ? dynamic_cast<VideoListModel*>(table->dataSource()) : nullptr;
}

DataTreeModel* BaseLayoutWinCtlr::dataModel() {
    auto* outline = outlet<OutlineView>(QStringLiteral("dataLayoutView"));
    return outline != nullptr ? dynamic_cast<DataTreeModel*>(outline->dataSource()) : nullptr;
}

Mp3LayoutModel* BaseLayoutWinCtlr::mp3Model() {
    // Looks at the same data source as dataModel(), so it is null unless the outline is fed by an
    // Mp3LayoutModel.
    return dynamic_cast<Mp3LayoutModel*>(dataModel());
}

}  // namespace gui
