/*
 * Fills the preference window's controls from the user defaults and writes each change back as it
 * is made. The constructor maps action names to member functions, awakeFromNib loads the stored
 * values into the controls, and from then on most actions go through WriteBool, WriteTag or
 * WriteColor, which store the value and synchronize. The volume table works on the ids in
 * volumeArray_ and passes its check marks to the TempFolderMgr, which may be null. A repeating
 * timer animates the sample progress bar while its tab page is selected.
 */
#include "GUI/Preferences/PreferenceController.h"

#include <QCheckBox>

#include <algorithm>

#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/Preferences/PreferenceDialogLayout.h"
#include "GUI/ReusableComponents/BurnCustomProgress.h"
#include "GUI/Services/TempFolderMgr.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "Platform/Kit/Widgets/Controls/ColorWell.h"
#include "Platform/Kit/Widgets/Controls/Matrix.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TabView.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"

namespace gui {

using namespace platform::kit;

std::unique_ptr<PreferenceController> g_preferenceController;

namespace {

// Compared with the identifier the tab view reports, so it must match the layout's page; only this
// page runs the animation timer.
const QString kProgressPage = QStringLiteral("ProgressBar");
const QString kUseVolumeColumn = QStringLiteral("UseVolume");
const QString kVolumeNameColumn = QStringLiteral("VolumeName");

// The MP3 settings the default switch stands for.
constexpr int kDefaultMp3Quality = 0;
// This number is both the value stored under the bit rate key and the tag of the pop-up item to
// select, so the pop-up needs an item with tag 128.
constexpr int kDefaultMp3BitRate = 128;
constexpr int kDefaultMp3Channel = 2;

// Ties a text field to its defaults key. The key is a reference, so the string it is bound to must
// outlive the table.
struct OverburnField {
    const char* outlet;
    const QString& key;
    // Highest value accepted; textDidEndEditing clamps to 0 below and to this above.
    int limit;
};
// Each field is clamped by itself, with no carry: 80 typed into the seconds field becomes 59 and
// the minutes stay as they were.
const OverburnField kOverburnFields[] = {
    {"overburnMinField", PYQOverburnMinKey, 99},
    {"overburnSecField", PYQOverburnSecKey, 59},
    {"overburnFrameField", PYQOverburnFrameKey, 74},
};

struct SwitchKey {
    const char* outlet;
    const QString& key;
};
// Switches whose check mark mirrors a boolean default when the window loads. A control that
// depends on a switch gets its enabled state separately, both in awakeFromNib and in the switch's
// action.
const SwitchKey kSwitches[] = {
    {"skipSplashSwitch", PYQSkipSplashBoolKey},
    {"noPopupDrawerSwitch", PYQNoPopUpDrawerKey},
    {"testSrcDriveSwitch", PYQTestSrcSpeedKey},
    {"verifyDataSwitch", PYQVerifyDataKey},
    {"folderReplaceCDSwitch", PYQFolderReplaceCDKey},
    {"useCDDBSwitch", PYQUseCDDBKey},
    {"useAllAvailableVolumesSwitch", PYQUseAllAvailableVolumesKey},
    {"overburnSwitch", PYQOverburnKey},
    {"mp3EncDefaultSwitch", PYQMP3DefaultKey},
};

struct ColorKey {
    const char* outlet;
    const QString& key;
};
// The order matters: useDefaultColors pairs these entries by index with its own array of standard
// colours.
const ColorKey kColors[] = {
    {"borderColorWell", PYQBorderColor},
    {"fillColorWell", PYQFillColor},
    {"textColorWell", PYQTextColor},
};

// A null sender, or one that is not a button, counts as off.
bool IsOn(QObject* sender) {
    const auto* box = qobject_cast<QAbstractButton*>(sender);
    return box != nullptr && box->isChecked();
}

UserDefaults& Defaults() {
    return UserDefaults::standard();
}

}  // namespace

// Without a folder manager volumeArray_ stays empty, so the volume table has no rows and the rest
// of the window works as usual.
PreferenceController::PreferenceController(TempFolderMgr* folders)
    : WindowController(kPreferenceDialogLayout), folders_(folders) {
    registerPreferenceDialogLayout();
    if (folders_ != nullptr)
        volumeArray_ = folders_->availableVolumes();
    // The names on the left are the action strings the layout's controls send, so a renamed action
    // has to change in both places.
    const std::pair<const char*, void (PreferenceController::*)(QObject*)> actions[] = {
        {"setSkipSplash:", &PreferenceController::setSkipSplash},
        {"setNoPopUpDrawer:", &PreferenceController::setNoPopUpDrawer},
        {"setTestSrc:", &PreferenceController::setTestSrc},
        {"setSrcOption:", &PreferenceController::setSrcOption},
        {"setVerifyData:", &PreferenceController::setVerifyData},
        {"setVerifyTypeOption:", &PreferenceController::setVerifyTypeOption},
        {"setCacheSize:", &PreferenceController::setCacheSize},
        {"setDataFormatDefault:", &PreferenceController::setDataFormatDefault},
        {"setMp3EncQuality:", &PreferenceController::setMp3EncQuality},
        {"setMp3EncBitrate:", &PreferenceController::setMp3EncBitrate},
        {"setMp3EncChannel:", &PreferenceController::setMp3EncChannel},
        {"setMp3EncDefault:", &PreferenceController::setMp3EncDefault},
        {"useCDDBChecking:", &PreferenceController::useCDDBChecking},
        {"setFolderReplaceCD:", &PreferenceController::setFolderReplaceCD},
        {"setOverburn:", &PreferenceController::setOverburn},
        {"setUseAllAvailableVolumes:", &PreferenceController::setUseAllAvailableVolumes},
        {"setBorderColor:", &PreferenceController::setBorderColor},
        {"setFillColor:", &PreferenceController::setFillColor},
        {"setTextColor:", &PreferenceController::setTextColor},
        {"applyColors:", &PreferenceController::applyColors},
        {"useDefaultColors:", &PreferenceController::useDefaultColors},
    };
    // The member pointer is copied into each lambda because the array is gone once the constructor
    // returns; capturing the entry by reference would leave it dangling.
    for (const auto& entry : actions)
        addAction(QString::fromLatin1(entry.first),
                  [this, member = entry.second](QObject* s) { (this->*member)(s); });
}

// The notification handlers and the timer callback hold a bare this pointer, so both must be cut
// off before the object goes away.
PreferenceController::~PreferenceController() {
    NotificationCenter::defaultCenter().removeObserver(this);
    stopAnimateTimer();
}

void PreferenceController::awakeFromNib() {
    window()->setClosesOnEscape(true);
    const UserDefaults& defaults = Defaults();
    // A colour that was never stored shows as opaque black (0xFF000000, alpha first).
    for (const ColorKey& c : kColors)
        outlet<ColorWell>(QString::fromLatin1(c.outlet))
            ->setColor(QColor::fromRgba(defaults.colorForKey(c.key).value_or(0xFF000000)));
    for (const SwitchKey& s : kSwitches)
        outlet<QCheckBox>(QString::fromLatin1(s.outlet))->setChecked(defaults.boolForKey(s.key));
    outlet<PopUpButton>(QStringLiteral("dataFormatButton"))
        ->selectItemWithTag(static_cast<int>(defaults.integerForKey(PYQDataCDFormatKey)));
    // The MP3 pop-ups are set here because what they show depends on the default switch, not on
    // their own keys alone.
    ShowMp3Defaults(defaults.boolForKey(PYQMP3DefaultKey));
    const struct {
        const char* matrix;
        const QString& key;
        const QString& switchKey;
    } matrices[] = {{"verifyDataMatrix", PYQVerifyDataTypeKey, PYQVerifyDataKey},
                    {"srcSpeedOptionMatrix", PYQTestSrcPromptKey, PYQTestSrcSpeedKey}};
    // A stored 0 selects the first row and any other value the second, the same mapping WriteTag
    // uses when it saves. Each matrix can be used only while its switch is on.
    for (const auto& m : matrices) {
        auto* matrix = outlet<Matrix>(QString::fromLatin1(m.matrix));
        matrix->selectCellAtRow(defaults.integerForKey(m.key) == 0 ? 0 : 1);
        matrix->setEnabled(defaults.boolForKey(m.switchKey));
    }
    outlet<PopUpButton>(QStringLiteral("ramButton"))
        ->selectItemWithTag(static_cast<int>(defaults.integerForKey(PYQCacheSizeKey)));
    const bool overburn = defaults.boolForKey(PYQOverburnKey);
    for (const OverburnField& f : kOverburnFields) {
        auto* field = outlet<TextField>(QString::fromLatin1(f.outlet));
        field->setIntValue(static_cast<int>(defaults.integerForKey(f.key)));
        field->setEnabled(overburn);
        // Values are taken when editing ends, not at each keystroke. Registering with this as the
        // observer lets the destructor drop all three at once.
        NotificationCenter::defaultCenter().addObserver(
            this, kControlTextDidEndEditingNotification, field,
            [this](const Notification& n) { textDidEndEditing(n.object); });
    }
    // The saved list names the volumes not to use. It is applied before the table gets its data
    // source, so the check marks the table asks for already reflect it.
    if (folders_ != nullptr) {
        const auto unselected = defaults.stringArrayForKey(PYQArrayOfUnselectedDrivesKey);
        if (unselected && !unselected->isEmpty())
            folders_->updateVolumesWithUnselectedArray(*unselected);
    }
    auto* table = outlet<TableView>(QStringLiteral("tempFolderSelectView"));
    table->setDataSource(this);
    table->setDelegate(this);
    table->resizeColumnsToContents();
    auto* tabs = outlet<TabView>(QStringLiteral("preferenceTabView"));
    tabs->setDidSelect([this](const QString& id) { tabViewDidSelectTabViewItem(id); });
    outlet<BurnCustomProgress>(QStringLiteral("sampleProgressBar"))->awakeFromNib();
}

void PreferenceController::WriteBool(QObject* sender, const QString& key) {
    Defaults().setBoolForKey(IsOn(sender), key);
    Defaults().synchronize();
}

// The kind of sender decides the value: a pop-up gives the tag of its selected item, a matrix 0
// for its first row and 1 for any other. Any other sender stores 0.
void PreferenceController::WriteTag(QObject* sender, const QString& key) {
    int value = 0;
    if (auto* popUp = dynamic_cast<PopUpButton*>(sender))
        value = popUp->tagOfSelectedItem();
    else if (auto* matrix = dynamic_cast<Matrix*>(sender))
        value = matrix->selectedRow() == 0 ? 0 : 1;
    Defaults().setIntegerForKey(value, key);
    Defaults().synchronize();
}

void PreferenceController::setSkipSplash(QObject* sender) {
    WriteBool(sender, PYQSkipSplashBoolKey);
}

// The sender may be a switch outside this window. The window's own check box is then brought into
// line, so the two do not show different states.
void PreferenceController::setNoPopUpDrawer(QObject* sender) {
    WriteBool(sender, PYQNoPopUpDrawerKey);
    auto* own = outlet<QCheckBox>(QStringLiteral("noPopupDrawerSwitch"));
    if (sender != own && own != nullptr)
        own->setChecked(IsOn(sender));
}

void PreferenceController::setTestSrc(QObject* sender) {
    WriteBool(sender, PYQTestSrcSpeedKey);
    outlet<Matrix>(QStringLiteral("srcSpeedOptionMatrix"))->setEnabled(IsOn(sender));
}

void PreferenceController::setSrcOption(QObject* sender) {
    WriteTag(sender, PYQTestSrcPromptKey);
}

void PreferenceController::setVerifyData(QObject* sender) {
    WriteBool(sender, PYQVerifyDataKey);
    outlet<Matrix>(QStringLiteral("verifyDataMatrix"))->setEnabled(IsOn(sender));
}

void PreferenceController::setVerifyTypeOption(QObject* sender) {
    WriteTag(sender, PYQVerifyDataTypeKey);
}

void PreferenceController::setCacheSize(QObject* sender) {
    WriteTag(sender, PYQCacheSizeKey);
}

void PreferenceController::setDataFormatDefault(QObject* sender) {
    WriteTag(sender, PYQDataCDFormatKey);
}

void PreferenceController::setMp3EncQuality(QObject* sender) {
    WriteTag(sender, PYQMP3QualityKey);
}

void PreferenceController::setMp3EncBitrate(QObject* sender) {
    WriteTag(sender, PYQMP3BitRateKey);
}

void PreferenceController::setMp3EncChannel(QObject* sender) {
    WriteTag(sender, PYQMP3ChannelKey);
}

// With the switch on, the pop-ups show the standard values whatever is stored, and are locked:
// with 192 stored, the bit rate still shows 128. With it off, they show the stored values and can
// be changed.
void PreferenceController::ShowMp3Defaults(bool on) {
    outlet<QCheckBox>(QStringLiteral("mp3EncDefaultSwitch"))->setChecked(on);
    const UserDefaults& defaults = Defaults();
    const struct {
        const char* outlet;
        const QString& key;
        int standard;
    } popUps[] = {{"mp3EncQualityButton", PYQMP3QualityKey, kDefaultMp3Quality},
                  {"mp3EncBitrateButton", PYQMP3BitRateKey, kDefaultMp3BitRate},
                  {"mp3EncChannelButton", PYQMP3ChannelKey, kDefaultMp3Channel}};
    for (const auto& p : popUps) {
        auto* popUp = outlet<PopUpButton>(QString::fromLatin1(p.outlet));
        popUp->selectItemWithTag(on ? p.standard : static_cast<int>(defaults.integerForKey(p.key)));
        popUp->setEnabled(!on);
    }
}

void PreferenceController::setMp3EncDefault(QObject* sender) {
    const bool on = IsOn(sender);
    UserDefaults& defaults = Defaults();
    // The standard values overwrite the user's own, so code that reads only the single keys gets
    // them too. Switching off later does not bring the old choices back: the pop-ups unlock at 0,
    // 128 and 2.
    if (on) {
        defaults.setIntegerForKey(kDefaultMp3Quality, PYQMP3QualityKey);
        defaults.setIntegerForKey(kDefaultMp3BitRate, PYQMP3BitRateKey);
        defaults.setIntegerForKey(kDefaultMp3Channel, PYQMP3ChannelKey);
    }
    ShowMp3Defaults(on);
    // Written last, so its synchronize covers the three values stored above as well.
    WriteBool(sender, PYQMP3DefaultKey);
}

void PreferenceController::useCDDBChecking(QObject* sender) {
    WriteBool(sender, PYQUseCDDBKey);
}

void PreferenceController::setFolderReplaceCD(QObject* sender) {
    WriteBool(sender, PYQFolderReplaceCDKey);
}

// Only the enabled state of the time fields changes; their stored values stay for the next time
// the switch is turned on.
void PreferenceController::setOverburn(QObject* sender) {
    WriteBool(sender, PYQOverburnKey);
    for (const OverburnField& f : kOverburnFields)
        outlet<TextField>(QString::fromLatin1(f.outlet))->setEnabled(IsOn(sender));
}

void PreferenceController::textDidEndEditing(const void* object) {
    for (const OverburnField& f : kOverburnFields) {
        auto* field = outlet<TextField>(QString::fromLatin1(f.outlet));
        // The comparison is by address through a void pointer, so whoever posts the notification
        // must pass the TextField pointer itself.
        if (field != object)
            continue;
        // A negative time makes no sense: the fields clamp below as they do above.
        const int value = std::clamp(field->intValue(), 0, f.limit);
        // The text is compared rather than the number, so an entry such as "007" is also rewritten
        // as "7". In the minutes field "120" clamps to 99, which is shown and stored.
        if (QString::number(value) != field->stringValue())
            field->setIntValue(value);
        Defaults().setIntegerForKey(value, f.key);
        Defaults().synchronize();
    }
}

// The switch is stored first because the cell and row-selection callbacks read it back from the
// defaults when the table reloads.
void PreferenceController::setUseAllAvailableVolumes(QObject* sender) {
    WriteBool(sender, PYQUseAllAvailableVolumesKey);
    auto* table = outlet<TableView>(QStringLiteral("tempFolderSelectView"));
    // Turning the switch on selects every volume and forgets the saved exceptions. Turning it off
    // restores none of them: the marks stay as they are until the user clears some.
    if (IsOn(sender)) {
        table->deselectAll();
        if (folders_ != nullptr)
            folders_->markAllVolumes(true);
        Defaults().removeObjectForKey(PYQArrayOfUnselectedDrivesKey);
        Defaults().synchronize();
    }
    table->reloadData();
}

// The colour is stored before the sample is told of the change. A sender that is not a colour well
// stores nothing.
void PreferenceController::WriteColor(QObject* sender, const QString& key) {
    if (auto* well = dynamic_cast<ColorWell*>(sender))
        Defaults().setColorForKey(well->color().rgba(), key);
    Defaults().synchronize();
    ReloadSample();
}

void PreferenceController::ReloadSample() {
    // Only the sample: the other progress views change when the colours are applied.
    outlet<BurnCustomProgress>(QStringLiteral("sampleProgressBar"))->BPcolorDidChange();
}

void PreferenceController::setBorderColor(QObject* sender) {
    WriteColor(sender, PYQBorderColor);
}

void PreferenceController::setFillColor(QObject* sender) {
    WriteColor(sender, PYQFillColor);
}

void PreferenceController::setTextColor(QObject* sender) {
    WriteColor(sender, PYQTextColor);
}

// The wells have already stored their colours, so nothing is written here; the notification alone
// tells its observers to take them up.
void PreferenceController::applyColors(QObject*) {
    NotificationCenter::defaultCenter().post(PYQ_ColorDidChangeNotification);
}

void PreferenceController::useDefaultColors(QObject*) {
    // In the order of kColors: border, fill, text. The loop runs over kColors, so a colour added
    // there needs an entry here too, or this array is read past its end.
    const QColor standard[] = {Qt::red, Qt::blue, Qt::black};
    for (size_t i = 0; i < std::size(kColors); ++i) {
        outlet<ColorWell>(QString::fromLatin1(kColors[i].outlet))->setColor(standard[i]);
        Defaults().setColorForKey(standard[i].rgba(), kColors[i].key);
    }
    Defaults().synchronize();
    // Unlike a change in a single well, the standard colours are announced at once, without a
    // separate apply.
    NotificationCenter::defaultCenter().post(PYQ_ColorDidChangeNotification);
}

void PreferenceController::tabViewDidSelectTabViewItem(const QString& identifier) {
    if (identifier == kProgressPage)
        startAnimateTimer();
    else
        stopAnimateTimer();
}

// Closing the window stops the timer but leaves the page selected. Shown again on that page, the
// window may see no tab change, so the timer has to be started from here.
void PreferenceController::showAnimationIfNeeded() {
    if (outlet<TabView>(QStringLiteral("preferenceTabView"))->identifierOfSelectedItem() ==
        kProgressPage)
        startAnimateTimer();
}

void PreferenceController::startAnimateTimer() {
    // A second timer would overwrite the only pointer to the first, which could then no longer be
    // stopped from here.
    if (animateProgTimer_ != nullptr)
        return;
    animateProgTimer_ =
        Timer::scheduled(0.1, true, [this](Timer&) { animateFunction(); }, window());
}

void PreferenceController::stopAnimateTimer() {
    if (animateProgTimer_ == nullptr)
        return;
    animateProgTimer_->invalidate();
    // Clearing the pointer lets startAnimateTimer run again and makes repeated stops harmless; the
    // tab change, the close and the destructor all call this.
    animateProgTimer_ = nullptr;
}

void PreferenceController::animateFunction() {
    // Runs from 0 to 100 with both ends shown, so a full round takes 101 ticks.
    percent_ = percent_ == 100 ? 0 : percent_ + 1;
    auto* sample = outlet<BurnCustomProgress>(QStringLiteral("sampleProgressBar"));
    sample->setPercentage(percent_);
    sample->setCirclePath(BurnCustomProgress::createCirclePath());
    sample->update();
}

bool PreferenceController::windowShouldClose(Window& window) {
    stopAnimateTimer();
    return WindowController::windowShouldClose(window);
}

// Posts the notification awakeFromNib subscribed to, which runs textDidEndEditing for each
// overburn field. Fields nobody touched are clamped and stored again as well.
void PreferenceController::windowWillClose(Window& window) {
    // A value still being typed is kept.
    for (const OverburnField& f : kOverburnFields)
        NotificationCenter::defaultCenter().post(
            kControlTextDidEndEditingNotification,
            outlet<TextField>(QString::fromLatin1(f.outlet)));
    WindowController::windowWillClose(window);
}

int PreferenceController::numberOfRowsInTableView(TableView&) {
    return static_cast<int>(volumeArray_.size());
}

QVariant PreferenceController::tableViewObjectValueForTableColumnRow(TableView&,
                                                                     const QString& column,
                                                                     int row) {
    // An empty value answers a missing manager or a row outside the list.
    if (folders_ == nullptr || row < 0 || row >= static_cast<int>(volumeArray_.size()))
        return {};
    const int16_t vid = volumeArray_[static_cast<size_t>(row)];
    if (column == kUseVolumeColumn)
        return folders_->isVolumeSelected(vid) ? 1 : 0;
    // Every column but the check mark gets this text: the volume's name, then its free space in
    // parentheses.
    return folders_->volumeName(vid) +
           QStringLiteral(" (%1 %2)").arg(VYRUtils::bytesToString(folders_->freeSpaceInBytes(vid)),
                                          GuiString(GuiKey("Free")));
}

void PreferenceController::tableViewSetObjectValueForTableColumnRow(TableView& view,
                                                                    const QVariant& value,
                                                                    const QString& column,
                                                                    int row) {
    if (folders_ == nullptr || column != kUseVolumeColumn || row < 0 ||
        row >= static_cast<int>(volumeArray_.size()))
        return;
    const int16_t vid = volumeArray_[static_cast<size_t>(row)];
    const bool select = value.toInt() != 0;
    folders_->markVolumeWithVIDSelect(vid, select);
    if (!select) {
        const bool anySelected =
            std::any_of(volumeArray_.begin(), volumeArray_.end(),
                        [this](int16_t v) { return folders_->isVolumeSelected(v); });
        // At least one volume must stay selected. With volumes A and B and only B checked,
        // clearing B selects A; clearing A when it is the only one checked selects it again.
        // front() is valid because the row check above proved the list is not empty.
        if (!anySelected) {
            folders_->markVolumeWithVIDSelect(volumeArray_.front(), true);
            // The volume selected instead may be in another row than the one clicked, so the whole
            // table is drawn anew.
            view.reloadData();
        }
    }
    WriteUnselectedVolumes();
}

// Needs a folder manager; the caller has checked for one. No exceptions are stored as a missing
// key, which awakeFromNib treats like an empty list.
void PreferenceController::WriteUnselectedVolumes() {
    const QStringList unselected = folders_->unselectedVolumesByName();
    if (unselected.isEmpty())
        Defaults().removeObjectForKey(PYQArrayOfUnselectedDrivesKey);
    else
        Defaults().setObjectForKey(unselected, PYQArrayOfUnselectedDrivesKey);
    Defaults().synchronize();
}

void PreferenceController::tableViewWillDisplayCellForTableColumnRow(TableView&, Cell& cell,
                                                                     const QString& column,
                                                                     int) {
    if (column != kUseVolumeColumn)
        return;
    // While all volumes are used, each check box is drawn checked and disabled, whatever the data
    // source returned. Otherwise the state from the data source stands.
    const bool useAll = Defaults().boolForKey(PYQUseAllAvailableVolumesKey);
    cell.enabled = !useAll;
    if (useAll)
        cell.state = 1;
}

// Rows cannot be selected while all volumes are used, in keeping with the deselectAll done when
// that switch goes on.
bool PreferenceController::tableViewShouldSelectRow(TableView&, int) {
    return !Defaults().boolForKey(PYQUseAllAvailableVolumesKey);
}

}  // namespace gui
