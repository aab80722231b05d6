// The audio track list in a real audio window: its cells, the records it builds, the time
// text, and rows moved inside the table.

#include <gtest/gtest.h>

#include <QFileInfo>

#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Widgets/Tables/DropTarget.h"
#include "tests/GUI/AudioWindow/AudioWindowFixture.h"

namespace audiowindowtest {
namespace audiotracklist {

using platform::kit::TableView;

// Drives the track list of a live audio window through the calls its table makes: asking for cell
// values, dressing cells, setting a value, and dragging and dropping rows. FiveTracks or
// FillTracks puts tracks into the list once NewWindow has made it, and Cell, Dressed and Letters
// read back what the table would show. Posted empties the recorded notifications, so a test calls
// it once to discard those of its setup and again to see those of the step it checks.
class AudioTrackListTest : public AudioWindowFixture {
  protected:
    QVariant Cell(const char* column, int row) {
        return List().tableViewObjectValueForTableColumnRow(*List().tableView(),
                                                            QString::fromLatin1(column), row);
    }
    // The list changes the cell it is handed, so a fresh one goes in and comes back with the
    // enabled state and icon for that row.
    platform::kit::Cell Dressed(const char* column, int row) {
        platform::kit::Cell cell;
        List().tableViewWillDisplayCellForTableColumnRow(*List().tableView(), cell,
                                                         QString::fromLatin1(column), row);
        return cell;
    }
    // A B C D E, each a copy of one short tone.
    void FiveTracks() {
        // One sox run serves all five files. QFile::copy does not overwrite, so the five names
        // must be new to the test's folder.
        const QString tone = Tone("tone.wav", 0.2);
        for (const char* name : {"A.wav", "B.wav", "C.wav", "D.wav", "E.wav"})
            QFile::copy(tone, PathOf(name));
        FillTracks({"A.wav", "B.wav", "C.wav", "D.wav", "E.wav"});
    }
    QStringList Letters() {
        QStringList letters;
        for (const QString& title : Titles())
            letters << title.left(1);
        return letters;
    }
    // Selects `rows`, drags them and drops them on `row` of the same table.
    bool Move(const QList<int>& rows, int row) {
        TableView& view = *List().tableView();
        // The old selection is cleared and the rows are then added one by one, since passing true
        // to selectRow extends the selection instead of replacing it.
        view.deselectAll();
        for (const int r : rows)
            view.selectRow(r, true);
        const std::unique_ptr<QMimeData> drag = RowsDrag(List(), rows);
        return Drop(List(), *drag, row);
    }
};

TEST_F(AudioTrackListTest, MovedRowsStandTogetherBeforeTheTargetRow) {
    NewWindow();
    struct Case {
        QList<int> rows;
        int target;
        const char* result;
    };
    // The target counts rows as they stood before the move: A and D taken to 2 land before C,
    // giving B A D C E, and 5 means after the last row. In the last case the block is dropped
    // inside itself, which leaves the order alone but is still accepted and announced.
    const Case cases[] = {
        {{0, 3}, 2, "BADCE"},
        {{0, 1}, 5, "CDEAB"},
        {{2, 4}, 0, "CEABD"},
        {{1, 2}, 2, "ABCDE"},
    };
    FiveTracks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // Each case starts from A B C D E again. The files made by FiveTracks are still in the
        // folder, so only the list is refilled.
        ClearList(List().listData(), true);
        FillTracks({"A.wav", "B.wav", "C.wav", "D.wav", "E.wav"});
        Posted();
        EXPECT_TRUE(Move(c.rows, c.target));
        EXPECT_EQ(Letters().join(QString()), QString::fromLatin1(c.result));
        EXPECT_EQ(Posted(), (QStringList{"TracksAdded", "LayoutChanged"}));
        // The moved tracks stay selected at their new rows.
        EXPECT_EQ(List().tableView()->numberOfSelectedRows(), c.rows.size());
    }
}

TEST_F(AudioTrackListTest, TheFirstTrackAlwaysWaitsTwoSecondsWithItsPopUpDisabled) {
    NewWindow();
    FiveTracks();
    FS_List* list = List().listData();
    // The stored 7 must not show, as the first row gives 2 whatever its node holds. D gets 0, a
    // valid pause further down, which the move to the top has to replace.
    SetPauseLength(NodeAtIndex(list, 0), 7);
    SetPauseLength(NodeAtIndex(list, 3), 0);
    EXPECT_EQ(Cell("Pause", 0).toInt(), 2);
    EXPECT_FALSE(Dressed("Pause", 0).enabled);
    EXPECT_TRUE(Dressed("Pause", 3).enabled);
    EXPECT_EQ(Cell("Pause", 3).toInt(), 0);
    // D moved to the top takes the first track's pause.
    EXPECT_TRUE(Move({3}, 0));
    EXPECT_EQ(Letters().first(), "D");
    EXPECT_EQ(Cell("Pause", 0).toInt(), 2);
    EXPECT_FALSE(Dressed("Pause", 0).enabled);
    // The move changes the node itself and not only the cell, so the 0 that D had is gone.
    EXPECT_EQ(GetPauseLength(NodeAtIndex(list, 0)), 2);
}

TEST_F(AudioTrackListTest, APauseChoiceIsStoredAndAnnouncedOnlyWhenItChanges) {
    NewWindow();
    FiveTracks();
    Posted();
    TableView& view = *List().tableView();
    // The value comes before the column and the row: this is a pause of 5 seconds for the third
    // track.
    List().tableViewSetObjectValueForTableColumnRow(view, 5, QStringLiteral("Pause"), 2);
    EXPECT_EQ(GetPauseLength(NodeAtIndex(List().listData(), 2)), 5);
    EXPECT_EQ(Posted(), (QStringList{"TracksAdded", "LayoutChanged"}));
    // Choosing the value already stored posts nothing, so picking the shown item again does not
    // count as a change to the layout.
    List().tableViewSetObjectValueForTableColumnRow(view, 5, QStringLiteral("Pause"), 2);
    EXPECT_TRUE(Posted().isEmpty());
    // A title edit is ignored.
    List().tableViewSetObjectValueForTableColumnRow(view, QStringLiteral("X"),
                                                    QStringLiteral("Title"), 2);
    EXPECT_EQ(Titles()[2], "C.wav");
}

TEST_F(AudioTrackListTest, CellsShowNumberTitleWithoutExtensionIconAndLength) {
    NewWindow();
    Tone("Morning Light.wav", 2.0);
    FillTracks({"Morning Light.wav"});
    EXPECT_EQ(Cell("Track", 0).toString(), "1");
    EXPECT_EQ(Cell("Title", 0).toString(), "Morning Light");
    EXPECT_EQ(Cell("Length", 0).toString(), "0:02");
    EXPECT_FALSE(Dressed("Title", 0).image.isNull());
    // Row 1 is one past the single track, and asking for it yields an invalid QVariant instead of
    // reading beyond the list.
    EXPECT_FALSE(Cell("Track", 1).isValid());
    EXPECT_EQ(List().numberOfRowsInTableView(*List().tableView()), 1);
}

TEST_F(AudioTrackListTest, ARecordHoldsTheDecodedLengthScaleAndDefaults) {
    NewWindow();
    const QString path = Tone("three.wav", 3.05);
    FillTracks({"three.wav"});
    const AudioTrackInfo* info = gui::TrackRecord(NodeAtIndex(List().listData(), 0));
    ASSERT_NE(info, nullptr);
    // The length is held in whole seconds, so 3.05 becomes 3, while the time scale is the file's
    // sample rate.
    EXPECT_EQ(info->seconds, 3u);
    EXPECT_EQ(info->timeScale, 44100u);
    EXPECT_EQ(GetPauseLength(NodeAtIndex(List().listData(), 0)), 2);
    EXPECT_EQ(info->gain, 1.0F);
    EXPECT_EQ(info->bCopyPending, 0u);
    EXPECT_EQ(info->cdSourcePath, nullptr);
    // Unset CD-Text fields are empty strings and not null pointers, a difference EXPECT_STREQ
    // tells apart.
    for (const char* field : {info->cdTextTitle, info->cdTextPerformer, info->cdTextSongwriter,
                              info->cdTextComposer, info->cdTextArranger})
        EXPECT_STREQ(field, "");
    EXPECT_NE(info->icon, nullptr);
}

TEST_F(AudioTrackListTest, AFileTheDecoderCannotOpenGetsLengthZero) {
    NewWindow();
    // The text begins with the letters of a RIFF header but cannot be decoded. The track still
    // gets a record, with length and scale both 0, so code that reads it needs no null check for
    // this case.
    dir.WriteFile("broken.wav", "RIFF this is no sound at all");
    FillTracks({"broken.wav"});
    const AudioTrackInfo* info = gui::TrackRecord(NodeAtIndex(List().listData(), 0));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->seconds, 0u);
    EXPECT_EQ(info->timeScale, 0u);
    EXPECT_EQ(Cell("Length", 0).toString(), "0:00");
}

