// The destination drive panel: the pop-up, the state of the chosen destination, the image
// file of an image writer, and the write speeds of the options sheet's slider.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <fstream>

#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "GUI/Services/VYRUtils.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/Writing/SequentialWriter.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TabView.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/support/HangingTool.h"

namespace projectwindowtest {
namespace destinationdrivepaneltest {

using namespace platform::emulator;
using platform::kit::NotificationCenter;
using platform::kit::PopUpButton;

// Runs the destination panel of real document windows against emulated recorders. A test usually
// plugs its drives, launches the drive list, opens a window and picks an item of the destination
// pop-up, then reads labels, buttons and window fields back. The helpers take the window as an
// argument and fetch controls by outlet name, so one set serves all the window kinds. Drives are
// known by their ref, which the drive list turns into a pop-up index. Tests that plug a drive
// after the launch have to wait for the list to notice it.
class DestinationDrivePanelTest : public ProjectWindowFixture {
  protected:
    // Keeps the pop-up's own order, so a comparison with a list checks the sequence of the items
    // as well as their presence.
    static QStringList Items(gui::BaseLayoutWinCtlr& window) {
        auto* popUp = window.outlet<PopUpButton>(QStringLiteral("layoutDstDriveButton"));
        QStringList items;
        for (int i = 0; i < popUp->count(); ++i)
            items << popUp->itemText(i);
        return items;
    }
    // The outlet has to be a label that the window really has, since the result is used at once
    // without a null check.
    static QString Text(gui::BaseLayoutWinCtlr& window, const char* outlet) {
        return window.outlet<QLabel>(QString::fromLatin1(outlet))->text();
    }
    static bool Enabled(gui::BaseLayoutWinCtlr& window, const char* outlet) {
        return window.outlet<QPushButton>(QString::fromLatin1(outlet))->isEnabled();
    }
    // Chooses item `index` of the destination pop-up as a person does.
    static void Choose(gui::BaseLayoutWinCtlr& window, int index) {
        // In Qt, setting the index from code does not count as a user's choice, so the signal is
        // emitted by hand. The index goes first, so that a handler reading the current item
        // already finds the new one.
        auto* popUp = window.outlet<PopUpButton>(QStringLiteral("layoutDstDriveButton"));
        popUp->setCurrentIndex(index);
        emit popUp->activated(index);
    }
    std::shared_ptr<EmulatedRecorder> RecorderOf(uint32_t ref) const {
        return registry->Recorder(IdOf(ref));
    }
    static QString Size(uint64_t bytes) { return VYRUtils::bytesToString(bytes); }
    // A DVD-R DL holding one closed track of 64 blocks, the disc left open.
    static std::shared_ptr<Medium> WrittenDvdMinusRDl() {
        // Starts from a blank DVD-R and changes profile and layer count before anything is
        // written, so that the writer sees a dual layer disc from its first block.
        auto medium = MakeBlankMedium(BlankKind::DvdMinusR);
        medium->profile = profile::kDvdMinusRDl;
        medium->layers = 2;
        const WriteParameters parameters(true);
        // 64 blocks of 2048 bytes make 131,072 bytes. The same count and byte size go into the
        // write below, so they have to change together.
        const std::vector<uint8_t> blocks(64 * 2048, 0x5A);
        EXPECT_FALSE(WriteSequential(*medium, parameters,
                                     {0, 64, blocks.data(), static_cast<uint32_t>(blocks.size())}));
        // The write and both closing steps give a value that tests false on success. The track is
        // closed before the session that holds it.
        EXPECT_FALSE(CloseTrack(*medium, 1));
        EXPECT_FALSE(CloseSession(*medium, 3));  // another session may follow
        return medium;
    }
};

TEST_F(DestinationDrivePanelTest, ADataWindowListsTheIsoImageWriterAndAnAudioWindowDoesNot) {
    const uint32_t recorder = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    gui::DeviceListManager& drives = Launch();
    // The title is asked of the drive list rather than spelled out, so the test does not depend on
    // how a drive's name is put together.
    const QString title = drives.titleOfDriveInterface(recorder, true);
    auto data = OpenWindow<ReferenceDataWinCtlr>();
    EXPECT_EQ(Items(*data), (QStringList{title, "CD Image Writer", "ISO Image Writer"}));
    EXPECT_EQ(data->dstDriveRef, recorder);
    // These three windows are temporaries that go away after their own comparison, while the data
    // window stays open for the steps below.
    EXPECT_EQ(Items(*OpenWindow<ReferenceAudioWinCtlr>()), (QStringList{title, "CD Image Writer"}));
    EXPECT_EQ(Items(*OpenWindow<ReferenceMp3WinCtlr>()), (QStringList{title, "CD Image Writer"}));
    EXPECT_EQ(Items(*OpenWindow<ReferenceVCDWinCtlr>()), (QStringList{title, "CD Image Writer"}));

    // The ISO image writer: its own image, no Eject, Change Image in Erase's place.
    Choose(*data, 2);
    EXPECT_EQ(data->dstDriveRef, kIsoWriterDeviceRef);
    EXPECT_TRUE(data->outlet<QPushButton>(QStringLiteral("layoutEjectButton"))->isHidden());
    EXPECT_TRUE(data->outlet<QPushButton>(QStringLiteral("layoutEraseButton"))->isHidden());
    EXPECT_FALSE(data->outlet<QPushButton>(QStringLiteral("layoutChangeImageButton"))->isHidden());
    // The two image writers keep separate paths. The CD image path is still empty here because
    // item 1 was never chosen in this window.
    EXPECT_TRUE(data->ISOImageWriterPath.endsWith(QStringLiteral(".iso")));
    EXPECT_TRUE(data->cdImageWriterPath.isEmpty());
    // Going back to the recorder has to undo the swap of the buttons, not just change the ref.
    Choose(*data, 0);
    EXPECT_EQ(data->dstDriveRef, recorder);
    EXPECT_FALSE(data->outlet<QPushButton>(QStringLiteral("layoutEraseButton"))->isHidden());
    EXPECT_TRUE(data->outlet<QPushButton>(QStringLiteral("layoutChangeImageButton"))->isHidden());
}

TEST_F(DestinationDrivePanelTest, WithTheImageWriterChosenANewDriveBringsBackTheFirstItem) {
    const uint32_t first = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    auto window = OpenWindow<ReferenceDataWinCtlr>();
    // With one recorder plugged, item 1 is the CD image writer. Once the second drive is listed,
    // the same index means that drive.
    Choose(*window, 1);
    ASSERT_EQ(window->dstDriveRef, kImageFileDeviceRef);
    Plug(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusR));
    // Four items are two recorders and the two image writers. The drive is plugged after the
    // window opened, so the pop-up fills some time later.
    Until([&] { return Items(*window).size() == 4; }, "the new drive in the pop-up");
    EXPECT_EQ(window->dstDriveRef, first);
    EXPECT_EQ(window->outlet<PopUpButton>(QStringLiteral("layoutDstDriveButton"))->currentIndex(),
              0);

