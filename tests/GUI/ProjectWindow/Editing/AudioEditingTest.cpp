// Editing of the audio table: adding through the panel and by code, the track limit, files
// that do not decode, AAC conversion, tracks copied from a CD, removal, totals, the preview,
// CDDB choices and the alerts.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

#include <atomic>
#include <filesystem>
#include <thread>

#include "Engine/Burn/AudioTrackInfo.h"
#include "GUI/CDDB/CddbNames.h"
#include "GUI/CDDB/FreeDBWindowController.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/LeftOut/CancelledConversion.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/CDDB/FakeCddbServer.h"
#include "tests/GUI/ProjectWindow/support/AudioWindowTesting.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/GUI/Services/FakeVolumes.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace projectwindowtest {
namespace audioeditingtest {

namespace fs = std::filesystem;
using platform::kit::NotificationCenter;
using platform::kit::Sheet;
using platform::kit::TableView;
using platform::kit::UserDefaults;

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// A sine track made by sox.
QString Tone(const fs::path& out, double seconds, double volume = 0.5) {
    return Q(SoxSine(out, seconds, volume));
}

class AudioEditingTest : public ProjectWindowFixture {
  protected:
    // The CD query is a global of the gui code, so the fake one would go on answering in later
    // tests unless an empty query replaced it here.
    ~AudioEditingTest() override { gui::setCDPathQuery({}); }

    std::unique_ptr<ReferenceAudioWinCtlr> Window() {
        auto w = OpenWindow<ReferenceAudioWinCtlr>();
        return w;
    }
    static TableView& Table(gui::BaseLayoutWinCtlr& w) {
        return *w.outlet<TableView>(QStringLiteral("audioLayoutView"));
    }
    // The outlet is used without a null check, so `label` has to be the exact name of a QLabel in
    // that window; a misspelt name crashes the test instead of failing it.
    static QString Text(gui::BaseLayoutWinCtlr& w, const char* label) {
        return w.outlet<QLabel>(QString::fromLatin1(label))->text();
    }
    // Titles come in the order the alerts were shown, counted from the start of the test.
    // Comparing the whole list with one title therefore also proves that no other alert appeared.
    QStringList AlertTitles() const {
        QStringList titles;
        for (const auto& alert : alerts.shown())
            titles << alert.title;
        return titles;
    }
    // Files below `cd` are on a CD in drive 7.
    void FakeCD(const fs::path& cd) {
        // The root is captured by value because the query outlives this call. rfind with position
        // 0 matches only at the start of the path, so a file under `cd` gives 1 and drive 7, while
        // dir/disk.wav gives 0 and leaves `drive` untouched. It is a plain text prefix, so a
        // sibling folder whose name begins with the same letters would count as on the CD too.
        gui::setCDPathQuery([root = cd.string()](const char* path, deviceRef* drive) {
            if (path == nullptr || std::string(path).rfind(root, 0) != 0)
                return 0;
            if (drive != nullptr)
                *drive = 7;
            return 1;
        });
    }
    // The temporary-folder manager over one volume with `freeBytes` free.
    void TempVolume(uint64_t freeBytes) {
        fs::create_directories(dir.Path() / "scratch");
        auto volumes = std::make_shared<testsupport::FakeVolumes>();
        volumes->Add(1, QStringLiteral("Scratch"), Q(dir.Path() / "scratch"), freeBytes);
        // The manager is a global that the code under test picks up by itself, so it has to be in
        // place before tracks are added. `resetTemp` takes it down at the end of the test.
        gui::tmpFolderMgr = std::make_unique<TempFolderMgr>(TempFolderMgr::kApplicationFolderName,
                                                       volumes, UserDefaults::standard());
    }
    // The Add panel's end with `paths` chosen, once the adding it starts (the files measured
    // on a worker first) has ended.
    void AddThroughPanel(ReferenceAudioWinCtlr& w, const QStringList& paths) {
        // The panel's end handler is called directly, so no panel opens. The handler returns
        // before the files are in the list, which is why every check on the list has to come after
        // the wait below.
        w.openAudioPanelDidEndLayout(platform::kit::kOKButton, paths);
        Until([&] { return !w.audioList()->isAdding(); }, "the adding ended");
    }
    // setChecked emits toggled but not clicked, so the action is called by hand. It gets a null
    // sender and can learn nothing from its argument, hence the box is set first.
    static void CopyToDisk(gui::BaseLayoutWinCtlr& w, bool on) {
        w.outlet<QCheckBox>(QStringLiteral("Audio_Option_SwapToHardDriveSwitch"))->setChecked(on);
        w.ALtoggleSwapToHDMode(nullptr);
    }