TEST_F(AudioTrackListTest, RebuildingARecordKeepsTheCdSourceAndClearsTheText) {
    NewWindow();
    Tone("cd.wav");
    FillTracks({"cd.wav"});
    FS_Node* node = NodeAtIndex(List().listData(), 0);
    gui::AttachCDOriginTrackRecord(node, QStringLiteral("/media/cdrom/Track 01.wav"), QIcon());
    SetPauseLength(node, -1);
    // The rebuild measures the node's own file, cd.wav of one second, and not the path on the
    // disc. It also takes the -1 as an unset pause and makes it 2.
    List().setupNodeInfo(node);
    const AudioTrackInfo* info = gui::TrackRecord(node);
    EXPECT_EQ(gui::CDSourcePath(info), "/media/cdrom/Track 01.wav");
    EXPECT_EQ(info->bCopyPending, 0u);
    EXPECT_EQ(info->seconds, 1u);
    EXPECT_EQ(GetPauseLength(node), 2);
}

TEST_F(AudioTrackListTest, TimeTextIsMinutesAndTwoDigitSeconds) {
    NewWindow();
    // Minutes run past 59 without turning into hours, so 3600 seconds read 60:00; 185 is 3 * 60 +
    // 5 and reads 3:05.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0:00"}, {59, "0:59"}, {61, "1:01"}, {185, "3:05"}, {3600, "60:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(List().frameToTime(seconds), QString::fromLatin1(text)) << seconds;
}

