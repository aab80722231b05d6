// The project window base: the kinds of window, their outlets, creation defaults, the nib
// wiring and the glue to their documents.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/Shell/MainMenu.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/RecordedBurnSettings.h"

namespace projectwindowtest {
namespace {

using namespace platform::emulator;
using platform::kit::NotificationCenter;
using platform::kit::PopUpButton;

// Drives real window controllers, one reference kind at a time, and checks what they hold after
// construction, after their nib loads, and while work runs. Tests take one of two routes:
// OpenWindow gives a controller with no document, while NewDocument and OpenDocument go through
// the document and WindowOf fetches its window. The notification center, document controller, beep
// count and main menu actions are shared by the whole process, so the tests measure beeps as
// differences and clear the menu actions they set. Where a test needs a drive, it plugs it in
// before Launch.
class ProjectWindowCoreTest : public ProjectWindowFixture {};

// Every outlet the base reaches that `window` lacks or holds with another type.
QStringList MissingBaseOutlets(gui::BaseLayoutWinCtlr& window) {
    // An empty result means every outlet passed. Names are gathered instead of stopping at the
    // first, so one failure shows the whole list.
    QStringList missing;
    gui::ProjectOutlets outlets = gui::baseWindowOutlets();
    const gui::ProjectOutlets shared = gui::universalNibOutlets();
    outlets.insert(outlets.end(), shared.begin(), shared.end());
    for (const platform::kit::Outlet& outlet : outlets) {
        // findChild returns just one object even when several share the name. That is why a match
        // of the right type is still counted below: with two of them, the controller could be
        // wired to one and a test could look at the other.
        const QObject* found = window.window()->findChild<QObject*>(outlet.name);
        if (found == nullptr || !outlet.hasType(found))
            missing << outlet.name;
        else if (window.window()->findChildren<QObject*>(outlet.name).size() != 1)
            missing << outlet.name + QStringLiteral(" (twice)");
    }
    return missing;
}

TEST_F(ProjectWindowCoreTest, EveryKindOfWindowHasItsNibKindAndEveryBaseOutlet) {
    struct Expected {
        const char* type;
        const char* nib;
        int32_t layoutType;
        uint32_t formatType;
        bool useSAO;
    };
    // Rows stand in the order of referenceKinds(), since the loop pairs the two by index. A new
    // kind needs its row at the same position.
    const Expected table[] = {
        {"Data CD", "DataDoc", 1, 2, false},
        {"Picture CD", "PictureCDDoc", 1, 512, false},
        {"MP3 CD", "MP3CDDoc", 5, 0, false},
        {"Audio CD", "AudioDoc", 2, 0, true},
        {"LiveAudio CD", "LiveAudioDoc", 12, 0, true},
        {"Mixed CD", "MixedModeDoc", 3, 512, false},
        {"CD Extra", "CDExtraDoc", 4, 512, false},
        {"VCD Movie", "VCDMovieDoc", 6, 0, false},
        {"SVCD Movie", "SVCDMovieDoc", 8, 0, false},
        {"CD Copy", "CDCopyDoc", 10, 0, true},
        {"MultipleCDCopy CD", "MultipleCDCopyDoc", 10, 0, true},
    };
    // This has to stop the test: the loop runs to the table's length and indexes referenceKinds()
    // with it, so a shorter list would be read past its end.
    ASSERT_EQ(referenceKinds().size(), std::size(table));
    for (size_t i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE(table[i].type);
        EXPECT_STREQ(referenceKinds()[i].documentType, table[i].type);
        std::unique_ptr<ReferenceWinCtlr> window = referenceKinds()[i].make();
        EXPECT_EQ(window->layoutName(), QString::fromLatin1(table[i].nib));
        EXPECT_EQ(window->currentLayoutType, table[i].layoutType);
        EXPECT_EQ(window->formatType, table[i].formatType);
        EXPECT_EQ(window->useSAO, table[i].useSAO);
        // The flag follows the layout type, not the format: Mixed CD and CD Extra both expect
        // format 512, but only CD Extra, with layout type 4, expects the flag.
        EXPECT_EQ(window->useCDXAFormat, table[i].layoutType == 4);
        // The nib loads lazily, on the first call of window(). The checks above therefore see the
        // constructor's values, and calling window() any earlier would make this one fail.
        EXPECT_FALSE(window->m_awoke);
        ASSERT_NE(window->window(), nullptr);
        EXPECT_TRUE(window->m_awoke);
        EXPECT_TRUE(window->universalNibLoaded());
        // Comparing with an empty list, not testing for emptiness, makes a failure print the
        // missing names.
        EXPECT_EQ(MissingBaseOutlets(*window), QStringList());
    }
}

TEST_F(ProjectWindowCoreTest, ADataDocumentOpensItsWindowOverTheDriveListWithTheMainMenu) {
    Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    gui::ProjectDocument* document = NewDocument(QStringLiteral("Data CD"));
    ReferenceWinCtlr* window = WindowOf(document);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_NE(window->dataTree(), nullptr);
    // Same object, not an equal one: the data tree itself serves as the window's data model. A
    // data window has no audio model at all.
    EXPECT_EQ(window->dataModel(), window->dataTree());
    EXPECT_EQ(window->audioModel(), nullptr);
    auto* menu = window->window()->findChild<QMenuBar*>(QStringLiteral("mainMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->isHidden());
    // A new document has no record to load.
    EXPECT_EQ(window->loadLayoutCalls, 0);

    // Its menus are the application's: each item calls the action the delegate set.
    auto* recorder = window->window()->findChild<QMenu*>(QStringLiteral("recorderMenu"));
    ASSERT_NE(recorder, nullptr);
    EXPECT_TRUE(recorder->menuAction()->isEnabled());
    int erasePanels = 0;
    // Only the erase action is given; the others keep their empty defaults. The lambda refers to a
    // local counter, so it must be removed before the test returns.
    gui::setMainMenuActions({.showErasePanel = [&] { ++erasePanels; }});
    auto* erase = window->window()->findChild<QAction*>(QStringLiteral("Erase Menu Item"));
    ASSERT_NE(erase, nullptr);
    erase->trigger();
    EXPECT_EQ(erasePanels, 1);
    gui::setMainMenuActions({});
    erase->trigger();  // no delegate: nothing
    EXPECT_EQ(erasePanels, 1);
}

TEST_F(ProjectWindowCoreTest, AClosedWindowStopsItsTimers) {
    // Declared outside the inner block because both timers hold a reference to it, and it is read
    // after the window has gone.
    int ticks = 0;
    {
        // The window lives only to the end of this block, and its destruction there is what has to
        // stop both timers.
        auto window = OpenWindow<ReferenceDataWinCtlr>();
        window->burnTimer =
            platform::kit::Timer::scheduled(0.2, true, [&](platform::kit::Timer&) { ++ticks; });
        window->verifyTimer =
            platform::kit::Timer::scheduled(0.2, true, [&](platform::kit::Timer&) { ++ticks; });
        // Proves that ticking really began. Without it the final check would also pass for timers
        // that had never fired.
        Until([&] { return ticks > 0; }, "the timers tick");
    }
    const int before = ticks;
    testsupport::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(ticks, before);
}

TEST_F(ProjectWindowCoreTest, ANewWindowStartsWithTheBaseDefaults) {
    auto window = OpenWindow<ReferenceAudioWinCtlr>(false);
    EXPECT_EQ(window->drawerSize, QSize(293, 360));
    EXPECT_EQ(window->burningSpeed, 1u);
    EXPECT_EQ(window->deviceSpeed, 1u);
    EXPECT_EQ(window->cacheMultiplier, 2048u);
    EXPECT_TRUE(window->useAppleExt);
    EXPECT_TRUE(window->importToFolder);
    EXPECT_FALSE(window->simulateWrite);
    EXPECT_FALSE(window->useCDText);
    EXPECT_EQ(window->currentMovieVolume, 255);
    // No row has a negative index, so this start value cannot be mistaken for a selection of row
    // 0.
    EXPECT_EQ(window->lastRowSelected, -2);
    EXPECT_EQ(window->lastSliderPos, -1);
    EXPECT_EQ(window->currentRecommendedSpeed, -1);
    EXPECT_EQ(window->currentBurnPhase, -1);
    // Zero means that no burn handle has been made yet; a start stores the result of BP_Create
    // here.
    EXPECT_EQ(window->BPRef, 0u);
    EXPECT_EQ(window->dstDriveRef, 0u);
    EXPECT_EQ(window->burnTime, QStringLiteral("0:00"));
    EXPECT_TRUE(window->audioSwappingFinished);
    EXPECT_TRUE(window->needShowDataProcessProgBar);
    EXPECT_FALSE(window->cancelConvert);
    EXPECT_FALSE(window->windowIsSmall);
    EXPECT_TRUE(window->swapAudioToHD);  // the registered defaults
    EXPECT_FALSE(window->volumeBalance);
    EXPECT_EQ(window->discInfo, nullptr);
    EXPECT_NE(window->mp3EncoderCtrl, nullptr);
    EXPECT_FALSE(window->isBusy());
}

// Counts the drive-list hook, which a registered observer calls.
class CountingDataWinCtlr final : public ReferenceDataWinCtlr {
  public:
    // Replaces the hook without calling the inherited one, so counting is all it does.
    void deviceListDidChange() override { ++deviceListChanges; }
    int deviceListChanges = 0;
};

TEST_F(ProjectWindowCoreTest, TheSecondAwakeFromNibRegistersNoObserverTwice) {
    auto window = OpenWindow<CountingDataWinCtlr>();
    // Once by the subclass, once more by the load of the shared layout.
    EXPECT_EQ(window->awakeCalls, 2);
    EXPECT_EQ(window->deviceListChanges, 1);  // the one sent by awakeFromNib
    // Two more awakes, on top of the two made while opening. The second is a qualified call, which
    // skips virtual dispatch and runs the base version directly.
    window->awakeFromNib();
    window->BaseLayoutWinCtlr::awakeFromNib();
    NotificationCenter::defaultCenter().post(gui::PYQ_DeviceListUpdated);
    // The count was 1 after opening, the extra awakes add nothing, and the single post brings it
    // to 2. An observer registered twice would have made it 3.
    EXPECT_EQ(window->deviceListChanges, 2);
    EXPECT_EQ(window->loadLayoutCalls, 0);
}

TEST_F(ProjectWindowCoreTest, ADocumentReadFromAFileLoadsItsLayoutOnce) {
    // The file is produced by the same class that reads it, so the title makes a full round trip
    // through XML.
    LayoutFileIO record;
    record.SetTitle(QStringLiteral("Holiday Pictures"));
    const auto path = dir.WriteFile("holiday.qmref", record.XMLData()->toStdString());
    gui::ProjectDocument* document = OpenDocument(testsupport::Q(path));
    ReferenceWinCtlr* window = WindowOf(document);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->awakeCalls, 2);
    // Awake ran twice but the load ran once, so loading must not simply follow each awake. A
    // second load would apply the record to the window again.
    EXPECT_EQ(window->loadLayoutCalls, 1);
    EXPECT_EQ(window->loadedTitle, QStringLiteral("Holiday Pictures"));
    ASSERT_NE(document->layoutFile(), nullptr);
    // Pointer equality: the window refers to the document's own record and not to a copy.
    EXPECT_EQ(window->firstLayoutFile, document->layoutFile());

    // Saving asks the window to fill a fresh record.
    const std::optional<QByteArray> saved = document->dataOfType(document->fileType());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(window->saveLayoutCalls, 1);
    // The bytes are parsed again and compared with the window's current title, which shows that
    // the saved record was filled from the window.
    EXPECT_EQ(LayoutFileIO(*saved).Title(), window->window()->windowTitle());

    // A file that is no property list is refused, not opened empty under its name where a
    // save would write over it; it stays as it was.
    const auto junk = dir.WriteFile("junk.qmref", "not a property list");
    // Counted beforehand so that the check below sees exactly one new alert, whatever was shown
    // earlier.
    const size_t shown = alerts.shown().size();
    EXPECT_EQ(OpenDocument(testsupport::Q(junk)), nullptr);
    EXPECT_EQ(alerts.shown().size(), shown + 1);
    EXPECT_EQ(testsupport::ReadFile(junk), "not a property list");
}

TEST_F(ProjectWindowCoreTest, ALayoutChangeMarksOnlyTheWindowWhoseViewChanged) {
    // Two windows of the same kind are open so that a handler matching on the kind of view, and
    // not on the very view, would be caught.
    gui::ProjectDocument* first = NewDocument(QStringLiteral("Audio CD"));
    gui::ProjectDocument* second = NewDocument(QStringLiteral("Audio CD"));
    gui::ProjectDocument* data = NewDocument(QStringLiteral("Data CD"));  // a hidden audio table
    ReferenceWinCtlr* firstWindow = WindowOf(first);
    ASSERT_NE(firstWindow, nullptr);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // A post without an object names no view, so it must not be taken as a change to every window.
    center.post(gui::PYQ_LayoutChangedNotification);  // no object: nothing
    EXPECT_FALSE(first->isDocumentEdited());
    // The sender is the table's view, not the list object around it, because that is what the
    // window compares with its own views.
    center.post(gui::PYQ_LayoutChangedNotification,
                static_cast<QObject*>(firstWindow->audioList()->view()));
    EXPECT_TRUE(first->isDocumentEdited());
    // The edited state must reach the window's modified mark as well as the document.
    EXPECT_TRUE(firstWindow->window()->isWindowModified());
    EXPECT_FALSE(second->isDocumentEdited());
    EXPECT_FALSE(WindowOf(second)->window()->isWindowModified());
    EXPECT_FALSE(data->isDocumentEdited());

    // The data window's own outline counts for it.
    center.post(gui::PYQ_LayoutChangedNotification,
                static_cast<QObject*>(WindowOf(data)->dataTree()->view()));
    EXPECT_TRUE(data->isDocumentEdited());
    // The first document is already edited by now, so only the second can still reveal a change
    // that spread too far.
    EXPECT_FALSE(second->isDocumentEdited());
}

TEST_F(ProjectWindowCoreTest, TheFilterPopUpsListTheKnownTypes) {
    auto audio = OpenWindow<ReferenceAudioWinCtlr>();
    auto* audioFilter = audio->outlet<PopUpButton>(QStringLiteral("audioFilterButton"));
    QStringList shown;
    for (int i = 0; i < audioFilter->count(); ++i)
        shown << audioFilter->itemText(i);
    const QStringList expected{"All", "AIFF", "WAVE", "MP3", "SD2", "M4A"};
    EXPECT_EQ(shown, expected);
    // The controller's array and the pop-up's items must agree in content and order.
    EXPECT_EQ(audio->audioFilterArray, expected);
    EXPECT_EQ(audio->audioList()->record.filter, QStringLiteral("All"));

    auto data = OpenWindow<ReferenceDataWinCtlr>();
    auto* dataFilter = data->outlet<PopUpButton>(QStringLiteral("dataFilterButton"));
    // At least two types are needed for the separator to stand between a first and a last item.
    ASSERT_GE(data->dataFilterArray.size(), 2);
    // The list, its placeholder gone, with a separator before its last item.
    ASSERT_EQ(dataFilter->count(), data->dataFilterArray.size() + 1);
    // With 5 types the pop-up counts 6 entries: the separator is at index 4 and the last type at
    // index 5. Code that maps a pop-up index to the array must allow for that shift.
    const int separator = dataFilter->count() - 2;
    // Qt's combo box marks a separator through this role, so the entry is recognised by its data
    // and not by its text.
    EXPECT_EQ(dataFilter->itemData(separator, Qt::AccessibleDescriptionRole).toString(),
              QStringLiteral("separator"));
    EXPECT_EQ(dataFilter->itemText(0), data->dataFilterArray.front());
    EXPECT_EQ(dataFilter->itemText(dataFilter->count() - 1), data->dataFilterArray.back());
    EXPECT_EQ(dataFilter->currentIndex(), 0);
    EXPECT_EQ(data->dataTree()->record.filter, QStringLiteral("All"));

    // An MP3 outline filters by the audio filter.
    auto mp3 = OpenWindow<ReferenceMp3WinCtlr>();
    EXPECT_EQ(mp3->mp3Model(), mp3->mp3Tree());
    EXPECT_EQ(mp3->mp3Tree()->record.filter, mp3->audioFilterType);
}

TEST_F(ProjectWindowCoreTest, KeyEquivalentsAndTheHiddenCDTextSwitch) {
    auto window = OpenWindow<ReferenceMixedModeWinCtlr>();
    EXPECT_EQ(window->outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton"))->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_B));
    const QKeySequence forwardDelete = platform::kit::keySequenceForKeyEquivalent(
        QString(QChar(platform::kit::kDeleteFunctionKey)), false);
    // Pins the key conversion to a known Qt key first. The buttons below are compared with its
    // result, so a wrong conversion could otherwise agree with itself.
    EXPECT_EQ(forwardDelete, QKeySequence(Qt::Key_Delete));
    for (const char* remove :
         {"removeDataTrackButton", "removeAudioTrackButton", "removeVideoTrackButton"}) {
        auto* button = window->outlet<QPushButton>(QString::fromLatin1(remove));
        EXPECT_EQ(button->shortcut(), forwardDelete) << remove;
        // In a window just opened the remove buttons start disabled, although their shortcut is
        // already set.
        EXPECT_FALSE(button->isEnabled()) << remove;
    }
    auto* cdText = window->outlet<QCheckBox>(QStringLiteral("BScdTextSwitch"));
    EXPECT_FALSE(cdText->isEnabled());
    // The switch is hidden and disabled but still present, so the outlet lookup above finds it.
    EXPECT_TRUE(cdText->isHidden());
}

TEST_F(ProjectWindowCoreTest, ABusyWindowRefusesToCloseAndHoldsQuittingBack) {
    gui::ProjectDocument* document = NewDocument(QStringLiteral("Data CD"));
    ReferenceWinCtlr* window = WindowOf(document);
    ASSERT_NE(window, nullptr);
    // Sets the busy state alone; no burn is started, so the test controls exactly when the work
    // ends.
    window->setWorking(gui::BaseLayoutWinCtlr::Work::Burn, true);
    EXPECT_FALSE(document->canClose());
    const int beeps = platform::kit::beepCount();
    EXPECT_FALSE(window->window()->performClose());
    // A refused close makes one beep. The counter is shared, so only the difference from the
    // earlier reading counts.
    EXPECT_EQ(platform::kit::beepCount(), beeps + 1);
    EXPECT_TRUE(window->window()->isVisible());
    // The refusal must also leave the document registered with the controller, not just keep its
    // window on screen.
    EXPECT_EQ(platform::kit::DocumentController::shared().documents().size(), 1u);

    // Quitting with the busy (unedited) window is refused, and says why.
    std::optional<bool> proceed;
    platform::kit::DocumentController::shared().reviewUnsavedDocuments(
        [&](bool mayQuit) { proceed = mayQuit; });
    Until([&] { return proceed.has_value(); }, "the quit review answers");
    // A missing answer is read as true here, so it fails the check and cannot pass for a refusal.
    EXPECT_FALSE(proceed.value_or(true));
    EXPECT_FALSE(alerts.shown().empty());

    window->setWorking(gui::BaseLayoutWinCtlr::Work::Burn, false);
    EXPECT_TRUE(document->canClose());
    EXPECT_TRUE(window->window()->performClose());
    // performClose accepts at once, but the document may leave the controller only later in the
    // event loop, hence the wait.
    Until([] { return platform::kit::DocumentController::shared().documents().empty(); },
          "the idle window closes");
}

TEST_F(ProjectWindowCoreTest, ABusyWindowOfNoDocumentRefusesToCloseToo) {
    auto window = OpenWindow<ReferenceAudioWinCtlr>();
    window->setWorking(gui::BaseLayoutWinCtlr::Work::Conversion, true);
    // Two kinds of work overlap. Each has its own state, so ending the conversion below must not
    // release the window while the verification still runs.
    window->setWorking(gui::BaseLayoutWinCtlr::Work::Verify, true);
    EXPECT_FALSE(window->canClose());
    const int beeps = platform::kit::beepCount();
    EXPECT_FALSE(window->window()->performClose());
    EXPECT_EQ(platform::kit::beepCount(), beeps + 1);
    window->setWorking(gui::BaseLayoutWinCtlr::Work::Conversion, false);
    EXPECT_TRUE(window->isWorking(gui::BaseLayoutWinCtlr::Work::Verify));
    EXPECT_FALSE(window->canClose());
    window->setWorking(gui::BaseLayoutWinCtlr::Work::Verify, false);
    // Only now, with both kinds ended, may the window close.
    EXPECT_TRUE(window->canClose());
    EXPECT_TRUE(window->window()->performClose());
}

TEST_F(ProjectWindowCoreTest, AResizeWhileTheWindowIsSmallKeepsItsSize) {
    auto window = OpenWindow<ReferenceDataWinCtlr>();
    platform::kit::Window* w = window->window();
    w->resize(700, 560);
    // Fixes the starting size. If the platform had adjusted it, the comparisons below would mean
    // nothing.
    ASSERT_EQ(w->size(), QSize(700, 560));
    window->windowIsSmall = true;
    // A plain resize is turned down while the flag is set, and the window stays at 700 by 560.
    w->resize(720, 600);
    EXPECT_EQ(w->size(), QSize(700, 560));
    // The window's own shrink is not judged.
    w->setFrameSize(QSize(640, 480));
    EXPECT_EQ(w->size(), QSize(640, 480));
    // The size kept is the current one, 640 by 480, and not the 700 by 560 held when the flag was
    // set.
    w->resize(800, 600);
    EXPECT_EQ(w->size(), QSize(640, 480));
    window->windowIsSmall = false;
    // The same request that was refused a moment ago goes through once the flag is cleared.
    w->resize(800, 600);
    EXPECT_EQ(w->size(), QSize(800, 600));
}

TEST_F(ProjectWindowCoreTest, ProcessProgressCancelStopsTheWorkerAndEndsTheSheetWithOne) {
    auto window = OpenWindow<ReferenceAudioWinCtlr>();
    auto* sheet = window->outlet<QDialog>(QStringLiteral("PSWindow"));
    // Stands for "not ended yet"; it differs from the code 1 that cancelling passes to the
    // callback.
    int ended = -1;
    ASSERT_TRUE(
        platform::kit::Sheet::begin(sheet, window->window(), [&](int code) { ended = code; }));
    // Clicking the button, instead of calling the method, also tests that the nib connected the
    // two.
    window->outlet<QPushButton>(QStringLiteral("PSImageCancelButton"))->click();
    EXPECT_TRUE(window->cancelConvert);
    // The cancel flag is set by the time the click returns, but the sheet's callback may come
    // later, so it is waited for.
    Until([&] { return ended != -1; }, "the sheet ends");
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(window->window()->attachedSheet(), nullptr);
    // With no worker running the flag stays set until the next start clears it.
    window->PSImageCancel(nullptr);
    EXPECT_TRUE(window->cancelConvert);
}

// A start as a subclass makes it: a handle with the window's settings, not yet burning.
class StartingDataWinCtlr final : public ReferenceDataWinCtlr {
  public:
    // The controller owns the handle made by BSstartDiscBurn and gives it back here. A second
    // start would overwrite BPRef and lose the earlier handle.
    ~StartingDataWinCtlr() override { BP_Delete(BPRef); }
    void BSstartDiscBurn(QObject* /*sender*/) override {
        // The shift binds tighter than the bar, so the route sits from bit 8 upwards and the
        // layout in the low bits: route 2 with layout 1 would give 2 * 256 + 1 = 513. The handle
        // must exist before the setters below can use it.
        BPRef = BP_Create(kRouteToRecorders << 8 | kLayoutData, &runTimeSharedData, 1);
        BP_SetDstDevice(BPRef, dstDriveRef);
        // The speed is narrowed to 16 bits, so it has to stay at or below 65535 to arrive
        // unchanged.
        BP_SetWriteSpeed(BPRef, dstDriveRef, static_cast<uint16_t>(burningSpeed));
        BP_SetSAO(BPRef, useSAO);
        BP_SetSimulate(BPRef, simulateWrite);
        BP_SetDataDiscFormat(BPRef, static_cast<DataDiscFormat>(formatType));
    }
};

TEST_F(ProjectWindowCoreTest, TheRecordedSettingsAreThoseTheStartSet) {
    const uint32_t recorder = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    auto window = OpenWindow<StartingDataWinCtlr>();
    // These fields must be filled in before the start, which copies them into the handle. Later
    // changes to the window would not reach it.
    window->dstDriveRef = recorder;
    window->burningSpeed = 8;
    window->useSAO = true;
    window->simulateWrite = true;
    window->BSstartDiscBurn(nullptr);
    const std::optional<RecordedBurnSettings> settings = recordBurnSettings(window->BPRef);
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->destinations, std::vector<deviceRef>{recorder});
    EXPECT_EQ(settings->speed, 8);
    EXPECT_TRUE(settings->sao);
    EXPECT_TRUE(settings->simulate);
    // The test never sets this one: 2 is the Data CD kind's own format type, carried over from the
    // window.
    EXPECT_EQ(settings->dataDiscFormat, 2);
    // A reference that names no known handle gives an empty result, not default settings that
    // could pass for real ones.
    EXPECT_FALSE(recordBurnSettings(window->BPRef + 1000).has_value());
}

TEST_F(ProjectWindowCoreTest, EveryControlOfAProjectWindowHasANameForPeople) {
    for (const ReferenceKind& kind : referenceKinds()) {
        // Names the kind in any failure, since the same checks run for all of them.
        SCOPED_TRACE(kind.documentType);
        std::unique_ptr<ReferenceWinCtlr> window = kind.make();
        window->showWindow();
        // The menus are the shell's; the window's own controls are checked here.
        QStringList problems;
        EXPECT_FALSE(window->window()->windowTitle().isEmpty());
        // Going through the top-level parts one by one allows the menu bar to be left out as a
        // whole.
        for (QWidget* part : window->window()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (qobject_cast<QMenuBar*>(part) == nullptr)
                problems << testsupport::accessibilityProblems(part);
        // Problems from all parts are collected first, so a failure lists them together, one to a
        // line.
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    }
}

}  // namespace
}  // namespace projectwindowtest