    // A recorder stays chosen while the list changes.
    Choose(*window, 1);
    const uint32_t second = window->dstDriveRef;
    // Without this check the last expectation could pass with the first drive still chosen, which
    // is also where the pop-up falls back to.
    ASSERT_NE(second, first);
    NotificationCenter::defaultCenter().post(gui::PYQ_DeviceListUpdated);
    EXPECT_EQ(window->dstDriveRef, second);
}

TEST_F(DestinationDrivePanelTest, TheDefaultImageIsTheDocumentsDisplayNameInDocuments) {
    // mkpath also succeeds when the folder is already there, so a failure here really means that
    // the folder is missing.
    ASSERT_TRUE(QDir::home().mkpath(QStringLiteral("Documents")));
    Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    gui::ProjectDocument* document = NewDocument(QStringLiteral("Data CD"));
    ReferenceWinCtlr* window = WindowOf(document);
    ASSERT_NE(window, nullptr);
    Choose(*window, 1);
    const QString expected =
        QDir::homePath() + QStringLiteral("/Documents/") + document->displayName() + ".qrz";
    EXPECT_EQ(window->cdImageWriterPath, expected);
    // The field shortens the home folder to a tilde, while cdImageWriterPath above keeps the full
    // path.
    EXPECT_EQ(Text(*window, "layoutDiscTypeField"),
              QStringLiteral("~/Documents/") + document->displayName() + ".qrz");
    EXPECT_EQ(Text(*window, "layoutDeviceStatusField"),
              QStringLiteral("Drive Status: Drive Ready"));
    EXPECT_TRUE(Enabled(*window, "layoutBurnOptionsButton"));
    // Without a path the user is asked to choose one.
    window->cdImageWriterPath.clear();
    // Drive Ready is passed in, so the missing path alone has to empty the status line and shut
    // the options.
    window->updateDriveStatusField(gui::kDriveReady);
    EXPECT_EQ(Text(*window, "layoutDiscTypeField"), QStringLiteral("Choose Image"));
    EXPECT_EQ(Text(*window, "layoutDeviceStatusField"), QString());
    EXPECT_FALSE(Enabled(*window, "layoutBurnOptionsButton"));
}

TEST_F(DestinationDrivePanelTest, ChoosingAnExistingFileAsTheImageLeavesItWhole) {
    Launch();
    auto window = OpenWindow<ReferenceDataWinCtlr>();
    ASSERT_EQ(window->dstDriveRef, kImageFileDeviceRef);  // no recorder: the image writer
    const auto existing = dir.WriteFile("precious.qrz", "an image the user keeps");
    const QString path = testsupport::Q(existing);
    // Choosing the image writer has already given the window a path, so cancelling is checked
    // against this value and not against an empty one.
    const QString before = window->cdImageWriterPath;

    // Cancelled: nothing changes.
    window->outlet<QPushButton>(QStringLiteral("layoutChangeImageButton"))->click();
    Until([&] { return panels.shown().size() == 1; }, "the save panel");
    // The condition is never true, so the loop runs until its limit. This gives the cancelled
    // answer time to arrive; without it the unchanged path would prove nothing.
    testsupport::pumpUntil([] { return false; }, 20);
    EXPECT_EQ(window->cdImageWriterPath, before);
    EXPECT_EQ(panels.shown().back().allowedTypes, QStringList{"qrz"});

    // From here on panels are answered by this object. It holds a single answer, OK with the
    // existing file, so the second panel further down is cancelled.
    platform::kit::PanelResponder answers({{platform::kit::kOKButton, {path}}});
    window->outlet<QPushButton>(QStringLiteral("layoutChangeImageButton"))->click();
    Until([&] { return window->cdImageWriterPath == path; }, "the chosen path");
    // The file is read back from disk because choosing it must neither empty nor replace it. Its
    // text is the proof.
    std::ifstream in(existing);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an image the user keeps");
    EXPECT_EQ(Text(*window, "layoutDiscTypeField"), path);  // outside the home folder
    // The next panel starts at the chosen file.
    window->getDstImageFile();
    // Stops the test if the second panel did not open, since the next line would then look at the
    // first panel's record.
    ASSERT_EQ(answers.shown().size(), 2u);
    EXPECT_EQ(answers.shown().back().defaultName, QStringLiteral("precious.qrz"));
    // Its scripted answer (cancel) arrives through the loop before the window goes.
    testsupport::pumpUntil([] { return false; }, 20);
    EXPECT_EQ(window->cdImageWriterPath, path);
}

TEST_F(DestinationDrivePanelTest, TheDiscLineTellsTheKindAndSpaceOfTheDisc) {
    const uint32_t blankCd = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    const uint32_t blankDvd = Plug(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusR));
    // Formatted for restricted overwrite: its one track spans the disc, none of it used.
    const uint32_t formattedRw =
        Plug(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdMinusRw, true));
    const uint32_t audio = Plug(CdRecorderModel(), AudioCd(2));
    // The model gets the DVD-R DL profile at the head of its list before it is plugged, matching
    // the profile that WrittenDvdMinusRDl gives its disc.
    RecorderModel dualLayerRecorder = DvdRecorderModel();
    dualLayerRecorder.profiles.insert(dualLayerRecorder.profiles.begin(), profile::kDvdMinusRDl);
    const uint32_t dl = Plug(dualLayerRecorder, WrittenDvdMinusRDl());
    const uint32_t empty = Plug(CdRecorderModel(), nullptr);
    gui::DeviceListManager& drives = Launch();
    auto window = OpenWindow<ReferenceDataWinCtlr>();
    struct Case {
        uint32_t ref;
        QString line;
    };
    // The amounts come from the drive list and pass through the same formatting helper, so this
    // table checks the wording and whether free or used space is shown. A blank CD is not named by
    // kind, a blank DVD is. The dual layer disc was left open, so its line lacks the closed ending
    // of the audio disc.
    const Case cases[] = {
        {blankCd, "Blank Disc, " + Size(drives.DDI_getFreeSpace(blankCd)) + " Free"},
        {blankDvd, "Blank Disc DVD+R Disc, " + Size(drives.DDI_getFreeSpace(blankDvd)) + " Free"},
        {formattedRw,
         "Blank Disc DVD-RW Disc, " + Size(drives.DDI_getFreeSpace(formattedRw)) + " Free"},
        {audio, "Audio Disc, " + Size(drives.DDI_getUsedSpace(audio)) + " Used - Closed Disc"},
        {dl, "DVD-R DL Disc, " + Size(drives.DDI_getUsedSpace(dl)) + " Used"},
        {empty, "No Disc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // The index is looked up by ref, so the cases do not rely on the order in which the pop-up
        // lists the drives.
        Choose(*window, drives.getIndexOfWriterByRef(c.ref));
        ASSERT_EQ(window->dstDriveRef, c.ref);
        EXPECT_EQ(Text(*window, "layoutDiscTypeField"), c.line);
        EXPECT_EQ(Text(*window, "layoutDeviceStatusField"),
                  QStringLiteral("Drive Status: Drive Ready"));
        // The three buttons stay enabled in all six cases, even for the empty drive and the closed
        // audio disc. The panel goes by the drive's state here, not by what the disc allows.
        EXPECT_TRUE(Enabled(*window, "layoutEjectButton"));
        EXPECT_TRUE(Enabled(*window, "layoutEraseButton"));
        EXPECT_TRUE(Enabled(*window, "layoutBurnOptionsButton"));
    }
    // Both sides of the comparisons above use the drive list's figures, so a wrong zero would
    // match itself. These four checks pin the amounts down.
    EXPECT_GT(drives.DDI_getFreeSpace(blankCd), 0u);
    EXPECT_GT(drives.DDI_getUsedSpace(dl), 0u);
    EXPECT_EQ(drives.DDI_getUsedSpace(formattedRw), 0u);
    // A formatted DVD-RW counts as wholly free although a track covers it. The bound lies a little
    // under the 4.7 GB of a single layer disc.
    EXPECT_GT(drives.DDI_getFreeSpace(formattedRw), 4'000'000'000u);
    // The blank DVD's record is the window's disc information.
    Choose(*window, drives.getIndexOfWriterByRef(blankDvd));
    ASSERT_NE(window->discInfo, nullptr);
    EXPECT_EQ(window->discInfo->dvdSpec, 4);

    // An open tray says so, asked of the drive itself.
    RecorderOf(blankDvd)->OpenTray();
    window->deviceStatusDidChange();
    EXPECT_EQ(Text(*window, "layoutDiscTypeField"), QStringLiteral("Tray Opened"));
    EXPECT_EQ(Text(*window, "layoutDeviceStatusField"),
              QStringLiteral("Drive Status: Drive Tray Open"));
}

// Before the drive list has a disc to tell of, the panel says what the drive is doing:
// still becoming ready (on drive time, which stands here until
// the test moves it), or given up on it.
TEST_F(DestinationDrivePanelTest, TheDiscLineSaysWhatTheDriveIsDoingWithoutADisc) {
    // The drive is empty at the launch, so the list has no disc record that could hide the
    // readiness texts.
    const uint32_t recorder = Plug(CdRecorderModel(), nullptr);
    gui::DeviceListManager& drives = Launch();
    auto window = OpenWindow<ReferenceDataWinCtlr>();
    ASSERT_EQ(window->dstDriveRef, recorder);
    // The clock is replaced after the launch. It is declared before the object that installs it,
    // so it outlives that object when the test ends.
    testsupport::HeldClock held;
    engine::ScopedClock useHeld(held);
    // The drive answers not ready until a file of this name exists. That is set before the disc
    // goes in, so the first read of the disc already meets it.
    RecorderOf(recorder)->InjectNotReadyUntil((dir.Path() / "spun-up").string());
    RecorderOf(recorder)->Insert(MakeBlankMedium(BlankKind::CdR));
    drives.checkDiskStatusProgressRefresh(recorder, false);  // as a disc's arrival does
    struct Case {
        gui::DiscReadiness readiness;
        const char* status;
        const char* line;
    };
    // The order matters: the second state is reached by moving the clock on at the end of the
    // first pass.
    const Case cases[] = {
        {gui::DiscReadiness::BecomingReady, "Drive Status: Drive Becoming Ready", "Reading Disc"},
        {gui::DiscReadiness::NotReady, "Drive Status: Drive Not Ready", "Disc Not Ready"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Until([&] { return drives.DDI_getReadiness(recorder) == c.readiness; }, "the read");
        EXPECT_EQ(Text(*window, "layoutDeviceStatusField"), QString::fromLatin1(c.status));
        EXPECT_EQ(Text(*window, "layoutDiscTypeField"), QString::fromLatin1(c.line));
        // Moves time by the whole allowance for becoming ready, in milliseconds, after the first
        // texts are checked. On the next read the drive list gives up, which the second case waits
        // for.
        if (c.readiness == gui::DiscReadiness::BecomingReady)
            held.Advance(gui::DeviceListManager::kBecomingReadySeconds * 1000);
    }
    dir.WriteFile("spun-up", "");
    // The list has given up on the drive by now, so it is asked to look again once the file
    // exists.
    drives.checkDiskStatusProgressRefresh(recorder, true);
    Until([&] { return drives.DDI_getReadiness(recorder) == gui::DiscReadiness::Read; },
          "the disc read");
    EXPECT_TRUE(Text(*window, "layoutDiscTypeField").startsWith(QStringLiteral("Blank Disc")));
    // The clock is a local of this test, so the background reads have to end before it goes out of
    // scope.
    Until([] { return platform::kit::liveWorkers() == 0; }, "the reads end");
}

TEST_F(DestinationDrivePanelTest, ABusyDriveShowsBusyWithoutItsButtons) {
    const uint32_t recorder = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    gui::DeviceListManager& drives = Launch();
    auto window = OpenWindow<ReferenceAudioWinCtlr>();
    // Three different states have to give the same text and the same shut buttons.
    for (const uint16_t status : {gui::kDriveErasing, gui::kDriveBurning, gui::kDriveBusy}) {
        drives.updateStatusStatus(recorder, status);
        // The window learns of the new state through this notification, so it is posted after the
        // state is stored. The label is checked right after it without running the event loop, so
        // the window has to react within the post.
        NotificationCenter::defaultCenter().post(gui::PYQ_DeviceStatusChangedNotification);
        EXPECT_EQ(Text(*window, "layoutDeviceStatusField"), QStringLiteral("Drive Busy"));
        EXPECT_EQ(Text(*window, "layoutDiscTypeField"), QString());
        EXPECT_FALSE(Enabled(*window, "layoutEjectButton"));
        EXPECT_FALSE(Enabled(*window, "layoutEraseButton"));
        EXPECT_FALSE(Enabled(*window, "layoutBurnOptionsButton"));
    }
    drives.updateStatusStatus(recorder, gui::kDriveReady);
    NotificationCenter::defaultCenter().post(gui::PYQ_DeviceStatusChangedNotification);
    EXPECT_TRUE(Enabled(*window, "layoutBurnOptionsButton"));
    // While CD tracks are copied to disk the options stay shut.
    window->audioSwappingFinished = false;
    // Setting the flag alone redraws nothing, so the status handler is called by hand. Eject stays
    // enabled, which shows that the flag shuts the options and not the whole panel.
    window->deviceStatusDidChange();
    EXPECT_FALSE(Enabled(*window, "layoutBurnOptionsButton"));
    EXPECT_TRUE(Enabled(*window, "layoutEjectButton"));
}

// Counts the refreshes of the session table the panel asks for.
class SessionCountingDataWinCtlr final : public ReferenceDataWinCtlr {
  public:
    // The base method is not called, so the table itself is not filled and the count is the sole
    // effect.
    void updateISO9660SessionInfo() override { ++sessionRefreshes; }
    int sessionRefreshes = 0;
};

TEST_F(DestinationDrivePanelTest, WithTheOptionsOpenADataWindowFollowsTheDestinationsDisc) {
    const uint32_t cd = Plug(CdRecorderModel(), AudioCd(1));
    const uint32_t dvd = Plug(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusR));
    gui::DeviceListManager& drives = Launch();
    auto window = OpenWindow<SessionCountingDataWinCtlr>();
    ASSERT_EQ(window->dstDriveRef, cd);
    EXPECT_EQ(window->discInfo, nullptr);  // the options are closed
    window->outlet<platform::kit::Drawer>(QStringLiteral("optionsDrawer"))->open();
    auto* tabs = window->outlet<platform::kit::TabView>(QStringLiteral("ISO9660_iso9660TabView"));
    // The result decides the counts expected below: if the tab cannot be selected, the session
    // table is not in view and no refresh is expected.
    const bool sessionsShown = tabs->selectTabViewItemWithIdentifier(QStringLiteral("2"));
    // Taken after the drawer and the tab are opened, so that refreshes caused by those steps are
    // not counted.
    const int before = window->sessionRefreshes;
    Choose(*window, drives.getIndexOfWriterByRef(dvd));
    ASSERT_NE(window->discInfo, nullptr);
    EXPECT_EQ(window->discInfo, drives.DDI_getDiscInfo(dvd));
    EXPECT_EQ(window->sessionRefreshes, before + (sessionsShown ? 1 : 0));
    // A change of the drive's state refreshes the table but takes no disc information.
    const gui::SharedDiscInfo taken = window->discInfo;
    Choose(*window, drives.getIndexOfWriterByRef(cd));
    // Puts the DVD's record back while the CD drive is the destination. If the status handler
    // fetched disc information, it would replace this record and the comparison below would fail.
    window->discInfo = taken;
    window->deviceStatusDidChange();
    EXPECT_EQ(window->discInfo, taken);
    // Three refreshes since the count was taken: choosing the DVD drive, choosing the CD drive,
    // and the change of state.
    EXPECT_EQ(window->sessionRefreshes, before + (sessionsShown ? 3 : 0));
}

// ---- write speeds ----

WriteSpeed Cd(int x) {
    // Cd(8) gives 1408 and Cd(48) gives 8448. The cast to 16 bits holds up to 372x.
    return {static_cast<uint16_t>(x * 176), 0};
}

WriteSpeed Dvd(int x) {
    // Dvd(16) gives 21632. The cast to 16 bits holds up to 48x, far less room than for CD speeds.
    return {static_cast<uint16_t>(x * 1352), 0};
}

// Builds a speed mask with 1x at bit 0 and an even speed at half its value: 2x is bit 1, 8x is bit
// 4, 48x is bit 24. Mask({1, 4, 6, 8}) is 1 + 4 + 8 + 16 = 29. An odd speed above 1 would share
// the bit of the even speed below it, so 3x cannot be expressed.
uint32_t Mask(std::initializer_list<int> speeds) {
    uint32_t mask = 0;
    for (int s : speeds)
        mask |= 1u << (s == 1 ? 0 : s / 2);
    return mask;
}

// One drive, its medium and mask, and the speeds the slider should then offer. Tests that go
// through Open leave the expected speeds empty, since Open does not read them.
struct SpeedCase {
    const char* what;
    std::vector<WriteSpeed> cdSpeeds;  // empty: a DVD drive with dvdSpeeds
    std::vector<WriteSpeed> dvdSpeeds;
    BlankKind medium;
    uint32_t mask;
    std::vector<int> speeds;
};

class SpeedListTest : public DestinationDrivePanelTest {
  protected:
    // An empty CD list selects the DVD model. A list that is left empty keeps the model's own
    // speeds.
    uint32_t PlugCase(const SpeedCase& c) {
        RecorderModel model = c.cdSpeeds.empty() ? DvdRecorderModel() : CdRecorderModel();
        if (!c.cdSpeeds.empty())
            model.cdWriteSpeeds = c.cdSpeeds;
        if (!c.dvdSpeeds.empty())
            model.dvdWriteSpeeds = c.dvdSpeeds;
        return Plug(model, MakeBlankMedium(c.medium));
    }
    // The slider of `window` set up for recorder `ref` with the mask `mask`.
    static void SetUpFor(ReferenceWinCtlr& window, uint32_t ref, uint32_t mask) {
        // The mask is set after the drive is chosen and right before the slider is set up, so the
        // setup works with the case's mask whatever the choice left there. A failed assertion
        // leaves this helper but not the calling test.
        Choose(window, gui::updatedDeviceList()->getIndexOfWriterByRef(ref));
        ASSERT_EQ(window.dstDriveRef, ref);
        window.deviceSpeed = mask;
        window.setupSpeedSlider(0);
    }
    // A data window whose destination holds `c`'s medium, with the slider set up.
    std::unique_ptr<ReferenceDataWinCtlr> Open(const SpeedCase& c) {
        // The drive is plugged before the launch, so the window finds it in the pop-up when it
        // opens.
        const uint32_t recorder = PlugCase(c);
        Launch();
        auto window = OpenWindow<ReferenceDataWinCtlr>();
        SetUpFor(*window, recorder, c.mask);
        return window;
    }
    static QSlider* Slider(gui::BaseLayoutWinCtlr& w) {
        return w.outlet<QSlider>(QStringLiteral("BSspeedSlider"));
    }
    static QCheckBox* Recommended(gui::BaseLayoutWinCtlr& w) {
        return w.outlet<QCheckBox>(QStringLiteral("BSrecommendedSwitch"));
    }
};

TEST_F(SpeedListTest, TheSpeedsAreTheMasksWithinTheMediumsRange) {
    // The drive's list counts by its lowest and highest speed: 42x and 44x come from the mask
    // although the drive lists just 40x and 48x. With an empty mask a fixed series is cut to that
    // range, so 2x and 12x appear for the DVD drive, which lists neither. A lowest speed of 3x is
    // not in the series and stands alone.
    const SpeedCase cases[] = {
        {"mask 1x 4x 6x 8x, CD-R 4x-8x",
         {Cd(8), Cd(6), Cd(4)},
         {},
         BlankKind::CdR,
         Mask({1, 4, 6, 8}),
         {4, 6, 8}},
        {"a mask with 42x, CD-R 40x-48x",
         {Cd(48), Cd(40)},
         {},
         BlankKind::CdR,
         Mask({16, 32, 40, 42, 44, 48}),
         {40, 42, 44, 48}},
        {"empty mask, CD-R 1x-16x",
         {Cd(16), Cd(12), Cd(8), Cd(4), Cd(2), Cd(1)},
         {},
         BlankKind::CdR,
         0,
         {1, 2, 4, 8, 12, 16}},
        {"empty mask, DVD+R 1x-16x",
         {},
         {Dvd(16), Dvd(8), Dvd(4), Dvd(1)},
         BlankKind::DvdPlusR,
         0,
         {1, 2, 4, 8, 12, 16}},
        {"empty mask, lowest 3x", {Cd(16), Cd(3)}, {}, BlankKind::CdR, 0, {3}},
        // Left open by the design: no mask speed in the medium's range offers its lowest.
        {"mask below the medium's range", {Cd(8), Cd(4)}, {}, BlankKind::CdR, Mask({1, 2}), {4}},
    };
    // Holds the refs in the order of the cases. All the drives are plugged before the single
    // launch, and one window is set up for them in turn, so speeds left over from an earlier case
    // would show up in the comparison.
    std::vector<uint32_t> refs;
    for (const SpeedCase& c : cases)
        refs.push_back(PlugCase(c));
    Launch();
    auto window = OpenWindow<ReferenceDataWinCtlr>();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SpeedCase& c = cases[i];
        SCOPED_TRACE(c.what);
        SetUpFor(*window, refs[i], c.mask);
        EXPECT_EQ(window->speedArray, c.speeds);
        EXPECT_FALSE(window->isDVDRAM);
        // A slider position is half the speed in whole numbers: 40x stands at 20, 3x at 1 and 1x
        // at 0.
        EXPECT_EQ(Slider(*window)->minimum(), c.speeds.front() / 2);
        EXPECT_EQ(Slider(*window)->maximum(), c.speeds.back() / 2);
        EXPECT_EQ(window->lastSliderPos, c.speeds.back() / 2);
        // With a single speed there is nothing to move, so the slider is shut.
        EXPECT_EQ(Slider(*window)->isEnabled(), c.speeds.size() > 1);
        for (int speed : c.speeds)
            EXPECT_TRUE(window->isSupportedSpeed(speed)) << speed;
    }
}