    testsupport::TempDir dir;
    // Members are destroyed in reverse order, so this one, declared after `dir`, drops the folder
    // manager while the temporary directory it works in still exists. Swapping the two would
    // delete the directory under a live manager.
    struct ResetTemp {
        ~ResetTemp() { gui::tmpFolderMgr.reset(); }
    } resetTemp;
};

TEST_F(AudioEditingTest, TheAddPanelTakesAudioFilesAndFoldersFromTheHomeFolder) {
    auto w = Window();
    const QString a = Tone(dir.Path() / "a.wav", 1.0);
    // The answer has to be waiting before the click, because the click is what opens the panel.
    // The responder also keeps what it was shown, which lets the test read the allowed file types
    // afterwards.
    platform::kit::PanelResponder answer({{platform::kit::kOKButton, {a}}});
    w->outlet<QPushButton>(QStringLiteral("addAudioTrackButton"))->click();
    // Both conditions are needed: the row may be in the list before the adding has finished its
    // work, and the count label is read right after this wait.
    Until([&] { return SizeOfList(w->ALgetAudioListRef()) == 1 && !w->audioList()->isAdding(); },
          "the track is added");
    ASSERT_EQ(answer.shown().size(), 1u);
    EXPECT_TRUE(answer.shown()[0].allowedTypes.contains(QStringLiteral("wav")));
    EXPECT_EQ(Text(*w, "numAudioTracksField"), QStringLiteral("1"));
    // A track added from the panel is titled with its file name, extension included.
    EXPECT_EQ(QString::fromUtf8(GetTitleNode(NodeAtIndex(w->ALgetAudioListRef(), 0))),
              QStringLiteral("a.wav"));
}

// The chosen files are measured on a worker, never on the main thread, and go in as chosen.
TEST_F(AudioEditingTest, ThePanelMeasuresOnAWorkerAndAddsInTheOrderChosen) {
    // The order c, a, b with lengths 1.0, 2.0 and 0.5 is neither alphabetical nor sorted by length
    // in either direction. A list sorted by name, or filled as the shortest measure finishes,
    // would fail the comparison below.
    const QStringList chosen{Tone(dir.Path() / "c.wav", 1.0), Tone(dir.Path() / "a.wav", 2.0),
                             Tone(dir.Path() / "b.wav", 0.5)};
    auto w = Window();
    // The recorder has to exist before the adding starts, or the first measures could be missed.
    const MeasureRecorder measured;
    AddThroughPanel(*w, chosen);
    EXPECT_EQ(measured.onMainThread(), QStringList());
    // Workers may finish in any order, so both lists are sorted before they are compared. Equal
    // lists mean that each file was measured exactly once: a repeated measure would make the list
    // of workers longer.
    QStringList workers = measured.onWorkers();
    workers.sort();
    QStringList sorted = chosen;
    sorted.sort();
    EXPECT_EQ(workers, sorted);
    FS_List* list = w->ALgetAudioListRef();
    // This has to be an ASSERT, since the loop below takes nodes 0 to 2 without checking them.
    ASSERT_EQ(SizeOfList(list), 3u);
    for (uint16_t i = 0; i < 3; ++i)
        EXPECT_EQ(QString::fromUtf8(GetFullPathNameNode(NodeAtIndex(list, i))), chosen[i]);
    EXPECT_EQ(Text(*w, "numAudioTracksField"), QStringLiteral("3"));
}

// A window closed while its files are being measured gets nothing, and nothing breaks.
TEST_F(AudioEditingTest, AWindowClosedWhileThePanelsFilesAreMeasuredGetsNothing) {
    const QString tone = Tone(dir.Path() / "t.wav", 1.0);
    // `measuring` is set on the worker and read here, `closed` the other way round, so both have
    // to be atomic. Together they hold the measure open until the window is about to go.
    std::atomic<bool> measuring{false};
    std::atomic<bool> closed{false};
    gui::setAudioMeasureWatch([&](const QString&) {
        measuring = true;
        while (!closed)
            std::this_thread::yield();
    });
    // The watch refers to the two flags by reference. Declared after them, this guard is destroyed
    // first and takes the watch away before the flags are gone, also when the test returns early.
    struct Unwatch {
        ~Unwatch() { gui::setAudioMeasureWatch({}); }
    } unwatch;
    testsupport::NotificationRecorder recorder(
        {gui::PYQ_LayoutChangedNotification, gui::PYQ_InvalidAudioFileDroppedNotification});
    auto w = Window();
    w->openAudioPanelDidEndLayout(platform::kit::kOKButton, {tone});
    Until([&] { return measuring.load(); }, "the measure under way");
    // The worker is released before the window is destroyed, because a teardown that waited for
    // the worker would otherwise hang. No events run between the two statements, so a result
    // queued for this thread can be delivered only once the window is gone.
    closed = true;
    w.reset();
    // A late result would arrive through the event loop, so the loop gets twenty turns to deliver
    // it before the counts are checked.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(recorder.count(gui::PYQ_LayoutChangedNotification), 0);
    EXPECT_EQ(recorder.count(gui::PYQ_InvalidAudioFileDroppedNotification), 0);
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(AudioEditingTest, The99TrackLimitStopsTheSelectionWithAnAlert) {
    const QString good = Tone(dir.Path() / "good.wav", 0.2);
    struct Case {
        int before;
        int chosen;
        uint32_t after;
    };
    // With 99 tracks and one file chosen nothing goes in. With 98 and three chosen the first file
    // becomes track 99 and the other two are left out, so the selection is cut at the limit and
    // not refused as a whole.
    for (const Case c : {Case{99, 1, 99}, Case{98, 3, 99}}) {
        SCOPED_TRACE(c.before);
        auto w = Window();
        // The list is filled directly, without the panel's adding, so the files chosen below are
        // the only ones that can meet the limit through it.
        for (int i = 0; i < c.before; ++i)
            w->audioList()->appendTrack(good, QStringLiteral("t%1").arg(i));
        // The recorded alerts pile up over both cases, so each case counts from where it began.
        const size_t alertsBefore = alerts.shown().size();
        AddThroughPanel(*w, QStringList(c.chosen, good));
        EXPECT_EQ(SizeOfList(w->ALgetAudioListRef()), c.after);
        Until([&] { return alerts.shown().size() == alertsBefore + 1; }, "the alert");
        EXPECT_EQ(alerts.shown().back().title, QStringLiteral("Too Many Tracks Title"));
        // The files left out are named (the test's string table is empty: keys show).
        QStringList named;
        // `i` is the position a chosen file would take, counted from 0, and positions from 99 on
        // do not fit. Starting at 98 with three files, 98 goes in while 99 and 100 are named,
        // which gives two equal lines because the same file was chosen three times. Starting at 99
        // with one file gives one line.
        for (uint32_t i = c.before; i < static_cast<uint32_t>(c.before + c.chosen); ++i)
            if (i >= 99)
                named << good + QStringLiteral(": Left Out Track Limit");
        EXPECT_EQ(alerts.shown().back().message,
                  QStringLiteral("Too Many Tracks\n\n") + named.join(u'\n'));
    }
}

// An adding that meets the track limit while a sheet is up tells it once that sheet is gone:
// 100 files on an empty list leave 99 tracks and the alert; the limit met again meanwhile
// asks for no second one.
TEST_F(AudioEditingTest, TheTrackLimitAlertComesAfterTheSheetThatIsUp) {
    auto w = Window();
    const QString good = Tone(dir.Path() / "good.wav", 0.1);
    auto* other = w->outlet<QDialog>(QStringLiteral("CDDBMultipleMatchPanel"));
    // Any sheet on the window will do to hold the alert back; this one has nothing to do with the
    // adding.
    ASSERT_TRUE(Sheet::begin(other, w->window(), {}));
    const size_t alertsBefore = alerts.shown().size();
    // The first adding fills the list and leaves one file out; the second finds 99 tracks and
    // leaves out its only file. The limit is thus met twice under the same sheet, and one alert
    // has to answer for both.
    AddThroughPanel(*w, QStringList(100, good));
    AddThroughPanel(*w, QStringList(1, good));
    EXPECT_EQ(SizeOfList(w->ALgetAudioListRef()), 99u);
    const auto turns = [] {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    };
    turns();
    EXPECT_EQ(alerts.shown().size(), alertsBefore) << "shown over the sheet";
    Sheet::end(other, 1);
    Until([&] { return alerts.shown().size() == alertsBefore + 1; }, "the alert");
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("Too Many Tracks Title"));
    // A second alert would come through the loop after the first, so the loop is turned again
    // before the final count.
    turns();
    EXPECT_EQ(alerts.shown().size(), alertsBefore + 1);
}

TEST_F(AudioEditingTest, AFileWithoutSoundIsRefusedAndTheOthersAreAdded) {
    auto w = Window();
    const QString first = Tone(dir.Path() / "one.wav", 0.5);
    // The bad file stands between two good ones, so the count of 2 shows that a refusal neither
    // stops the files after it nor takes back the one before it.
    const QString bad = Q(dir.WriteFile("noise.wav", "this is not a sound file at all"));
    const QString last = Tone(dir.Path() / "two.wav", 0.5);
    testsupport::NotificationRecorder recorder({gui::PYQ_InvalidAudioFileDroppedNotification});
    AddThroughPanel(*w, {first, bad, last});
    EXPECT_EQ(SizeOfList(w->ALgetAudioListRef()), 2u);
    EXPECT_EQ(recorder.count(gui::PYQ_InvalidAudioFileDroppedNotification), 1);
    Until([&] { return !alerts.shown().empty(); }, "the alert");
    EXPECT_EQ(AlertTitles(), QStringList{QStringLiteral("Invalid Audio Track(s)")});
    EXPECT_EQ(alerts.shown()[0].message,
              QStringLiteral("Audio Tracks Will NOT Be Added\n\n") + bad +
                  QStringLiteral(": Left Out Not Sound"));
    EXPECT_TRUE(alerts.shown()[0].details.isEmpty()) << "the message names it already";
}

// Past ten files the message names the first ten and counts the rest; its details name every
// one, to read whole and copy.
TEST_F(AudioEditingTest, TheAlertsDetailsNameEveryFileLeftOut) {
    auto w = Window();
    QStringList bad;
    QStringList lines;
    // Of the 23 files the message lists 10, so 13 are only counted. Keys are shown in place of
    // texts here, so the number itself does not appear and the message just ends with the key for
    // the rest.
    for (int i = 0; i < 23; ++i) {
        bad << Q(dir.WriteFile("noise" + std::to_string(i) + ".wav", "not sound"));
        lines << bad.back() + QStringLiteral(": Left Out Not Sound");
    }
    AddThroughPanel(*w, bad);
    Until([&] { return !alerts.shown().empty(); }, "the alert");
    EXPECT_EQ(alerts.shown()[0].message.count(QStringLiteral(": Left Out Not Sound")), 10);
    EXPECT_TRUE(alerts.shown()[0].message.endsWith(QStringLiteral("More Files Left Out")));
    // The details hold all 23 lines in the order the files were chosen, with nothing before or
    // after them.
    EXPECT_EQ(alerts.shown()[0].details, lines.join(u'\n'));
}

// An install without its audio module opens no file: the alert says the module is missing,
// not that the user's files hold no sound.
TEST_F(AudioEditingTest, WithoutTheAudioModuleTheAlertBlamesTheInstallNotTheFiles) {
    auto w = Window();
    const QString good = Tone(dir.Path() / "one.wav", 0.5);
    {
        struct MissingModule {
            // Setting a probe returns the one before it, which the destructor puts back. The guard
            // therefore restores the real probe at the end of the block, even if a check inside
            // ends the test.
            gui::AudioDecodingProbe previous = gui::setAudioDecodingProbe([] { return false; });
            ~MissingModule() { gui::setAudioDecodingProbe(previous); }
        } missing;
        AddThroughPanel(*w, {good});
        EXPECT_EQ(SizeOfList(w->ALgetAudioListRef()), 0u);
        // The wait stays inside the block, so the probe still reports the module as missing while
        // the alert is being worked out.
        Until([&] { return !alerts.shown().empty(); }, "the alert");
    }
    EXPECT_EQ(AlertTitles(), QStringList{QStringLiteral("Audio Module Missing")});
    EXPECT_EQ(alerts.shown()[0].message, QStringLiteral("Audio Module Not Installed"));

    // With the module the same file is added.
    AddThroughPanel(*w, {good});
    EXPECT_EQ(SizeOfList(w->ALgetAudioListRef()), 1u);
}

// The total counts each track's pause from the start, as the recount after an edit does.
TEST_F(AudioEditingTest, TracksAddedByThePanelCountTheirPausesInTheTotal) {
    auto w = Window();
    const QString one = Tone(dir.Path() / "one.wav", 2.0);
    const QString two = Tone(dir.Path() / "two.wav", 3.0);
    AddThroughPanel(*w, {one, two});
    ASSERT_EQ(SizeOfList(w->ALgetAudioListRef()), 2u);
    // Two seconds of sound and a pause of 2, then three seconds and a pause of 2, make 9.
    EXPECT_EQ(w->totalTimeInSeconds, 2u + 2 + 3 + 2);
    const uint64_t added = w->totalTimeInSeconds;
    // The recount goes through the list afresh. A total that left the pauses out while adding
    // would jump from 5 to 9 here.
    w->ALupdateAudioTrackInfo({});
    EXPECT_EQ(w->totalTimeInSeconds, added) << "the recount agrees";
}

TEST_F(AudioEditingTest, AacFilesShareOneConversionSheetThatTheFinishClosesWithFreshTotals) {
    auto w = Window();
    // The content is no real AAC. The list model of these tests only records what it is asked to
    // convert, so the test itself has to play the conversion's part further down.
    const QString a = Q(dir.WriteFile("a.m4a", "x"));
    const QString b = Q(dir.WriteFile("b.m4a", "x"));
    AddThroughPanel(*w, {a, b});
    EXPECT_EQ(w->audioList()->conversions, (QStringList{a, b}));
    auto* sheet = w->outlet<QDialog>(QStringLiteral("PSWindow"));
    // A slow read shows the adding's sheet first; the conversion's follows it.
    Until([&] { return Sheet::isAttached(sheet) && w->aacUpdateTimer != nullptr; },
          "the conversion's sheet");
    EXPECT_EQ(w->outlet<QLabel>(QStringLiteral("PSTitleField"))->text(),
              QStringLiteral("Converting AAC Files"));
    // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator without a
    // percentage.
    EXPECT_EQ(w->outlet<QProgressBar>(QStringLiteral("PSprogressBar"))->maximum(), 0);
    EXPECT_TRUE(w->outlet<QPushButton>(QStringLiteral("PSImageCancelButton"))->isEnabled());
    EXPECT_NE(w->aacUpdateTimer, nullptr);

    // The list inserts the converted track, then says so.
    w->audioList()->appendTrack(Tone(dir.Path() / "a.aif.wav", 1.0), QStringLiteral("a"));
    // The counters are set by hand to values the labels do not show yet, so the later checks prove
    // that the finish refreshed them: 75 seconds has to read 1:15.
    w->numTracks = 1;
    w->totalTimeInSeconds = 75;
    // The notification's object is the window's audio table, which tells one window's conversion
    // from another's. Its effects are checked straight after the post, without a wait, so the
    // handler has to do its work inside the call.
    NotificationCenter::defaultCenter().post(gui::PYQ_FinishedConvertingAACToAIFFNotification,
                                             &Table(*w));
    EXPECT_FALSE(Sheet::isAttached(sheet));
    EXPECT_EQ(Text(*w, "totalTimeField"), QStringLiteral("1:15"));
    EXPECT_EQ(Text(*w, "numAudioTracksField"), QStringLiteral("1"));
    EXPECT_EQ(w->aacUpdateTimer, nullptr);
    EXPECT_TRUE(w->outlet<QPushButton>(QStringLiteral("PSImageCancelButton"))->isEnabled());
    // A finish without the sheet changes nothing.
    w->totalTimeInSeconds = 5;
    NotificationCenter::defaultCenter().post(gui::PYQ_FinishedConvertingAACToAIFFNotification,
                                             &Table(*w));
    // A refresh would have turned the label into 0:05, so the old 1:15 shows that the finish was
    // ignored.
    EXPECT_EQ(Text(*w, "totalTimeField"), QStringLiteral("1:15"));
}

// The conversion sheet's Cancel asks each list of the window to give its run up; the sheet
// stays until the run's end, which closes it and names the files that were not added.
TEST_F(AudioEditingTest, TheConversionSheetsCancelEndsTheRunAndSaysNothingWasAdded) {
    auto w = Window();
    const QString a = Q(dir.WriteFile("a.m4a", "x"));
    AddThroughPanel(*w, {a});
    auto* sheet = w->outlet<QDialog>(QStringLiteral("PSWindow"));
    Until([&] { return Sheet::isAttached(sheet) && w->aacUpdateTimer != nullptr; },
          "the conversion's sheet");
    auto* cancel = w->outlet<QPushButton>(QStringLiteral("PSImageCancelButton"));
    ASSERT_TRUE(cancel->isEnabled());
    EXPECT_FALSE(cancel->isHidden());
    cancel->click();
    // The click reached the list exactly once. The button is then disabled, so the same run can't
    // be cancelled a second time while it winds down.
    EXPECT_EQ(w->audioList()->conversionCancels, 1);
    EXPECT_TRUE(Sheet::isAttached(sheet)) << "until the run ended";
    EXPECT_FALSE(cancel->isEnabled());

    const size_t alertsBefore = alerts.shown().size();
    // The test ends the run in the list's place. The user info carries the cancelled file, and
    // from it the window builds the alert's line for that file.
    NotificationCenter::defaultCenter().post(
        gui::PYQ_FinishedConvertingAACToAIFFNotification, &Table(*w),
        gui::cancelledConversionUserInfo({gui::cancelledConversion(a)}));
    EXPECT_FALSE(Sheet::isAttached(sheet));
    EXPECT_EQ(w->aacUpdateTimer, nullptr);
    // The sheet and its button are shared by later runs, so the button has to be usable again once
    // this run is over.
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_EQ(SizeOfList(w->ALgetAudioListRef()), 0u);
    Until([&] { return alerts.shown().size() == alertsBefore + 1; }, "the alert");
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("Conversion Cancelled Title"));
    EXPECT_EQ(alerts.shown().back().message, QStringLiteral("Conversion Cancelled\n\n") + a +
                                                 QStringLiteral(": Left Out Conversion Cancelled"));
}

