/*
 * Drives the preference window through its named controls and checks what reaches UserDefaults,
 * the temp folder manager and the progress views. The defaults are shared by the whole process, so
 * the fixture clears them before each test. The folder manager and the controller are made at the
 * first use of Controller(), directly or through Outlet, so a test can store settings beforehand
 * and see the window come up with them. Results are read from UserDefaults directly or, through
 * StoredSettings, from the store file as Python parses it, which also shows that the file was
 * written.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

#include "GUI/Defaults/ApplicationDefaults.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/Preferences/PreferenceController.h"
#include "GUI/ReusableComponents/BurnCustomProgress.h"
#include "GUI/Services/TempFolderMgr.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Widgets/Controls/ColorWell.h"
#include "Platform/Kit/Widgets/Controls/Matrix.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TabView.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/Services/FakeVolumes.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace {

using namespace gui;
using namespace platform::kit;

class PreferencesTest : public ::testing::Test {
  protected:
    // Stored values are removed before the defaults are registered, so a read gives the registered
    // value and not what an earlier test left behind. The second loop names three further keys
    // that the tests write or that must start out absent.
    PreferencesTest() {
        UserDefaults& defaults = UserDefaults::standard();
        for (const QString& key : applicationDefaults().keys())
            defaults.removeObjectForKey(key);
        for (const QString& key :
             {PYQOverburnKey, PYQTestSrcPromptKey, PYQArrayOfUnselectedDrivesKey})
            defaults.removeObjectForKey(key);
        registerApplicationDefaults(defaults);
        // Volume ids 1 to 3 appear as table rows 0 to 2, so row 0 is checked below as volume 1.
        // The last number is the free space shown beside the name.
        volumes->Add(1, QStringLiteral("Disk A"), testsupport::Q(dir.Path() / "a"), 4'000'000);
        volumes->Add(2, QStringLiteral("Disk B"), testsupport::Q(dir.Path() / "b"), 8'000'000);
        volumes->Add(3, QStringLiteral("Disk C"), testsupport::Q(dir.Path() / "c"), 9'000'000);
    }

    // The folder manager comes first because the controller is given a plain pointer to it.
    // window() is called at once so that the controls exist before the first outlet is looked up.
    PreferenceController& Controller() {
        if (!folders)
            folders = std::make_unique<TempFolderMgr>(QStringLiteral("QM_PREFS_TEST"), volumes,
                                                      UserDefaults::standard());
        if (!controller) {
            controller = std::make_unique<PreferenceController>(folders.get());
            controller->window();
        }
        return *controller;
    }
    template <class T>
    T* Outlet(const char* name) {
        // Going through Controller() means that the first Outlet call of a test builds the window,
        // which reads the settings stored up to then.
        T* control = Controller().outlet<T>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // Finds the item by its tag, since the tag is the value that gets stored: choosing 4096 in
    // ramButton stores 4096, wherever the item stands in the list.
    void Choose(const char* popUpName, int tag) {
        auto* popUp = Outlet<PopUpButton>(popUpName);
        const int index = popUp->indexOfItemWithTag(tag);
        ASSERT_GE(index, 0) << popUpName << " " << tag;
        popUp->setCurrentIndex(index);
        // Qt sends activated only for a user's choice, not for setCurrentIndex, so it is emitted
        // by hand; otherwise nothing would be stored.
        emit popUp->activated(index);
    }
    void Type(const char* fieldName, const QString& text) {
        auto* field = Outlet<TextField>(fieldName);
        field->setText(text);
        // setText does not end an edit in Qt. This signal stands for Return or leaving the field,
        // and it is what makes the controller clamp and store the text.
        emit field->editingFinished();
    }
    // The stored settings as an independent reader sees them.
    QJsonObject StoredSettings() {
        // The settings must be on disk before the other process opens the store file.
        EXPECT_TRUE(UserDefaults::standard().flush());
        // JSON has no type for bytes, so the script turns them into hex digits. Colours, which are
        // stored as data, are therefore compared in hex.
        const auto run = isotest::RunTool(
            {"/usr/bin/python3", "-c",
             "import json, plistlib, sys\n"
             "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
             "print(json.dumps({k: (v.hex() if isinstance(v, bytes) else v) "
             "for k, v in d.items()}))",
             UserDefaults::standard().storePath().toStdString()});
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        // If the script fails, this is an empty object, and the lookups with a fallback such as
        // toInt(-1) then fail their checks instead of passing by chance.
        return QJsonDocument::fromJson(QByteArray::fromStdString(run.output)).object();
    }
    // Columns are found by identifier, so the tests do not depend on the order in which the table
    // shows them.
    QModelIndex Cell(int row, const char* column) {
        auto* table = Outlet<TableView>("tempFolderSelectView");
        return table->adapter()->index(row,
                                       table->columnWithIdentifier(QString::fromLatin1(column)));
    }
    QModelIndex UseVolumeCell(int row) { return Cell(row, "UseVolume"); }
    // Changes the check state through the adapter's setData, the path an edit in a view takes, so
    // the controller can refuse the change.
    void SetUseVolume(int row, bool on) {
        Outlet<TableView>("tempFolderSelectView")
            ->adapter()
            ->setData(UseVolumeCell(row), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }

    testsupport::TempDir dir;
    std::shared_ptr<testsupport::FakeVolumes> volumes = std::make_shared<testsupport::FakeVolumes>();
    std::unique_ptr<TempFolderMgr> folders;
    // Declared after folders because members are destroyed in reverse order: the controller has to
    // go before the manager it points to.
    std::unique_ptr<PreferenceController> controller;
};

TEST_F(PreferencesTest, EachControlWritesItsKey) {
    const struct {
        const char* outlet;
        const QString& key;
    } switches[] = {{"skipSplashSwitch", PYQSkipSplashBoolKey},
                    {"noPopupDrawerSwitch", PYQNoPopUpDrawerKey},
                    {"testSrcDriveSwitch", PYQTestSrcSpeedKey},
                    {"verifyDataSwitch", PYQVerifyDataKey},
                    {"useCDDBSwitch", PYQUseCDDBKey},
                    {"folderReplaceCDSwitch", PYQFolderReplaceCDKey},
                    {"overburnSwitch", PYQOverburnKey},
                    {"mp3EncDefaultSwitch", PYQMP3DefaultKey},
                    {"useAllAvailableVolumesSwitch", PYQUseAllAvailableVolumesKey}};
    // The matrices first: their switches turn them off.
    Outlet<Matrix>("verifyDataMatrix")->cellAtRow(1)->click();
    // Row 1 of each matrix must appear as the number 1 under PYQVerifyDataTypeKey and
    // PYQTestSrcPromptKey in the table of numbers below.
    Outlet<Matrix>("srcSpeedOptionMatrix")->cellAtRow(1)->click();
    for (const auto& s : switches) {
        auto* box = Outlet<QCheckBox>(s.outlet);
        // Each switch is expected to store the opposite of what it showed, so the loop works for
        // those that start on and those that start off.
        const bool before = box->isChecked();
        box->click();
        EXPECT_EQ(UserDefaults::standard().boolForKey(s.key), !before) << s.outlet;
    }
    // The MP3 switch is off now: the pop-ups write.
    Choose("ramButton", 4096);
    Choose("dataFormatButton", 258);
    Choose("mp3EncQualityButton", 1);
    Choose("mp3EncBitrateButton", 192);
    Choose("mp3EncChannelButton", 0);
    EXPECT_FALSE(Outlet<Matrix>("verifyDataMatrix")->isEnabled());
    // Typed after the loop, which has switched overburning on by then.
    Type("overburnMinField", QStringLiteral("12"));

    const QJsonObject stored = StoredSettings();
    const struct {
        const QString& key;
        int value;
    } numbers[] = {{PYQCacheSizeKey, 4096},    {PYQDataCDFormatKey, 258},
                   {PYQMP3QualityKey, 1},      {PYQMP3BitRateKey, 192},
                   {PYQMP3ChannelKey, 0},      {PYQVerifyDataTypeKey, 1},
                   {PYQTestSrcPromptKey, 1},   {PYQOverburnMinKey, 12}};
    // A key that is absent or not a number reads as -1, which no row expects. Without that
    // fallback, a missing channel would pass for its expected 0.
    for (const auto& n : numbers)
        EXPECT_EQ(stored.value(n.key).toInt(-1), n.value) << n.key.toStdString();
    EXPECT_TRUE(stored.value(PYQSkipSplashBoolKey).toBool());
    EXPECT_TRUE(stored.value(PYQOverburnKey).toBool());
    // The fallback here is true, so only a false that was really written passes; a missing key
    // fails.
    EXPECT_FALSE(stored.value(PYQUseCDDBKey).toBool(true));
    EXPECT_FALSE(stored.value(PYQMP3DefaultKey).toBool(true));
}

// Each field has its own upper end: 120 minutes become 99 and 75 frames become 74, since a CD
// second has 75 frames, counted from 0. A negative number becomes 0.
TEST_F(PreferencesTest, OverburnFieldsClampAtBothEnds) {
    Outlet<QCheckBox>("overburnSwitch")->click();
    Type("overburnMinField", QStringLiteral("120"));
    EXPECT_EQ(Outlet<TextField>("overburnMinField")->stringValue(), QStringLiteral("99"));
    Type("overburnFrameField", QStringLiteral("75"));
    Type("overburnSecField", QStringLiteral("-5"));
    EXPECT_EQ(Outlet<TextField>("overburnSecField")->stringValue(), QStringLiteral("0"));
    // The file is checked as well as the fields, so that a value corrected on screen but stored as
    // typed would be noticed.
    const QJsonObject stored = StoredSettings();
    EXPECT_EQ(stored.value(PYQOverburnMinKey).toInt(-1), 99);
    EXPECT_EQ(stored.value(PYQOverburnFrameKey).toInt(-1), 74);
    EXPECT_EQ(stored.value(PYQOverburnSecKey).toInt(-1), 0);
}

TEST_F(PreferencesTest, ClosingWhileAFieldIsEditedStoresIt) {
    Controller().showWindow();
    // No editingFinished is sent here, unlike in Type, so the field is still being edited and only
    // the closing of the window can store the 42.
    Outlet<TextField>("overburnSecField")->setText(QStringLiteral("42"));
    EXPECT_TRUE(Controller().window()->performClose());
    EXPECT_EQ(UserDefaults::standard().integerForKey(PYQOverburnSecKey), 42);
}

// The values chosen while the switch is off (2, 320, 1) all differ from the standard ones (0, 128,
// 2). Turning the switch on must overwrite each of them, and a value left alone would show.
TEST_F(PreferencesTest, Mp3DefaultStoresTheStandardSettingsAndLocksThePopUps) {
    Outlet<QCheckBox>("mp3EncDefaultSwitch")->click();  // off
    Choose("mp3EncQualityButton", 2);
    Choose("mp3EncBitrateButton", 320);
    Choose("mp3EncChannelButton", 1);
    Outlet<QCheckBox>("mp3EncDefaultSwitch")->click();  // on
    const QJsonObject stored = StoredSettings();
    EXPECT_EQ(stored.value(PYQMP3QualityKey).toInt(-1), 0);
    EXPECT_EQ(stored.value(PYQMP3BitRateKey).toInt(-1), 128);
    EXPECT_EQ(stored.value(PYQMP3ChannelKey).toInt(-1), 2);
    for (const char* name : {"mp3EncQualityButton", "mp3EncBitrateButton", "mp3EncChannelButton"})
        EXPECT_FALSE(Outlet<PopUpButton>(name)->isEnabled()) << name;
    // The pop-up has to follow the stored value; otherwise it would stay locked while showing 320.
    EXPECT_EQ(Outlet<PopUpButton>("mp3EncBitrateButton")->tagOfSelectedItem(), 128);
}

TEST_F(PreferencesTest, AStoredQualityShowsItsItem) {
    // Stored before the first Outlet call, because that call builds the window and the pop-up
    // takes its item from the settings then.
    UserDefaults::standard().setBoolForKey(false, PYQMP3DefaultKey);
    UserDefaults::standard().setIntegerForKey(2, PYQMP3QualityKey);
    EXPECT_EQ(Outlet<PopUpButton>("mp3EncQualityButton")->tagOfSelectedItem(), 2);
    EXPECT_TRUE(Outlet<PopUpButton>("mp3EncQualityButton")->isEnabled());
}

TEST_F(PreferencesTest, TheLastSelectedVolumeCannotBeUnchecked) {
    UserDefaults::standard().setBoolForKey(false, PYQUseAllAvailableVolumesKey);
    // Unchecking rows 1 and 2 leaves Disk A as the only volume in use. The setting lists the names
    // of the volumes left out, not of those in use.
    SetUseVolume(1, false);
    SetUseVolume(2, false);
    EXPECT_EQ(UserDefaults::standard().stringArrayForKey(PYQArrayOfUnselectedDrivesKey),
              (QStringList{QStringLiteral("Disk B"), QStringLiteral("Disk C")}));
    // Refused, since no volume would be left for temporary files: the cell stays checked and the
    // manager still counts volume 1 as selected.
    SetUseVolume(0, false);
    EXPECT_EQ(UseVolumeCell(0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(folders->isVolumeSelected(1));
    EXPECT_EQ(Cell(0, "VolumeName").data().toString(),
              QStringLiteral("Disk A (%1 %2)")
                  .arg(VYRUtils::bytesToString(4'000'000), GuiString(GuiKey("Free"))));
}

// When the last name leaves the list the key itself is removed, so no empty array stays in the
// file.
TEST_F(PreferencesTest, RecheckingTheOnlyUnselectedVolumeRemovesTheList) {
    UserDefaults::standard().setBoolForKey(false, PYQUseAllAvailableVolumesKey);
    SetUseVolume(2, false);
    EXPECT_TRUE(StoredSettings().contains(PYQArrayOfUnselectedDrivesKey));
    SetUseVolume(2, true);
    EXPECT_FALSE(StoredSettings().contains(PYQArrayOfUnselectedDrivesKey));
}

TEST_F(PreferencesTest, UsingAllVolumesTicksAndLocksTheTable) {
    UserDefaults::standard().setBoolForKey(false, PYQUseAllAvailableVolumesKey);
    UserDefaults::standard().setObjectForKey(QStringList{QStringLiteral("Disk B")},
                                             PYQArrayOfUnselectedDrivesKey);
    // This call has to come before folders is used: the manager is null until the window is first
    // asked for.
    auto* table = Outlet<TableView>("tempFolderSelectView");
    EXPECT_FALSE(folders->isVolumeSelected(2));
    // Shows that a row can be selected while the table is unlocked, so that the refusal after the
    // click means something.
    table->selectRow(0);
    EXPECT_TRUE(table->isRowSelected(0));
    Outlet<QCheckBox>("useAllAvailableVolumesSwitch")->click();
    EXPECT_EQ(table->numberOfSelectedRows(), 0);
    table->selectRow(1);
    EXPECT_FALSE(table->isRowSelected(1));
    // Disk B was left out at the start. Using all volumes brings it back and also deletes the
    // stored list.
    EXPECT_TRUE(folders->isVolumeSelected(2));
    EXPECT_FALSE(UserDefaults::standard().objectForKey(PYQArrayOfUnselectedDrivesKey).isValid());
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(UseVolumeCell(row).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        // Every row must be ticked and also disabled, so that no single volume can be unticked
        // while all are in use.
        EXPECT_FALSE(UseVolumeCell(row).flags() & Qt::ItemIsEnabled);
    }
}

TEST_F(PreferencesTest, AWellChangesOnlyTheSampleAndApplyReachesEveryProgressView) {
    QWidget otherWindow;
    // Belongs to a window the controller knows nothing of, so a new colour can reach it only by
    // the notification. Its parent widget deletes it, and awakeFromNib is called by hand because
    // no layout loads it.
    auto* elsewhere = new BurnCustomProgress(&otherWindow);
    elsewhere->awakeFromNib();
    auto* sample = Outlet<BurnCustomProgress>("sampleProgressBar");
    testsupport::NotificationRecorder recorder({PYQ_ColorDidChangeNotification});

    // Choosing a colour stores it and repaints the sample, but posts nothing, so the other view
    // stays red until Apply is clicked.
    Outlet<ColorWell>("borderColorWell")->chooseColor(Qt::green);
    // Written as alpha, red, green, blue: FF 00 FF 00 is opaque green.
    EXPECT_EQ(UserDefaults::standard().colorForKey(PYQBorderColor),
              std::optional<UserDefaults::Argb>(0xFF00FF00));
    EXPECT_EQ(sample->borderColor(), QColor(Qt::green));
    EXPECT_EQ(elsewhere->borderColor(), QColor(Qt::red));
    EXPECT_TRUE(recorder.received().empty());

    Outlet<QPushButton>("applyButton")->click();
    EXPECT_EQ(recorder.received().size(), 1u);
    EXPECT_EQ(elsewhere->borderColor(), QColor(Qt::green));

    // Restoring the defaults needs no further Apply: it posts the second notification itself, and
    // the other view is red, blue and black again at once.
    Outlet<QPushButton>("useDefaultButton")->click();
    EXPECT_EQ(recorder.received().size(), 2u);
    EXPECT_EQ(elsewhere->borderColor(), QColor(Qt::red));
    EXPECT_EQ(elsewhere->fillColor(), QColor(Qt::blue));
    EXPECT_EQ(elsewhere->textColor(), QColor(Qt::black));
    EXPECT_EQ(Outlet<ColorWell>("borderColorWell")->color(), QColor(Qt::red));
    const QJsonObject stored = StoredSettings();
    // StoredSettings gives the stored bytes as lower-case hex, the form toHex also produces, so
    // the two strings can be compared directly.
    EXPECT_EQ(stored.value(PYQBorderColor).toString(),
              QString::fromLatin1(UserDefaults::colorData(0xFFFF0000).toHex()));
    EXPECT_EQ(stored.value(PYQFillColor).toString(),
              QString::fromLatin1(UserDefaults::colorData(0xFF0000FF).toHex()));
    EXPECT_EQ(stored.value(PYQTextColor).toString(),
              QString::fromLatin1(UserDefaults::colorData(0xFF000000).toHex()));
}

TEST_F(PreferencesTest, TheSampleAnimatesOnlyOnItsPageAndResumesWhereItStopped) {
    auto* tabs = Outlet<TabView>("preferenceTabView");
    // Another page is showing at first, so this request must not start the timer.
    Controller().showAnimationIfNeeded();
    EXPECT_FALSE(Controller().isAnimating());
    ASSERT_TRUE(tabs->selectTabViewItemWithIdentifier(QStringLiteral("ProgressBar")));
    EXPECT_TRUE(Controller().isAnimating());
    {
        const testsupport::ScopedTimeScale fast(0.01);
        // The timer already runs at its normal pace, so it is stopped and started again inside the
        // scope to take up the shortened time.
        Controller().stopAnimateTimer();
        Controller().startAnimateTimer();
        // Waiting for at least 3 makes the stopping point differ from 0; a sample that started
        // over would otherwise look like one that resumed.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return Controller().percent() >= 3; }));
    }
    ASSERT_TRUE(tabs->selectTabViewItemWithIdentifier(QStringLiteral("GeneralPage")));
    EXPECT_FALSE(Controller().isAnimating());
    const int stopped = Controller().percent();
    ASSERT_TRUE(tabs->selectTabViewItemWithIdentifier(QStringLiteral("ProgressBar")));
    // Stopped before any event can be processed, so no tick comes between returning to the page
    // and the comparison.
    Controller().stopAnimateTimer();
    EXPECT_EQ(Controller().percent(), stopped);
    // One cycle is 101 ticks; the sample shows each.
    for (int i = 0; i < 101; ++i)
        Controller().animateFunction();
    // Counting from 0 to 100 gives 101 values, so a full cycle ends where it began: from 3 it
    // takes 97 ticks to 100, one to 0 and three more to 3.
    EXPECT_EQ(Controller().percent(), stopped);
    EXPECT_EQ(Outlet<BurnCustomProgress>("sampleProgressBar")->percentage(), stopped);
}

TEST_F(PreferencesTest, EveryPageIsGrabbedToPng) {
    Controller().showWindow();
    // Checked before the pages are visited: every outlet the layout names must be found in the
    // window.
    EXPECT_TRUE(LayoutRegistry::shared()
                    .missingOutlets(Controller().layoutName(), *Controller().window())
                    .isEmpty());
    auto* tabs = Outlet<TabView>("preferenceTabView");
    for (const char* page : {"GeneralPage", "BurningPage", "MP3Page", "ProgressBar", "VolumesPage"}) {
        // An unknown identifier ends the test here, so no picture is saved under the name of a
        // page that was not shown.
        ASSERT_TRUE(tabs->selectTabViewItemWithIdentifier(QString::fromLatin1(page)));
        EXPECT_TRUE(Controller().window()->grab().save(
            QStringLiteral(QM_PREFERENCES_PNG_PREFIX) + QString::fromLatin1(page) +
            QStringLiteral(".png")));
    }
    EXPECT_TRUE(testsupport::accessibilityProblems(Controller().window()).isEmpty())
        << testsupport::accessibilityProblems(Controller().window()).join(u'\n').toStdString();
}

}  // namespace