TEST_F(SpeedListTest, FourSixAndEightXStandAtPositionsTwoToFour) {
    auto window = Open({"", {Cd(8), Cd(6), Cd(4)}, {}, BlankKind::CdR, Mask({1, 4, 6, 8}), {}});
    QSlider* slider = Slider(*window);
    EXPECT_EQ(slider->minimum(), 2);
    EXPECT_EQ(slider->maximum(), 4);
    EXPECT_EQ(slider->maximum() - slider->minimum() + 1, 3);  // tick marks
    EXPECT_EQ(slider->tickInterval(), 1);
    EXPECT_TRUE(slider->isEnabled());
    // Recommended: the fastest, its label over the knob standing in for the end label.
    EXPECT_EQ(window->currentRecommendedSpeed, 8);
    EXPECT_EQ(slider->value(), 4);
    EXPECT_EQ(window->burningSpeed, 8u);
    EXPECT_EQ(Text(*window, "BScurSpeedField"), QStringLiteral("8x"));
    EXPECT_EQ(Text(*window, "BSminSpeedField"), QStringLiteral("4x"));
    EXPECT_EQ(Text(*window, "BSmaxSpeedField"), QString());

    // The user moves the knob to the middle: the recommended switch goes off.
    slider->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // triggerAction takes the route of a user's key or click, which plain setValue does not. One
    // step down from position 4 is 3, which is 6x.
    EXPECT_EQ(slider->value(), 3);
    EXPECT_FALSE(Recommended(*window)->isChecked());
    EXPECT_EQ(window->burningSpeed, 6u);
    EXPECT_EQ(Text(*window, "BScurSpeedField"), QStringLiteral("6x"));
    EXPECT_EQ(Text(*window, "BSminSpeedField"), QStringLiteral("4x"));
    EXPECT_EQ(Text(*window, "BSmaxSpeedField"), QStringLiteral("8x"));
    slider->triggerAction(QAbstractSlider::SliderToMinimum);
    // At the slow end the labels change roles: the current speed stands in for the lowest, and the
    // highest label comes back.
    EXPECT_EQ(window->burningSpeed, 4u);
    EXPECT_EQ(Text(*window, "BSminSpeedField"), QString());
    EXPECT_EQ(Text(*window, "BSmaxSpeedField"), QStringLiteral("8x"));

    // Switching it on brings the knob back to the recommended speed.
    Recommended(*window)->click();
    EXPECT_EQ(slider->value(), 4);
    EXPECT_EQ(window->burningSpeed, 8u);
}