// A conversion that starts while another progress sheet is up (a slow adding's) shows its
// own sheet once that one has gone; one that ends first leaves that sheet alone.
TEST_F(AudioEditingTest, AConversionStartedUnderAnotherSheetShowsItsOwnAfterIt) {
    auto w = Window();
    auto* sheet = w->outlet<QDialog>(QStringLiteral("PSWindow"));
    // In the first round the conversion is still running when the other sheet ends, so its own
    // sheet has to follow. In the second it is over by then, and nothing may follow.
    for (const bool endsFirst : {false, true}) {
        // Both uses share the same panel, so being attached does not tell whose sheet is up. The
        // running timer does, which is why the later wait asks for both.
        ASSERT_TRUE(Sheet::begin(sheet, w->window(), {}));
        NotificationCenter::defaultCenter().post(gui::PYQ_ConvertingAACToAIFFNotification,
                                                 &Table(*w));
        // The timer belongs to the conversion's own sheet and must not start while that sheet is
        // still waiting its turn.
        EXPECT_EQ(w->aacUpdateTimer, nullptr) << endsFirst;
        if (endsFirst) {
            NotificationCenter::defaultCenter().post(
                gui::PYQ_FinishedConvertingAACToAIFFNotification, &Table(*w));
            EXPECT_TRUE(Sheet::isAttached(sheet)) << "the other sheet stays";
            // The pending wait is dropped with the finish. If it were left in place, the end of
            // the other sheet could bring up a conversion sheet that nothing would close.
            EXPECT_EQ(w->aacSheetWait, nullptr);
        }
        Sheet::end(sheet, 1);
        if (endsFirst)
            continue;
        Until([&] { return Sheet::isAttached(sheet) && w->aacUpdateTimer != nullptr; },
              "the conversion's sheet");
        EXPECT_EQ(w->outlet<QLabel>(QStringLiteral("PSTitleField"))->text(),
                  QStringLiteral("Converting AAC Files"));
        NotificationCenter::defaultCenter().post(gui::PYQ_FinishedConvertingAACToAIFFNotification,
                                                 &Table(*w));
        EXPECT_FALSE(Sheet::isAttached(sheet));
    }
}