TEST_F(AudioTrackListTest, SetListDataAdoptsAListAndIgnoresNone) {
    NewWindow();
    Tone("a.wav");
    FillTracks({"a.wav"});
    List().setListData(nullptr);
    EXPECT_EQ(Titles(), QStringList{"a.wav"});
    FS_List* list = initList();
    // The title differs from the file's name to show which list is in use. The node has no record
    // yet; setListData has to build it, as the last check shows.
    AppendItem(list, initNode(PathOf("a.wav").toUtf8().constData(), "again.wav", nullptr, false));
    List().setListData(list);
    // The same pointer comes back, so the list is taken over and not copied.
    EXPECT_EQ(List().listData(), list);
    EXPECT_EQ(Titles(), QStringList{"again.wav"});
    EXPECT_NE(gui::TrackRecord(NodeAtIndex(list, 0)), nullptr);
}

TEST_F(AudioTrackListTest, CurrentPathOnlyForExactlyOneSelectedRow) {
    NewWindow();
    FiveTracks();
    TableView& view = *List().tableView();
    EXPECT_TRUE(List().currentPath().isEmpty());
    view.selectRow(1);
    EXPECT_EQ(List().currentPath(), PathOf("B.wav"));
    // With a second row selected there is no single file to name, so the path is empty again, as
    // it was with no selection.
    view.selectRow(2, true);
    EXPECT_TRUE(List().currentPath().isEmpty());
}

}  // namespace audiotracklist
}  // namespace audiowindowtest

namespace audiowindowtest {
namespace audiotracklist {

TEST_F(AudioTrackListTest, ClosingTheWindowEndsTheWorkersAndTitlesIt) {
    NewWindow();
    EXPECT_EQ(window->windowTitleForDocumentDisplayName(QStringLiteral("Songs")),
              "Audio CD Title - Songs");
    EXPECT_FALSE(window->outlet<QWidget>(QStringLiteral("convertButton"))->isEnabled());
    window->window()->performClose();
    // The flag is read after the close, so the list and its workers must outlive performClose.
    EXPECT_TRUE(Workers().windowClosing);
}

TEST_F(AudioTrackListTest, TheListCopiesCDTracksAsTheWindowsSwitchSays) {
    for (const bool on : {false, true}) {
        // Set before NewWindow, because a window picks the switch up as it is made; hence a new
        // window for each value.
        platform::kit::UserDefaults::standard().setBoolForKey(on, gui::PYQAudioSwapToHDKey);
        NewWindow();
        EXPECT_EQ(window->swapAudioToHD, on);
        EXPECT_EQ(List().copyToHDOn(), on);
    }
    // The defaults are shared by the whole process, so the key is removed to keep the last value,
    // true, from reaching later tests.
    platform::kit::UserDefaults::standard().removeObjectForKey(gui::PYQAudioSwapToHDKey);
}

TEST_F(AudioTrackListTest, TheCDTextEditorWalksTheTracks) {
    NewWindow();
    FiveTracks();
    // The editor starts at the selected row, so the two steps below end on rows 1 and 2, and the
    // table's selection follows the editor.
    List().tableView()->selectRow(0);
    window->doubleAudioAction(nullptr);
    EXPECT_TRUE(Attached("CDTWindow"));
    window->CDTnextTrack(nullptr);
    EXPECT_EQ(window->lastTrack, 1);
    EXPECT_EQ(List().tableView()->selectedRow(), 1);
    window->CDTnextTrack(nullptr);
    EXPECT_EQ(window->lastTrack, 2);
}

}  // namespace audiotracklist
}  // namespace audiowindowtest