TEST_F(SpeedListTest, FortyTwoStandsBetweenFortyAndFortyFour) {
    auto window = Open({"", {Cd(48), Cd(40)}, {}, BlankKind::CdR, Mask({40, 42, 44, 48}), {}});
    EXPECT_EQ(window->speedArray, (std::vector<int>{40, 42, 44, 48}));
    QSlider* slider = Slider(*window);
    // Position 21 is 42x. Setting the value from code is not a user's move, so the update is
    // called by hand.
    slider->setValue(21);
    window->BSupdateSpeed(slider);
    EXPECT_EQ(window->burningSpeed, 42u);
    EXPECT_EQ(Text(*window, "BScurSpeedField"), QStringLiteral("42x"));
    // 46x is no speed: the knob snaps to the nearer one, the lower on a tie.
    slider->setValue(23);
    window->BSupdateSpeed(slider);
    // 46x is 2 away from both 44x and 48x, so the lower one wins and the knob goes to 44 / 2 = 22.
    EXPECT_EQ(slider->value(), 22);
    EXPECT_EQ(window->burningSpeed, 44u);
}

TEST_F(SpeedListTest, ADvdRamOfOneSpeedLeavesNothingToChoose) {
    auto window = Open({"", {}, {Dvd(1)}, BlankKind::DvdRam, Mask({2, 4}), {}});
    EXPECT_TRUE(window->isDVDRAM);
    // The mask offers 2x and 4x but the medium allows just 1x. Nothing is common to both, so the
    // medium's lowest speed is offered.
    EXPECT_EQ(window->speedArray, std::vector<int>{1});
    EXPECT_EQ(window->burningSpeed, 1u);
    EXPECT_FALSE(Slider(*window)->isEnabled());
    EXPECT_TRUE(Recommended(*window)->isChecked());
    // The switch is held on, as there is no other speed to leave the recommended one for.
    EXPECT_FALSE(Recommended(*window)->isEnabled());
    EXPECT_EQ(Text(*window, "BSmaxSpeedField"), QStringLiteral("-"));
    EXPECT_EQ(Text(*window, "BScurSpeedField"), QStringLiteral("1x"));
}