TEST_F(AudioEditingTest, TracksOnACdBecomeCopyJobsStartedOnceAndStayPendingUntilCopied) {
    const fs::path cd = dir.Path() / "cdrom";
    const QString disk = Tone(dir.Path() / "disk.wav", 1.0);
    QStringList cdTracks;
    for (const char* name : {"01 One.wav", "02 Two.wav", "03 Three.wav"})
        cdTracks << Tone(cd / name, 0.3);
    FakeCD(cd);
    // One GiB free is ample for three short tracks, so space plays no part in this test.
    TempVolume(uint64_t{1} << 30);
    auto w = Window();
    // The switch is set before the adding, which then turns the files on the CD into copy jobs.
    CopyToDisk(*w, true);
    EXPECT_TRUE(w->audioList()->copyToHD);
    AddThroughPanel(*w, cdTracks + QStringList{disk});

    ReferenceAudioListModel& model = *w->audioList();
    ASSERT_EQ(model.copyJobs.size(), 3u);
    // The three jobs are gathered first and then started together, so there is one start and not
    // one for each track.
    EXPECT_EQ(model.copyStarts, 1);
    EXPECT_EQ(model.cdRomRef, 7u);
    EXPECT_EQ(model.cddbTimerStarts, 1);
    // Only the three CD tracks count for the lookup; the fourth row, from the disk, stays out of
    // it.
    EXPECT_EQ(model.getArrayOfCDDBNodes().size(), 3u);
    FS_List* list = w->ALgetAudioListRef();
    ASSERT_EQ(SizeOfList(list), 4u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const gui::CDTrackCopyJob& job = model.copyJobs[static_cast<size_t>(i)];
        FS_Node* node = NodeAtIndex(list, static_cast<uint32_t>(i));
        EXPECT_EQ(job.value(QStringLiteral("OriginalTrackTitle")).toString(),
                  QFileInfo(cdTracks[i]).fileName());
        EXPECT_EQ(job.value(QStringLiteral("SourceTrackPath")).toString(), cdTracks[i]);
        const QString destination = job.value(QStringLiteral("DestinationTrackPath")).toString();
        EXPECT_TRUE(destination.endsWith(QStringLiteral(".aiff")));
        EXPECT_TRUE(destination.contains(QLatin1String(TempFolderMgr::kApplicationFolderName)));
        // The job knows its row by the node's address, stored as a number. The node therefore has
        // to stay alive until the copy is done, which is the reason a pending track can't be
        // removed below.
        EXPECT_EQ(job.value(QStringLiteral("TargetNodeRef")).toULongLong(),
                  reinterpret_cast<quintptr>(node));
        const AudioTrackInfo* info = gui::TrackRecord(node);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(GetPauseLength(node), 2);
        // The length stays 0 until the copy exists, while the pause of 2 is already set.
        EXPECT_EQ(info->seconds, 0u);
        EXPECT_EQ(info->bCopyPending, 1u);
        EXPECT_EQ(info->gain, 1.0F);
        EXPECT_EQ(gui::CDSourcePath(info), cdTracks[i]);
    }
    // The file from the disk got an ordinary record.
    EXPECT_EQ(gui::TrackRecord(NodeAtIndex(list, 3))->bCopyPending, 0u);

    // A pending track gives no preview and survives removal; the disk track goes.
    TableView& table = Table(*w);
    table.selectRow(0);
    w->ALtableViewSelectionDidChange({});
    w->singleAudioAction(nullptr);
    EXPECT_EQ(w->myMovieObj, nullptr);
    EXPECT_FALSE(w->qtMovie);
    EXPECT_FALSE(w->outlet<QPushButton>(QStringLiteral("removeAudioTrackButton"))->isEnabled());
    // Passing true adds each row to the selection, so all four are selected together. The removal
    // then has to pick out the one row that is not pending, leaving 4 - 1 = 3.
    for (int row = 0; row < 4; ++row)
        table.selectRow(row, true);
    w->ALremoveAudioTrack(nullptr);
    EXPECT_EQ(SizeOfList(list), 3u);
    EXPECT_EQ(model.getArrayOfCDDBNodes().size(), 3u);
}

