// The mixed-mode and CD-Extra windows offscreen: opened from the chooser's document types,
// their project files, the refusals of the Burn press, CD-XA on loading, the shared filter
// index, the tabs, and what they hand the burn engine.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>

#include <sys/stat.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "Engine/Burn/BurnHandle.h"
#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/MixedWindow/DataAudioBurnRules.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TabView.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/GUI/MixedWindow/MixedWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"
#include "tests/GUI/ProjectWindow/support/RecordedBurnSettings.h"

namespace mixedwindowtest {
namespace dataaudiowindow {

using namespace platform::emulator;
using gui::DataAudioBurnVerdict;

// Most tests here open a window offscreen, fill its two parts with LoadData and AddTracks, choose
// a destination, and then save, press Burn or read the prepared settings. LoadData and AddTracks
// work on the fixture's `window`, so NewWindow has to run before them. Saved and Reopened form a
// pair: the first passes a window's state through project XML and the second loads it into a
// separate window, which leaves only what the file carries to compare. Alerts, the drive list and
// the temporary folder come from the fixture and are shared by the steps of a test.
class DataAudioWindowTest : public MixedWindowFixture {
  protected:
    // Hands over a copy of the layout before window() is first called, so the project is already
    // there when the window is asked for. The caller owns the result; it does not replace the
    // fixture's `window`, so the saved and the reopened window can be compared side by side.
    template <class T>
    std::unique_ptr<T> Reopened(const LayoutFileIO& file) {
        auto reopened = std::make_unique<T>();
        reopened->setLayoutFile(std::make_shared<LayoutFileIO>(file));
        reopened->window();
        return reopened;
    }
    // Goes through the XML bytes instead of returning `file` itself, so a value that never reaches
    // the XML is lost here as it would be on disk. If no XML comes out, the result is built from
    // empty bytes and the caller's expectations fail.
    static LayoutFileIO Saved(gui::DataAudioWinCtlr& w) {
        LayoutFileIO file;
        w.saveLayout(file);
        return LayoutFileIO(file.XMLData().value_or(QByteArray()));
    }
    static QCheckBox* Switch(gui::BaseLayoutWinCtlr& w, const char* name) {
        return w.outlet<QCheckBox>(QString::fromLatin1(name));
    }
    // Installs a tree that has a root but nothing in it. That is the "no data" case, which gets an
    // alert, and not the "no tree" case, which the rules table stops silently.
    static void Empty(gui::DataAudioWinCtlr& w) {
        w.DLloadNewDataTree(initTree(initNode(nullptr, "EMPTY", nullptr, false)));
    }
};

// ---- the rules as a table ----

TEST(DataAudioBurnRules, TheListComesBeforeTheDataAndTheDiscMustBeABlankCd) {
    using V = DataAudioBurnVerdict;
    struct Case {
        const char* what;
        gui::DataAudioBurnFacts facts;
        V verdict;
    };
    // Filled by position, so reordering the fields of DataAudioBurnFacts would shift these values
    // without any name to show it. The rows below change fields by name.
    const gui::DataAudioBurnFacts ready{true, 2, true, 3, false, false, true, 0, 0};
    // Changes a copy, so each row differs from `ready` only in what its own lambda sets and no row
    // affects the next.
    auto with = [&](auto change) {
        gui::DataAudioBurnFacts f = ready;
        change(f);
        return f;
    };
    // Rows with two facts changed fix the order of the checks. With no tracks and no items the
    // answer is NoTracks, and with no items and an image destination it is NoData, so the contents
    // are judged before the destination. The "image" row has no disc and still gives ImageFile, so
    // the disc checks must not apply to an image.
    const Case cases[] = {
        {"blank CD", ready, V::Start},
        {"both empty", with([](auto& f) { f.tracks = 0, f.items = 0; }), V::NoTracks},
        {"both empty, image",
         with([](auto& f) { f.tracks = 0, f.items = 0, f.imageDestination = true; }), V::NoTracks},
        {"no data", with([](auto& f) { f.items = 0; }), V::NoData},
        {"no data, image", with([](auto& f) { f.items = 0, f.imageDestination = true; }),
         V::NoData},
        {"copy pending", with([](auto& f) { f.copyPending = true; }), V::CopyPending},
        {"image", with([](auto& f) { f.imageDestination = true, f.hasDisc = false; }),
         V::ImageFile},
        {"no disc", with([](auto& f) { f.hasDisc = false; }), V::StopSilently},
        {"no list", with([](auto& f) { f.hasList = false; }), V::StopSilently},
        {"no tree", with([](auto& f) { f.hasTree = false; }), V::StopSilently},
        {"DVD", with([](auto& f) { f.mediaType = 1; }), V::DvdMedia},
        {"closed", with([](auto& f) { f.discStatus = 1; }), V::MediaClosed},
        {"appendable", with([](auto& f) { f.discStatus = 2; }), V::NotBlank},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gui::dataAudioBurnVerdict(c.facts), c.verdict) << c.what;
}

// ---- documents and project files ----

TEST_F(DataAudioWindowTest, TheChooserOpensBothKindsWithTheirTabs) {
    struct Case {
        const char* type;
        const char* tabs;
        QStringList identifiers;
        int32_t layoutType;
    } cases[] = {{"Mixed CD", "mixedModeTabView", {"1", "2"}, kLayoutMixedMode},
                 {"CD Extra", "cdExtraTabView", {"1", "2"}, kLayoutCDExtra}};
    for (const Case& c : cases) {
        gui::ProjectDocument* doc = NewDocument(QString::fromLatin1(c.type));
        ASSERT_NE(doc, nullptr) << c.type;
        // The document gives out its window as a general type. The cast proves that the document
        // type led to a window of the data and audio family, and currentLayoutType then tells the
        // two kinds apart.
        auto* w = dynamic_cast<gui::DataAudioWinCtlr*>(doc->projectWindow());
        ASSERT_NE(w, nullptr) << c.type;
        EXPECT_EQ(w->currentLayoutType, c.layoutType);
        EXPECT_EQ(w->formatType, 512u);
        auto* tabs = w->outlet<platform::kit::TabView>(QString::fromLatin1(c.tabs));
        ASSERT_NE(tabs, nullptr) << c.type;
        ASSERT_EQ(tabs->count(), 2);
        EXPECT_EQ(tabs->widget(0)->objectName(), c.identifiers[0]);
        EXPECT_NE(w->outlet<QWidget>(QStringLiteral("dataLayoutView")), nullptr);
        EXPECT_NE(w->audioList(), nullptr);
        EXPECT_NE(w->outline(), nullptr);
        EXPECT_EQ(
            w->outlet<platform::kit::TabView>(QStringLiteral("ISO9660_iso9660TabView"))->count(), 1)
            << "no previous sessions on a disc that must be blank";
        // Both layouts on their tabs carry the names a person sees (the menus are the shell's).
        const QStringList problems = testsupport::accessibilityProblems(tabs);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        doc->close();
    }
}

TEST_F(DataAudioWindowTest, ABothPartsProjectRoundTripsAndKeepsItsDestination) {
    const deviceRef drive = PlugAndLaunch(MakeBlankMedium(BlankKind::CdR));
    auto& w = NewWindow<gui::MixedModeWinCtlr>();
    LoadData();
    AddTracks(2);
    gui::StoreCDTextField(w.audioList()->getDiscCDText()->title, QStringLiteral("Album"));
    w.useAppleExt = false;
    w.ISO9660_publisherNameStr = QStringLiteral("PUBLISHER");
    // Chosen before saving, because the destination is part of what the project has to bring back.
    ChooseDestination(drive);
    const LayoutFileIO file = Saved(w);
    // The file is checked on its own before it is loaded, so a failure here points to saving and a
    // failure further down to loading.
    EXPECT_EQ(file.FileFormat(), 512);
    EXPECT_FALSE(file.appendAppleExtension());

    auto reopened = Reopened<gui::MixedModeWinCtlr>(file);
    EXPECT_EQ(SizeOfList(reopened->ALgetAudioListRef()), 2u);
    // Compared with the first window's tree and not with a fixed number, so a change to the folder
    // LoadData builds does not break this test.
    EXPECT_EQ(NumNodes(reopened->DLgetDataTreeRef()), NumNodes(w.DLgetDataTreeRef()));
    EXPECT_EQ(gui::CDTextFieldString(reopened->audioList()->getDiscCDText()->title), "Album");
    EXPECT_FALSE(reopened->useAppleExt);
    EXPECT_FALSE(Switch(*reopened, "ISO9660_addAppleExtSwitch")->isChecked());
    EXPECT_EQ(reopened->ISO9660_publisherNameStr, "PUBLISHER");
    // The recorder is still plugged in, so the project finds it again by its reference. As the
    // destination was never an image file, no image path comes back with it.
    EXPECT_EQ(reopened->dstDriveRef, drive);
    EXPECT_EQ(reopened->cdImageWriterPath, QString());
}

// A project whose tracks name a pipe, a link to a device, a file gone and one of no sound, and
// whose data lost a file, opens in both kinds with every one of them named, never silently as
// tracks of 0:00 and a file of 0 bytes.
TEST_F(DataAudioWindowTest, FilesThatCannotBeBurntAreNamedAsTheProjectOpens) {
    namespace fs = std::filesystem;
    dir.WriteFile("words.wav", "words, not sound");
    dir.WriteFile("gone.wav", Wave(std::string(176400, '\0')));
    // Opening a pipe for reading normally blocks until a writer appears, and /dev/zero has no end,
    // so a loader that simply read these two would hang. Both have to be recognised by their file
    // type, the second one through its link.
    ASSERT_EQ(::mkfifo((dir.Path() / "pipe.wav").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.Path() / "zero.wav");
    // Each path, relative to the temporary folder, with the reason expected after it in the alert.
    const std::vector<std::pair<const char*, const char*>> named = {
        {"gone.wav", "Left Out Missing"},
        {"pipe.wav", "Not A Regular File"},
        {"zero.wav", "Not A Regular File"},
        {"words.wav", "Left Out Not Sound"},
        {"data/readme.txt", "Left Out Missing"}};
    for (const bool cdExtra : {false, true}) {
        SCOPED_TRACE(cdExtra ? "CD Extra" : "mixed mode");
        // The first pass removes both files after saving, so each pass writes them again. They
        // must exist while the window is filled, as only their later loss is tested.
        dir.WriteFile("data/readme.txt", "the data part\n");
        dir.WriteFile("gone.wav", Wave(std::string(176400, '\0')));
        gui::DataAudioWinCtlr& w = cdExtra
                                       ? static_cast<gui::DataAudioWinCtlr&>(
                                             NewWindow<gui::CDExtraWinCtlr>())
                                       : NewWindow<gui::MixedModeWinCtlr>();
        LoadData();
        AddTracks(1);
        // The same insert and set-up calls as in AddTracks, but for files that AddTracks would not
        // make. With its one good track the list holds 1 + 4 = 5.
        for (const char* name : {"gone.wav", "pipe.wav", "zero.wav", "words.wav"}) {
            const std::string path = (dir.Path() / name).string();
            FS_Node* node = initNode(path.c_str(), name, nullptr, false);
            w.audioList()->insertTrack(node, -1);
            w.audioList()->setupNodeInfo(node);
        }
        const LayoutFileIO file = Saved(w);
        // Removed only after the save: the project still names both files, but opening it can no
        // longer find them.
        fs::remove(dir.Path() / "gone.wav");
        fs::remove(dir.Path() / "data" / "readme.txt");
        // Adding the bad tracks may already have shown alerts, so only those from this index on
        // are counted as the opening's own.
        const size_t before = alerts.shown().size();
        std::unique_ptr<gui::DataAudioWinCtlr> reopened;
        if (cdExtra)
            reopened = Reopened<gui::CDExtraWinCtlr>(file);
        else
            reopened = Reopened<gui::MixedModeWinCtlr>(file);
        // The unusable tracks stay in the list; opening the project reports them and does not drop
        // them.
        EXPECT_EQ(SizeOfList(reopened->ALgetAudioListRef()), 5u);
        QString messages;
        // The reasons may be spread over several alerts, so the messages are joined first. Each
        // path with its reason must then occur exactly once, which catches a file left out as well
        // as one named twice.
        for (size_t i = before; i < alerts.shown().size(); ++i) {
            EXPECT_EQ(alerts.shown()[i].title, "Project Items Unusable Title");
            messages += alerts.shown()[i].message + u'\n';
        }
        for (const auto& [name, reason] : named)
            EXPECT_EQ(messages.count(QString::fromStdString((dir.Path() / name).string()) + ": " +
                                     reason),
                      1)
                << messages.toStdString();
        EXPECT_FALSE(messages.contains("track1")) << messages.toStdString();
        // Both windows go before the next pass writes the files anew and opens the other kind.
        reopened.reset();
        window.reset();
    }
}

TEST_F(DataAudioWindowTest, CDXAOnLoadingFollowsTheKindAndTheFormat) {
    // For mixed mode the stored switch decides: at format 512, false stays false and true stays
    // true. CD-Extra turns it on whatever was stored, so a stored false at 512 or 256 loads as
    // true.
    struct Case {
        bool cdExtra;
        int format;
        bool stored;
        bool loaded;
    } cases[] = {
        {false, 512, false, false}, {false, 512, true, true}, {true, 512, false, true},
        {true, 512, true, true},    {false, 256, true, true}, {true, 256, false, true},
    };
    // These formats switch CD-XA off for both kinds even though the file stores true. Six formats
    // times two kinds add 12 rows to the 6 above.
    const int hybrids[] = {257, 258, 513, 514, 769, 770};
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (int hybrid : hybrids)
        for (bool cdExtra : {false, true})
            all.push_back({cdExtra, hybrid, true, false});
    for (const Case& c : all) {
        // Only the format and the switch are set, so the loaded result depends on these two and on
        // the kind of window.
        LayoutFileIO file;
        file.SetFileFormat(c.format);
        file.SetWriteXA(c.stored);
        std::unique_ptr<gui::DataAudioWinCtlr> w;
        if (c.cdExtra)
            w = Reopened<gui::CDExtraWinCtlr>(file);
        else
            w = Reopened<gui::MixedModeWinCtlr>(file);
        SCOPED_TRACE(testing::Message() << (c.cdExtra ? "CD-Extra " : "mixed ") << c.format);
        auto* popUp = w->outlet<platform::kit::PopUpButton>(QStringLiteral("formatButton"));
        if (popUp->indexOfItemWithTag(c.format) < 0)
            continue;  // a format the pop-up does not offer
        EXPECT_EQ(w->formatType, static_cast<uint32_t>(c.format));
        EXPECT_EQ(w->useCDXAFormat, c.loaded);
        EXPECT_EQ(Switch(*w, "ISO9660_cdromXASwitch")->isChecked(), c.loaded);
    }
}

TEST_F(DataAudioWindowTest, TheDataFilterShowsTheIndexTheAudioFilterSaved) {
    auto& w = NewWindow<gui::CDExtraWinCtlr>();
    auto* audioFilter = w.outlet<platform::kit::PopUpButton>(QStringLiteral("audioFilterButton"));
    // Index 1 is selected next, so the pop-up needs at least two items for the test to mean
    // anything.
    ASSERT_GT(audioFilter->count(), 1);
    audioFilter->selectItemAtIndex(1);
    const LayoutFileIO file = Saved(w);
    // Only the audio filter was touched, yet the index is found under the data filter's name. One
    // stored number serves both pop-ups, so both must show item 1 after loading.
    EXPECT_EQ(file.dataFilterIndex(), 1);
    auto reopened = Reopened<gui::CDExtraWinCtlr>(file);
    EXPECT_EQ(reopened->outlet<platform::kit::PopUpButton>(QStringLiteral("dataFilterButton"))
                  ->indexOfSelectedItem(),
              1);
    EXPECT_EQ(reopened->outlet<platform::kit::PopUpButton>(QStringLiteral("audioFilterButton"))
                  ->indexOfSelectedItem(),
              1);
}

// ---- tabs ----

TEST_F(DataAudioWindowTest, ASessionTabIsRefusedAndTheDataTabStopsThePreviewAndTheOptions) {
    auto& w = NewWindow<gui::MixedModeWinCtlr>();
    AddTracks(1);
    platform::kit::TabView* tabs = static_cast<gui::MixedModeWinCtlr&>(w).mixedModeTabView();
    // Such a tab is added by hand because these windows have none. Selecting it must fail and
    // leave tab "1" in front.
    tabs->addTabViewItem(new QWidget, QStringLiteral("Session"), QStringLiteral("Session"));
    EXPECT_FALSE(tabs->selectTabViewItemWithIdentifier(QStringLiteral("Session")));
    EXPECT_EQ(tabs->identifierOfSelectedItem(), "1");
    ASSERT_TRUE(tabs->selectTabViewItemWithIdentifier(QStringLiteral("2")));
    w.outlet<platform::kit::TableView>(QStringLiteral("audioLayoutView"))->selectRow(0);
    // Called directly, so the preview is loaded here without relying on selectRow to announce the
    // change.
    w.ALtableViewSelectionDidChange({});
    ASSERT_NE(w.myMovieObj, nullptr) << "the selected track is loaded for its preview";
    auto* drawer = w.outlet<platform::kit::Drawer>(QStringLiteral("audioOptionsDrawer"));
    drawer->open();
    ASSERT_EQ(drawer->state(), platform::kit::Drawer::State::Open);
    // Going back to the data tab must undo both things set up above: the drawer closes and the
    // loaded preview is released.
    ASSERT_TRUE(tabs->selectTabViewItemWithIdentifier(QStringLiteral("1")));
    EXPECT_EQ(drawer->state(), platform::kit::Drawer::State::Closed);
    EXPECT_EQ(w.myMovieObj, nullptr);
}

// ---- the Burn press ----

TEST_F(DataAudioWindowTest, AnEmptyListIsToldBeforeAnEmptyTreeAlsoForAnImage) {
    const deviceRef drive = PlugAndLaunch(MakeBlankMedium(BlankKind::CdR));
    auto& w = NewWindow<gui::MixedModeWinCtlr>();
    // With no tracks added either, both parts are now empty, and the alert must speak of the
    // tracks for the recorder and the image file alike.
    Empty(w);
    for (deviceRef destination : {drive, kImageFileDeviceRef}) {
        ChooseDestination(destination);
        EXPECT_EQ(PressBurn(), "No Audio Tracks Selected");
        EXPECT_EQ(alerts.shown().back().message, "Select Audio Data");
    }
    // One track removes the first reason for refusal, so the same two destinations now reach the
    // check of the data.
    AddTracks(1);
    for (deviceRef destination : {drive, kImageFileDeviceRef}) {
        ChooseDestination(destination);
        EXPECT_EQ(PressBurn(), "No Data Selected");
        EXPECT_EQ(alerts.shown().back().message, "Select Data");
    }
    // A refused press must leave things as they were: the drive is ready and the destination can
    // still be changed.
    EXPECT_EQ(DriveStatus(drive), gui::kDriveReady);
    EXPECT_TRUE(w.outlet<QWidget>(QStringLiteral("layoutDstDriveButton"))->isEnabled());
}

TEST_F(DataAudioWindowTest, ATrackStillCopiedFromACdHoldsTheBurnBack) {
    const deviceRef drive = PlugAndLaunch(MakeBlankMedium(BlankKind::CdR));
    auto& w = NewWindow<gui::MixedModeWinCtlr>();
    // Both parts are filled, so neither of the alerts about empty parts can come before the one
    // tested here.
    LoadData();
    AddTracks(2);
    // Only one of the two tracks gets the record of a CD origin, so a single such track is enough
    // to hold the whole burn back.
    gui::AttachCDOriginTrackRecord(NodeAtIndex(w.ALgetAudioListRef(), 1),
                                   QStringLiteral("/run/gvfs/cdda:host=sr0/Track 2.wav"), QIcon());
    ChooseDestination(drive);
    w.swapAudioToHD = true;
    EXPECT_EQ(PressBurn(), "Audio Layout Busy");
    EXPECT_EQ(alerts.shown().back().message, "Please Wait for Audio");
    EXPECT_EQ(DriveStatus(drive), gui::kDriveReady);
}

TEST_F(DataAudioWindowTest, AnAppendableDiscIsRefusedAndEjected) {
    const deviceRef drive = PlugAndLaunch(MakeBlankMedium(BlankKind::CdR));
    dir.WriteFile("session/old.txt", "an earlier session\n");
    FS_Tree* tree = projectwindowtest::TreeOfFolder(dir.Path() / "session", "OLD");
    // Writes a first session to the emulated disc, so the later refusal meets a disc that was
    // really burnt and not a status set by hand.
    const projectwindowtest::DataBurn burn =
        projectwindowtest::BurnTree(tree, drive, projectwindowtest::DataBurnSettings{});
    ASSERT_EQ(burn.error, 0);
    // The burn was made from this tree, so its handle is deleted before the tree is freed.
    BP_Delete(burn.ref);
    termTree(tree);
    // The list read this disc while it was blank. Without a new reading, waited for until none is
    // pending, the press could still be judged by the old status.
    gui::updatedDeviceList()->checkDiskStatusProgressRefresh(drive, true);
    Until([] { return gui::updatedDeviceList()->pendingRefreshes() == 0; }, "disc read");
    NewWindow<gui::CDExtraWinCtlr>();
    LoadData();
    AddTracks(1);
    ChooseDestination(drive);
    EXPECT_EQ(PressBurn(), "Media Not Blank");
    EXPECT_EQ(alerts.shown().back().message, "Insert Blank Media");
    // Waited for and not checked at once, since the tray need not be open yet when the press
    // returns.
    Until([&] { return registry->Recorder(IdOf(drive))->TrayOpen(); }, "tray ejected");
    EXPECT_EQ(DriveStatus(drive), gui::kDriveReady);
}

// ---- what the engine is handed ----

TEST_F(DataAudioWindowTest, EachKindHandsTheEngineItsJobAndSettings) {
    const deviceRef drive = PlugAndLaunch(MakeBlankMedium(BlankKind::CdR));
    // In these rows the types 0x103 and 0x104 go with an image file and 0x203 and 0x204 with the
    // recorder, the lower of each pair being mixed mode. The verify type handed over is the stored
    // default plus one: 0 gives 1, and 1 gives 2.
    struct Case {
        bool cdExtra;
        deviceRef destination;
        BurnType type;
        bool appleExt;
        int verifyDefault;
        uint32_t verifyType;
    } cases[] = {
        {false, kImageFileDeviceRef, 0x103, true, 0, 1},
        {false, drive, 0x203, false, 1, 2},
        {true, kImageFileDeviceRef, 0x104, false, 1, 2},
        {true, drive, 0x204, true, 0, 1},
    };
    platform::kit::UserDefaults& defaults = platform::kit::UserDefaults::standard();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.type);
        if (c.cdExtra)
            NewWindow<gui::CDExtraWinCtlr>();
        else
            NewWindow<gui::MixedModeWinCtlr>();
        LoadData();
        AddTracks(1);
        ChooseDestination(c.destination);
        window->cdImageWriterPath = QString::fromStdString((dir.Path() / "out.qrz").string());
        window->useAppleExt = c.appleExt;
        // Stored before applyBurnSettings runs, as the verify type checked below has to come from
        // this default.
        defaults.setIntegerForKey(c.verifyDefault, gui::PYQVerifyDataTypeKey);
        ASSERT_TRUE(window->applyBurnSettings(nullptr));
        // The settings are read back from the prepared handle, so nothing has to be burnt to check
        // them.
        const auto settings = projectwindowtest::recordBurnSettings(window->BPRef);
        ASSERT_TRUE(settings.has_value());
        EXPECT_EQ(settings->burnType, c.type);
        EXPECT_EQ(settings->verifyType, c.verifyType);
        EXPECT_EQ(settings->appendAppleExt, c.appleExt);
        // Neither window had the CD-XA switch touched, so this is the starting value of each kind:
        // on for CD-Extra, off for mixed mode.
        EXPECT_EQ(settings->iso9660XA, c.cdExtra);
        EXPECT_EQ(settings->dataDiscFormat, 512);
        EXPECT_TRUE(settings->hasDataTree);
        EXPECT_TRUE(settings->hasTrackList);
        if (c.destination == kImageFileDeviceRef) {
            EXPECT_EQ(settings->imageKind, 1u);
            EXPECT_FALSE(settings->simulate);
        }
        // The test deletes the handle itself and clears the field, so the window is not left with
        // a deleted reference when the next NewWindow replaces it.
        BP_Delete(window->BPRef);
        window->BPRef = 0;
    }
    // The standard defaults are shared by the whole process, so the key is removed to keep later
    // tests from inheriting the last row's value.
    defaults.removeObjectForKey(gui::PYQVerifyDataTypeKey);
}

}  // namespace dataaudiowindow
}  // namespace mixedwindowtest