TEST_F(SpeedListTest, ALowestSpeedOutsideTheSeriesIsOfferedAlone) {
    auto window = Open({"", {Cd(16), Cd(3)}, {}, BlankKind::CdR, 0, {}});
    EXPECT_EQ(window->speedArray, std::vector<int>{3});
    EXPECT_EQ(window->burningSpeed, 3u);
    // 3x stands at position 1, and doubling that would give 2x. The speed therefore has to come
    // from the list and not from the position.
    EXPECT_EQ(Text(*window, "BScurSpeedField"), QStringLiteral("3x"));
    EXPECT_FALSE(Slider(*window)->isEnabled());
}

TEST_F(SpeedListTest, TheKnobBetweenOneAndEightXSnapsToOneX) {
    auto window = Open({"", {Cd(8), Cd(1)}, {}, BlankKind::CdR, Mask({1, 8}), {}});
    ASSERT_EQ(window->speedArray, (std::vector<int>{1, 8}));
    QSlider* slider = Slider(*window);
    // Half of 1 is 0 in whole numbers, so 1x takes the lowest position, and 8x takes 4.
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 4);
    slider->setValue(2);  // 4x: 1x is nearer than 8x
    window->moveCurrentSpeedTextMapping(window->outlet<QLabel>(QStringLiteral("BScurSpeedField")),
                                        slider);
    // 4x is 3 away from 1x and 4 away from 8x, so the knob drops to 1x.
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(Text(*window, "BScurSpeedField"), QStringLiteral("1x"));
    // Position 0 by hand gives 1x and leaves the recommended speed.
    slider->setValue(4);
    // The knob was put at 4 first, since a move to the minimum from the minimum would change
    // nothing.
    slider->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(window->burningSpeed, 1u);
    EXPECT_FALSE(Recommended(*window)->isChecked());
    // 6x is nearer to 8x.
    slider->setValue(3);
    window->BSupdateSpeed(slider);
    // 6x is 5 away from 1x but 2 away from 8x, so this time the knob goes up.
    EXPECT_EQ(slider->value(), 4);
    EXPECT_EQ(window->burningSpeed, 8u);
}