TEST_F(AudioEditingTest, JobsGatheredBeforeTheTemporarySpaceRanOutAreStillStarted) {
    const fs::path cd = dir.Path() / "cdrom";
    const QString small = Tone(cd / "01 Small.wav", 0.1);
    const QString big = Tone(cd / "02 Big.wav", 3.0);
    FakeCD(cd);
    // Room for the small track (plus the manager's spare), not for the big one.
    TempVolume(static_cast<uint64_t>(QFileInfo(small).size()) + 600 * 1024);
    auto w = Window();
    CopyToDisk(*w, true);
    testsupport::NotificationRecorder recorder({gui::PYQ_NoFreeSpaceNotification});
    AddThroughPanel(*w, {small, big});
    // The shortage is reported once, for the big file. That file leaves neither a job nor a row
    // behind, while the small track gathered before it keeps both and its copy is still started.
    EXPECT_EQ(recorder.count(gui::PYQ_NoFreeSpaceNotification), 1);
    EXPECT_EQ(w->audioList()->copyStarts, 1);
    ASSERT_EQ(w->audioList()->copyJobs.size(), 1u);
    EXPECT_EQ(w->audioList()->copyJobs[0].value(QStringLiteral("SourceTrackPath")).toString(),
              small);
    EXPECT_EQ(SizeOfList(w->ALgetAudioListRef()), 1u);
}

TEST_F(AudioEditingTest, JobsGatheredBeforeTheTrackLimitAreStillStarted) {
    const fs::path cd = dir.Path() / "cdrom";
    QStringList cdTracks;
    for (const char* name : {"01 One.wav", "02 Two.wav", "03 Three.wav"})
        cdTracks << Tone(cd / name, 0.1);
    FakeCD(cd);
    TempVolume(uint64_t{1} << 30);
    auto w = Window();
    // With 97 rows in the list only two of the three CD tracks fit, and the third meets the limit.
    // Rows appended directly make no copy jobs, so the count of 2 below comes from the panel's
    // files alone.
    for (int i = 0; i < 97; ++i)
        w->audioList()->appendTrack(cdTracks[0], QStringLiteral("t%1").arg(i));
    CopyToDisk(*w, true);
    AddThroughPanel(*w, cdTracks);
    EXPECT_EQ(SizeOfList(w->ALgetAudioListRef()), 99u);
    EXPECT_EQ(w->audioList()->copyStarts, 1);
    EXPECT_EQ(w->audioList()->copyJobs.size(), 2u);
    Until([&] { return !alerts.shown().empty(); }, "the alert");
    EXPECT_EQ(AlertTitles(), QStringList{QStringLiteral("Too Many Tracks Title")});
}

TEST_F(AudioEditingTest, RemovingPostsTheLayoutChangeAlsoForTheOnlyTrack) {
    auto w = Window();
    const QString tone = Tone(dir.Path() / "t.wav", 2.0);
    w->audioList()->appendTrack(tone, QStringLiteral("t"));
    // The total is brought up to date first, so the 0 after the removal is a real change.
    w->ALupdateAudioTrackInfo({});
    EXPECT_EQ(w->totalTimeInSeconds, 4u);  // two seconds and the pause of 2
    testsupport::NotificationRecorder recorder({gui::PYQ_LayoutChangedNotification});
    Table(*w).selectRow(0);
    w->ALremoveAudioTrack(nullptr);
    EXPECT_EQ(SizeOfList(w->ALgetAudioListRef()), 0u);
    EXPECT_EQ(recorder.count(gui::PYQ_LayoutChangedNotification), 1);
    EXPECT_EQ(w->totalTimeInSeconds, 0u);
    EXPECT_EQ(Text(*w, "numAudioTracksField"), QStringLiteral("0"));
    EXPECT_EQ(Text(*w, "totalTimeField"), QStringLiteral("0:00"));
    // Nothing selected: nothing removed, nothing posted.
    w->ALremoveAudioTrack(nullptr);
    EXPECT_EQ(recorder.count(gui::PYQ_LayoutChangedNotification), 1);
}