TEST_F(SpeedListTest, WithoutAnySpeedTheSliderOffersOneX) {
    Launch();
    auto window = OpenWindow<ReferenceDataWinCtlr>();
    ASSERT_EQ(window->dstDriveRef, kImageFileDeviceRef);  // asks no drive
    window->deviceSpeed = 0;
    window->setupSpeedSlider(0);
    // An empty mask and no medium to ask still leave one entry, so the list is not empty and
    // burning has a speed.
    EXPECT_EQ(window->speedArray, std::vector<int>{1});
    EXPECT_EQ(window->burningSpeed, 1u);
    EXPECT_FALSE(Slider(*window)->isEnabled());
}

TEST_F(SpeedListTest, WithoutTheMediumsSpeedsTheMaskAloneCounts) {
    auto medium = MakeBlankMedium(BlankKind::CdR);
    // Done before the disc is plugged in, so the drive list never sees it with its ATIP.
    medium->atip.reset();  // the ATIP cannot be read
    const uint32_t recorder = Plug(CdRecorderModel(), medium);
    Launch();
    auto window = OpenWindow<ReferenceDataWinCtlr>();
    SetUpFor(*window, recorder, Mask({4, 8, 16}));
    // With no range to cut by, the mask's speeds are all kept. The failed query is still recorded
    // in the window's result and sense, as the next two checks show, but it does not stop the
    // setup.
    EXPECT_EQ(window->speedArray, (std::vector<int>{4, 8, 16}));
    EXPECT_NE(window->resultCode, 0);
    EXPECT_NE(window->sense.key, 0);
}

TEST_F(SpeedListTest, ATieBetweenTwoSpeedsTakesTheLower) {
    // 4x and 8x with the knob at 6x: as near to both.
    auto window = Open({"", {Cd(8), Cd(4)}, {}, BlankKind::CdR, Mask({4, 8}), {}});
    QSlider* slider = Slider(*window);
    slider->setValue(3);
    window->BSupdateSpeed(slider);
    // 6x is 2 away from both 4x and 8x. The lower one is taken, at position 4 / 2 = 2.
    EXPECT_EQ(slider->value(), 2);
    EXPECT_EQ(window->burningSpeed, 4u);
}

}  // namespace destinationdrivepaneltest
}  // namespace projectwindowtest