// Each window shows one total over data and audio, in its own unit, and the audio time by itself.
// The sums are set by hand, so no files are needed.
TEST_F(AudioEditingTest, TotalsOfTheDataAndAudioWindowsCountTheDataTrackToo) {
    struct Case {
        std::unique_ptr<ReferenceWinCtlr> (*make)();
        const char* total;
    };
    // The figures fit sectors of 2048 bytes at 75 a second. 1536000 bytes are 750 sectors or 10
    // seconds, and with 60 seconds of audio that is 1:10. The other way, 60 seconds are 4500
    // sectors or 9216000 bytes, and with the data 10752000 bytes, which divided by 1048576 gives
    // 10.3 MB.
    const Case cases[] = {
        {[]() -> std::unique_ptr<ReferenceWinCtlr> {
             return std::make_unique<ReferenceCDExtraWinCtlr>();
         },
         "Total: 1:10"},
        {[]() -> std::unique_ptr<ReferenceWinCtlr> {
             return std::make_unique<ReferenceMixedModeWinCtlr>();
         },
         "Total: 10.3 MB"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ReferenceWinCtlr> w = c.make();
        w->showWindow();
        w->totalSize = 1536000;
        w->totalTimeInSeconds = 60;
        w->ALrefreshAudio();
        EXPECT_EQ(Text(*w, "totalSizeTextField"), QString::fromLatin1(c.total));
        EXPECT_EQ(Text(*w, "totalTimeField"), QStringLiteral("1:00"));
    }
}

TEST_F(AudioEditingTest, ThePlayButtonAndTheSliderDriveThePreviewOfTheSelectedTrack) {
    auto w = Window();
    const QString one = Tone(dir.Path() / "one.wav", 3.0);
    const QString two = Tone(dir.Path() / "two.wav", 3.0);
    w->audioList()->appendTrack(one, QStringLiteral("one"));
    w->audioList()->appendTrack(two, QStringLiteral("two"));
    auto* play = w->outlet<QPushButton>(QStringLiteral("previewPlayButton"));
    auto* slider = w->outlet<QSlider>(QStringLiteral("previewPositionSlider"));
    EXPECT_FALSE(play->isEnabled());

    TableView& table = Table(*w);
    // Row 1 is chosen and not row 0, so a preview that just took the first track would show up in
    // the file check.
    table.selectRow(1);
    w->ALtableViewSelectionDidChange({});
    ASSERT_NE(w->myMovieObj, nullptr);
    EXPECT_EQ(w->myMovieObj->file(), QFileInfo(two).absoluteFilePath());
    EXPECT_FALSE(play->isEnabled());  // loaded, not shown yet
    // Selecting a row only loads its file. This action shows the preview, and with it come the
    // enabled controls and the timer that keeps the slider up to date.
    w->singleAudioAction(nullptr);
    EXPECT_TRUE(w->qtMovie);
    EXPECT_TRUE(play->isEnabled());
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_NE(w->movieIdleTimer, nullptr);

    play->click();
    // Playback starts asynchronously and needs a media backend. Waiting for an error as well keeps
    // a machine without one from running into the timeout, and the rest of the test is then
    // skipped.
    Until([&] { return w->myMovieObj->isPlaying() || !w->myMovieObj->error().isEmpty(); },
          "the preview plays");
    if (!w->myMovieObj->error().isEmpty())
        GTEST_SKIP() << "no media backend: " << w->myMovieObj->error().toStdString();
    // Slider values are milliseconds. The track lasts 3 seconds, so a maximum above 2000 shows
    // that the duration has arrived.
    Until([&] { return slider->maximum() > 2000; }, "the slider learns the duration");
    EXPECT_EQ(play->text(), QStringLiteral("Pause Preview"));
    play->click();
    EXPECT_FALSE(w->myMovieObj->isPlaying());
    EXPECT_EQ(play->text(), QStringLiteral("Play Preview"));
    // Setting the value from code is no drag by the user, so the seek action is called by hand.
    // The check allows 200 ms to either side, as a seek need not land on the exact position.
    slider->setValue(1500);
    w->ALpreviewSeek(slider);
    Until([&] { return std::abs(w->myMovieObj->position() - 1500) < 200; }, "the preview moves");

    // Two rows end the preview.
    table.selectRow(0, true);
    w->ALtableViewSelectionDidChange({});
    EXPECT_EQ(w->myMovieObj, nullptr);
    EXPECT_FALSE(play->isEnabled());
    EXPECT_EQ(w->movieIdleTimer, nullptr);
}

TEST_F(AudioEditingTest, TheBalancingAndCopySwitchesAreStored) {
    auto w = Window();
    auto* balance = w->outlet<QCheckBox>(QStringLiteral("Audio_Option_VolumeBalanceSwitch"));
    // click goes through the button's own connection to its action, so this also covers the
    // wiring, which CopyToDisk bypasses.
    balance->click();
    EXPECT_TRUE(w->volumeBalance);
    EXPECT_TRUE(UserDefaults::standard().boolForKey(gui::PYQVolumeBalanceKey));
    balance->click();
    EXPECT_FALSE(UserDefaults::standard().boolForKey(gui::PYQVolumeBalanceKey));
    CopyToDisk(*w, true);
    EXPECT_TRUE(UserDefaults::standard().boolForKey(gui::PYQAudioSwapToHDKey));
    CopyToDisk(*w, false);
    EXPECT_FALSE(w->swapAudioToHD);
}

TEST_F(AudioEditingTest, DontShowAgainTurnsTheM4pAlertOffForGood) {
    auto w = Window();
    // The alert depends on this key being true, so it is set here whatever an earlier test left
    // behind.
    UserDefaults::standard().setBoolForKey(true, gui::PYQM4PTracksKey);
    // The answers are used in order: OK for the first alert and "Don't Show Again" for the second.
    platform::kit::AlertResponder answers(
        {platform::kit::kAlertFirstButtonReturn, platform::kit::kAlertSecondButtonReturn});
    const void* table = &Table(*w);
    const auto tracksAdded = [table] {
        NotificationCenter::defaultCenter().post(gui::PYQ_M4PTracksAddedNotification, table);
    };
    tracksAdded();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return answers.shown().size() == 1; }));
    tracksAdded();
    // The second answer's handler comes through the loop.
    ASSERT_TRUE(testsupport::pumpUntil(
        [] { return !UserDefaults::standard().boolForKey(gui::PYQM4PTracksKey); }));
    tracksAdded();
    testsupport::pumpUntil([] { return false; }, 50);  // time for a wrong third alert to show
    // OK kept it; "Don't Show Again" stored NO; the third time shows nothing.
    ASSERT_EQ(answers.shown().size(), 2u);
    EXPECT_EQ(answers.shown()[0].title, QStringLiteral("M4P No Longer Supported"));
    EXPECT_EQ(answers.shown()[0].buttons,
              (QStringList{QStringLiteral("OK"), QStringLiteral("Don't Show Again")}));
    EXPECT_FALSE(UserDefaults::standard().boolForKey(gui::PYQM4PTracksKey));
    // The defaults are shared by the whole process, so the key is removed to give the next test
    // the default value again.
    UserDefaults::standard().removeObjectForKey(gui::PYQM4PTracksKey);
}

// ---- CDDB ----

class AudioCddbTest : public AudioEditingTest {
  protected:
    // `server` is a member, so it is already constructed when this body runs and its port is
    // known. The defaults are written before the controller is made, so the controller can't come
    // up with any other server.
    AudioCddbTest() {
        UserDefaults::standard().setObjectForKey(QStringLiteral("127.0.0.1"),
                                                 gui::PYQCDDBServerKey);
        UserDefaults::standard().setIntegerForKey(server.port(), gui::PYQCDDBPortKey);
        gui::cddbCtlr = std::make_unique<gui::FreeDBWindowController>();
    }
    // The order matters. The controller goes first, so it starts nothing new, and then the workers
    // are waited for. The fake server is a member and lives until this body is over, so a worker
    // still talking to it doesn't lose it halfway.
    ~AudioCddbTest() override {
        gui::cddbCtlr.reset();
        EXPECT_TRUE(testsupport::pumpUntil([] { return platform::kit::liveWorkers() == 0; }));
        UserDefaults::standard().removeObjectForKey(gui::PYQCDDBServerKey);
        UserDefaults::standard().removeObjectForKey(gui::PYQCDDBPortKey);
    }
    static testsupport::CddbReply Lines(QList<QByteArray> lines) {
        testsupport::CddbReply reply;
        reply.lines = std::move(lines);
        return reply;
    }
    void Lookup(gui::BaseLayoutWinCtlr& w) {
        gui::cddbCtlr->getCDDBInfoView(0, &Table(w));
        // When the workers are done their result may still be queued for the main thread, so
        // callers wait again for the sheet or alert they expect.
        Until([&] { return platform::kit::liveWorkers() == 0; }, "the lookup ends");
    }
    // Two matches are listed: choice 0 is rock with A1 / T1, choice 1 is jazz with A2 / T2. Only
    // the jazz entry has a reply for the read that follows, so tests have to pick choice 1. A line
    // with a single dot ends each multi-line reply.
    void Inexact() {
        server.Reply("cddb query",
                     Lines({"211 Found inexact matches, list follows", "rock 11111111 A1 / T1",
                            "jazz 22222222 A2 / T2", "."}));
        server.Reply("cddb read", Lines({"210 jazz 22222222", "DTITLE=A2 / T2", "TTITLE0=Tune",
                                         "."}));
    }

    testsupport::FakeCddbServer server;
};

TEST_F(AudioCddbTest, SeveralMatchesOfferTheChoicesWithTheFirstSelected) {
    auto w = Window();
    Inexact();
    Lookup(*w);
    auto* panel = w->outlet<QDialog>(QStringLiteral("CDDBMultipleMatchPanel"));
    auto* table = w->outlet<TableView>(QStringLiteral("CDDBMultipleMatchTableView"));
    Until([&] { return Sheet::isAttached(panel); }, "the choices sheet");
    ASSERT_EQ(table->numberOfRows(), 2);
    EXPECT_EQ(table->selectedRow(), 0);
    // Rows count from 0, and the text "A2 / T2" is split at the slash into artist and album.
    EXPECT_EQ(w->CDDBMatchValue(QStringLiteral("Artist"), 1).toString(), QStringLiteral("A2"));
    EXPECT_EQ(w->CDDBMatchValue(QStringLiteral("Album"), 1).toString(), QStringLiteral("T2"));
    // With two matches, index 2 is one past the end and gives an invalid value instead of reading
    // beyond the list.
    EXPECT_FALSE(w->CDDBMatchValue(QStringLiteral("Album"), 2).isValid());
    EXPECT_TRUE(w->outlet<QPushButton>(QStringLiteral("CDDBOKButton"))->isEnabled());

    testsupport::NotificationRecorder recorder({gui::PYQ_CDDBInfoRetrievedNotification});
    // The first row is selected by default, so moving to row 1 shows that OK reads the selected
    // choice and not simply the first.
    table->selectRow(1);
    w->outlet<QPushButton>(QStringLiteral("CDDBOKButton"))->click();
    EXPECT_FALSE(Sheet::isAttached(panel));
    Until([&] { return recorder.count(gui::PYQ_CDDBInfoRetrievedNotification) == 1; },
          "choice 1 is read");
    // Only the end is compared, since the commands of the lookup itself come before it. The
    // category and the disc id both have to be those of choice 1.
    EXPECT_TRUE(server.RawCommands().endsWith("cddb read jazz 22222222\n\r"));
}

TEST_F(AudioCddbTest, CancelEndsTheLookupAndOkWithoutARowDoesNothing) {
    auto w = Window();
    Inexact();
    Lookup(*w);
    auto* panel = w->outlet<QDialog>(QStringLiteral("CDDBMultipleMatchPanel"));
    Until([&] { return Sheet::isAttached(panel); }, "the choices sheet");
    testsupport::NotificationRecorder recorder({gui::PYQ_CDDBQueryFinishedNotification});
    w->outlet<QPushButton>(QStringLiteral("CDDBCancelButton"))->click();
    EXPECT_FALSE(Sheet::isAttached(panel));
    ASSERT_EQ(recorder.count(gui::PYQ_CDDBQueryFinishedNotification), 1);
    // The notification names the table that asked, so only that window takes the lookup as over.
    EXPECT_EQ(recorder.received()[0].object, &Table(*w));

    const QString before = QString::fromLatin1(server.RawCommands());
    // The choices are announced again after the cancel, and since that selects the first row, the
    // selection has to be cleared before OK is tried.
    NotificationCenter::defaultCenter().post(gui::PYQ_MultipleCDDBMatchesNotification, &Table(*w));
    w->outlet<TableView>(QStringLiteral("CDDBMultipleMatchTableView"))->clearSelection();
    w->ALMultipleMatchesOK(nullptr);
    // The predicate is never true, so the loop runs its full 100 ms, time enough for a wrong read
    // command to go out and be noticed below.
    testsupport::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(QString::fromLatin1(server.RawCommands()), before);
    EXPECT_EQ(platform::kit::liveWorkers(), 0);
}

TEST_F(AudioCddbTest, NoMatchShowsItsAlert) {
    auto w = Window();
    server.Reply("cddb query", Lines({"202 No match found"}));
    Lookup(*w);
    Until([&] { return !alerts.shown().empty(); }, "the alert");
    EXPECT_EQ(AlertTitles(), QStringList{QStringLiteral("No CDDB Matches")});
    EXPECT_EQ(alerts.shown()[0].message, QStringLiteral("No CDDB Matches Found"));
}

TEST_F(AudioCddbTest, TheTitleFieldTakesTheDiscTitleUnlessItReadsMyAudioCD) {
    auto w = Window();
    auto* title = w->outlet<platform::kit::TextField>(QStringLiteral("audioTitleField"));
    w->audioList()->discTitle = QStringLiteral("The Artist - The Album");
    // The three cases are an empty field, an earlier title and the one text that is kept. The
    // first two are overwritten with the list's disc title.
    for (const char* shown : {"", "Earlier - Title", "My Audio CD"}) {
        title->setStringValue(QString::fromLatin1(shown));
        NotificationCenter::defaultCenter().post(gui::PYQ_AudioDiscTitleChangedNotification,
                                                 &Table(*w));
        // The string_view makes this a comparison of characters; == on two char pointers would
        // compare addresses.
        EXPECT_EQ(title->stringValue(), std::string_view(shown) == "My Audio CD"
                                            ? QStringLiteral("My Audio CD")
                                            : QStringLiteral("The Artist - The Album"));
    }
}

}  // namespace audioeditingtest
}  // namespace projectwindowtest
