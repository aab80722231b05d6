// The video table of the two windows: the MPEG version each kind takes, the track limit,
// the time text, which drags it takes, the order of what they bring, the moves of its rows
// and the red title of a movie with a faulty pack.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Engine/MPEG/VideoTrackInfo.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/VideoLayout/VideoTrackRecords.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "tests/GUI/VideoWindow/VideoWindowFixture.h"
#include "tests/GUI/support/ReadRecorder.h"

namespace videowindowtest {
namespace videolayouttest {

using platform::kit::kDragOperationCopy;
using platform::kit::kDragOperationMove;
using platform::kit::kDragOperationNone;

class VideoLayoutTest : public VideoWindowFixture {
  protected:
    // `count` copies of one Video CD movie in the table, titled m0, m1, ...
    void Fill(int count) {
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << CopyOf(VideoCDMovie(), QStringLiteral("m%1.mpg").arg(i).toLatin1().constData());
        AddMovies(paths);
        ClearPosted();
    }
    // The one movie `count` times.
    void FillSame(int count) {
        const QStringList paths(count, VideoCDMovie());
        AddMovies(paths);
        ClearPosted();
    }
};

TEST_F(VideoLayoutTest, EachKindTakesItsOwnMpegVersionOnly) {
    const QString mp3 = Mp3File("song.mp3");
    const QString mp3Named = CopyOf(mp3, "song.mpg");
    struct Case {
        const char* what;
        bool superVideoCD;
        QString file;
        bool accepted;
    };
    const Case cases[] = {
        {"pal-vcd on a Video CD", false, VideoCDMovie(), true},
        {"pal-svcd on a Video CD", false, SuperVideoCDMovie(), false},
        {"pal-svcd on a Super Video CD", true, SuperVideoCDMovie(), true},
        {"pal-vcd on a Super Video CD", true, VideoCDMovie(), false},
        {"an MP3 stream on a Video CD", false, mp3Named, false},
        {"an MP3 stream on a Super Video CD", true, mp3Named, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewWindow(c.superVideoCD);
        EXPECT_EQ(Table().currentLayoutType(), c.superVideoCD ? 8 : 6);
        EXPECT_EQ(Table().passesVersionTest(c.file), c.accepted);
        EXPECT_TRUE(Drop(Table(), *FilesDrag({c.file}), -1));
        EXPECT_EQ(Titles().size(), c.accepted ? 1 : 0);
        EXPECT_EQ(Posted(gui::PYQ_VCDInvalidVideoFileDroppedNotification), c.accepted ? 0 : 1);
        EXPECT_EQ(Posted(gui::PYQ_VCDMovieAddedNotification), c.accepted ? 1 : 0);
        // The alert of a refused file is the base's.
        if (!c.accepted)
            EXPECT_EQ(alerts.shown().back().title, "Invalid Video Track(s)");
        window.reset();
    }
    // An MP3 file under its own name is no video file: refused without a word.
    NewWindow();
    EXPECT_EQ(Validate(Table(), *FilesDrag({mp3}), 0), kDragOperationNone);
    EXPECT_FALSE(Drop(Table(), *FilesDrag({mp3}), -1));
    EXPECT_TRUE(Titles().isEmpty());
    EXPECT_TRUE(PostedInOrder().isEmpty());
}

// Files that are not what their names say, each a .mpg: a movie's own stream inside an MP4
// or a Matroska file, where a length field reads as its start codes, a pipe, a link to a
// device, and a name with nothing behind it. Each window, by a drop and by its Add panel,
// adds none of them and names each with its reason, saying what the disc takes; a project
// naming them opens with them named.
TEST_F(VideoLayoutTest, FilesThatAreNotWhatTheySeemAreNamedAtAddAndAtOpen) {
    namespace fs = std::filesystem;
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    };
    const auto be32 = [](size_t n) {
        return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                           static_cast<char>(n >> 8), static_cast<char>(n)};
    };
    for (const bool superVideoCD : {false, true}) {
        SCOPED_TRACE(superVideoCD ? "Super Video CD" : "Video CD");
        const std::string stream = bytesOf(superVideoCD ? SuperVideoCDMovie() : VideoCDMovie());
        const std::string ftyp = be32(28) + "ftypisom" + std::string("\0\0\2\0isomiso2avc1mp41", 20);
        dir.WriteFile("odd/in-mp4.mpg", ftyp + be32(stream.size() + 8) + "mdat" + stream);
        // The first box 442 bytes long: the file begins with a pack start code.
        dir.WriteFile("odd/first-box.mpg", std::string("\0\0\1\xBA", 4) + "ftypisom" +
                                               std::string(442 - 12, '\xAA') + stream);
        dir.WriteFile("odd/in-matroska.mpg",
                      std::string("\x1A\x45\xDF\xA3\x84\x42\x86\x81\x01", 9) + stream);
        fs::remove(dir.Path() / "odd" / "pipe.mpg");
        fs::remove(dir.Path() / "odd" / "zero.mpg");
        ASSERT_EQ(::mkfifo((dir.Path() / "odd" / "pipe.mpg").c_str(), 0600), 0);
        fs::create_symlink("/dev/zero", dir.Path() / "odd" / "zero.mpg");
        const QString notKind = superVideoCD ? "Left Out Not MPEG-2" : "Left Out Not MPEG-1";
        const std::vector<std::pair<const char*, QString>> named = {
            {"in-mp4.mpg", notKind},           {"first-box.mpg", notKind},
            {"in-matroska.mpg", notKind},      {"pipe.mpg", "Not A Regular File"},
            {"zero.mpg", "Not A Regular File"}, {"gone.mpg", "Left Out Missing"}};
        QStringList paths;
        for (const auto& [name, reason] : named)
            paths << QString::fromStdString((dir.Path() / "odd" / name).string());
        for (const bool panel : {false, true}) {
            SCOPED_TRACE(panel ? "Add panel" : "drop");
            NewWindow(superVideoCD);
            const size_t before = alerts.shown().size();
            if (panel)
                AddThroughPanel(paths);
            else
                Drop(Table(), *FilesDrag(paths), -1);
            EXPECT_TRUE(Titles().isEmpty()) << Titles().join(u',').toStdString();
            ASSERT_EQ(alerts.shown().size(), before + 1);
            const QString message = alerts.shown().back().message;
            for (int i = 0; i < paths.size(); ++i)
                EXPECT_EQ(message.count(paths[i] + ": " + named[static_cast<size_t>(i)].second), 1)
                    << message.toStdString();
            window.reset();
        }
        // Saved by an older program that took them, the project opens with each named.
        NewWindow(superVideoCD);
        for (const QString& path : paths) {
            FS_Node* node = initNode(path.toUtf8().constData(), "movie", nullptr, false);
            AppendItem(Table().listData(), node);
            Table().setupNodeInfo(node);
        }
        LayoutFileIO file;
        window->saveLayout(file);
        window.reset();
        const size_t before = alerts.shown().size();
        NewWindow(superVideoCD);
        window->loadLayout(file);
        EXPECT_EQ(Titles().size(), paths.size());
        ASSERT_EQ(alerts.shown().size(), before + 1);
        EXPECT_EQ(alerts.shown().back().title, "Project Items Unusable Title");
        const QString message = alerts.shown().back().message;
        for (int i = 0; i < paths.size(); ++i)
            EXPECT_EQ(message.count(paths[i] + ": " + named[static_cast<size_t>(i)].second), 1)
                << message.toStdString();
        window.reset();
    }
}

TEST_F(VideoLayoutTest, BeforeTheWindowSetsTheKindEveryFileIsRefused) {
    gui::VCDLayoutCtlr table;
    table.setNewFilter(QStringLiteral("All"));
    EXPECT_EQ(table.currentLayoutType(), gui::kNoVideoLayoutType);
    EXPECT_FALSE(table.passesVersionTest(VideoCDMovie()));
    EXPECT_FALSE(table.passesVersionTest(SuperVideoCDMovie()));
    table.setCurrentLayoutType(6);
    EXPECT_TRUE(table.passesVersionTest(VideoCDMovie()));
}

TEST_F(VideoLayoutTest, TheTrackLimitStopsADropAtNinetyEight) {
    NewWindow();
    FillSame(96);
    const QString movie = VideoCDMovie();
    // Taken: the limit is met as the movies go in, once they were scanned.
    EXPECT_TRUE(Drop(Table(), *FilesDrag({movie, movie, movie}), -1));
    EXPECT_EQ(Titles().size(), 98);
    EXPECT_EQ(PostedInOrder(),
              (QStringList{gui::PYQ_VCDMovieAddedNotification, gui::PYQ_LayoutChangedNotification,
                           gui::PYQ_VCDMovieAddedNotification, gui::PYQ_LayoutChangedNotification,
                           gui::PYQ_VCDMovieAddedNotification, gui::PYQ_LayoutChangedNotification,
                           gui::PYQ_AudioTooManyTracksNotification}));
    ClearPosted();
    EXPECT_FALSE(Drop(Table(), *FilesDrag({movie}), -1));
    EXPECT_EQ(Titles().size(), 98);
    EXPECT_EQ(PostedInOrder(), QStringList{gui::PYQ_AudioTooManyTracksNotification});
    EXPECT_EQ(alerts.shown().back().title, "Too Many Tracks Title");
}

TEST_F(VideoLayoutTest, TimeTextsAreMinutesAndTwoDigitSeconds) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{9.0, "0:09"}, {60.0, "1:00"}, {3661.0, "61:01"}, {0.0, "0:00"},
                 {59.9, "0:59"}, {-5.0, "0:00"}, {std::nan(""), "0:00"}};
    gui::VCDLayoutCtlr table;
    for (const auto& c : cases)
        EXPECT_EQ(table.secondsToTimeString(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

// A folder dropped brings the movies it holds, as the Add panel takes it; one that gives none
// is named with the reason the panel gives.
TEST_F(VideoLayoutTest, ADroppedFolderBringsWhatTheAddPanelTakesFromIt) {
    CopyOf(VideoCDMovie(), "inside/clip.mpg");
    CopyOf(VideoCDMovie(), "inside/deeper/scene.mpg");
    dir.WriteFile("inside/notes.txt", "not a movie");
    dir.WriteFile("bare/notes.txt", "not a movie");
    const QString folder = QString::fromStdString((dir.Path() / "inside").string());
    const QString bare = QString::fromStdString((dir.Path() / "bare").string());
    NewWindow();
    AddThroughPanel({folder, bare});
    const QStringList added = Titles();
    const QString addedAlert = alerts.shown().back().message;
    EXPECT_EQ(added, (QStringList{"clip", "scene"}));
    EXPECT_TRUE(addedAlert.contains(bare + ": ")) << addedAlert.toStdString();

    NewWindow();
    EXPECT_EQ(Validate(Table(), *FilesDrag({folder}), 0), kDragOperationCopy);
    EXPECT_EQ(Validate(Table(), *FilesDrag({bare}), 0), kDragOperationCopy);
    const auto both = FilesDrag({folder, bare});
    EXPECT_TRUE(Drop(Table(), *both, 0));
    EXPECT_EQ(Titles(), added);
    EXPECT_EQ(Posted(gui::PYQ_VCDInvalidVideoFileDroppedNotification), 1);
    EXPECT_EQ(alerts.shown().back().title, "Invalid Video Track(s)");
    EXPECT_EQ(alerts.shown().back().message, addedAlert);
    // A busy table takes nothing.
    Table().setLayoutIsBusy(true);
    EXPECT_EQ(Validate(Table(), *both, 0), kDragOperationNone);
    Table().setLayoutIsBusy(false);
}

TEST_F(VideoLayoutTest, RowsOfAnotherVideoWindowAreRefused) {
    NewWindow();
    Fill(2);
    auto other = OpenWindow<gui::VCDWinCtlr>();
    const auto drag = RowsDrag(Table(), {0});
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(Validate(*other->videoTable(), *drag, 0), kDragOperationNone);
    EXPECT_FALSE(Drop(*other->videoTable(), *drag, 0));
    EXPECT_EQ(SizeOfList(other->videoTable()->listData()), 0u);
    EXPECT_EQ(Validate(Table(), *drag, 0), kDragOperationMove);
}

TEST_F(VideoLayoutTest, MovesFollowTheAudioListsMoveTable) {
    NewWindow();
    Fill(5);
    const struct {
        QList<int> rows;
        int to;
        QStringList order;
    } cases[] = {
        {{0, 3}, 2, {"m1", "m0", "m3", "m2", "m4"}},
        {{0, 1}, 5, {"m2", "m3", "m4", "m0", "m1"}},
        {{2, 4}, 0, {"m2", "m4", "m0", "m1", "m3"}},
        {{1, 2}, 2, {"m0", "m1", "m2", "m3", "m4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order.join(' ').toStdString());
        // Back to m0 .. m4.
        Table().setListData(initList());
        Fill(5);
        const auto drag = RowsDrag(Table(), c.rows);
        ASSERT_NE(drag, nullptr);
        EXPECT_EQ(Validate(Table(), *drag, c.to), kDragOperationMove);
        EXPECT_TRUE(Drop(Table(), *drag, c.to));
        EXPECT_EQ(Titles(), c.order);
        EXPECT_EQ(View().numberOfSelectedRows(), c.rows.size());
        EXPECT_EQ(PostedInOrder(), (QStringList{gui::PYQ_VCDMovieAddedNotification,
                                                gui::PYQ_LayoutChangedNotification}));
    }
}

// Movies and folders given in one drop, or one Add, stand in the order given (a folder's
// movies in its name order) wherever they go in, on both kinds of disc.
TEST_F(VideoLayoutTest, SeveralItemsStandInTheOrderGivenOnEveryRoute) {
    for (const bool superVideoCD : {false, true}) {
        SCOPED_TRACE(superVideoCD ? "Super Video CD" : "Video CD");
        const QString movie = superVideoCD ? SuperVideoCDMovie() : VideoCDMovie();
        const QStringList given = {CopyOf(movie, "d.mpg"), CopyOf(movie, "a.mpg"),
                                   QString::fromStdString((dir.Path() / "f").string()),
                                   CopyOf(movie, "e.mpg")};
        CopyOf(movie, "f/c.mpg");
        CopyOf(movie, "f/b.mpg");
        const QStringList inOrder = {"d", "a", "b", "c", "e"};
        const QStringList kept = {CopyOf(movie, "k0.mpg"), CopyOf(movie, "k1.mpg")};
        const struct {
            const char* route;
            int row;  // -2: the Add panel
            QStringList order;
        } cases[] = {
            {"dropped between the rows", 1, QStringList{"k0"} + inOrder + QStringList{"k1"}},
            {"dropped above the first row", 0, inOrder + QStringList{"k0", "k1"}},
            {"dropped under the last row", 2, QStringList{"k0", "k1"} + inOrder},
            {"dropped on the table", -1, QStringList{"k0", "k1"} + inOrder},
            {"added through the panel", -2, QStringList{"k0", "k1"} + inOrder},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.route);
            NewWindow(superVideoCD);
            AddMovies(kept);
            if (c.row == -2) {
                AddThroughPanel(given);
            } else {
                EXPECT_EQ(Validate(Table(), *FilesDrag(given), c.row), kDragOperationCopy);
                EXPECT_TRUE(Drop(Table(), *FilesDrag(given), c.row));
            }
            QStringList shown;
            for (int row = 0; row < View().numberOfRows(); ++row)
                shown << Table()
                             .tableViewObjectValueForTableColumnRow(View(), QStringLiteral("Title"),
                                                                    row)
                             .toString();
            EXPECT_EQ(shown, c.order);
        }
    }
}

TEST_F(VideoLayoutTest, AMovieWithAFaultyPackShowsItsTitleInRed) {
    NewWindow();
    AddMovies({VideoCDMovie(), CopyOf(VideoCDMovie(), "two.part.mpg")});
    platform::kit::Cell good;
    Table().tableViewWillDisplayCellForTableColumnRow(View(), good, QStringLiteral("Title"), 0);
    EXPECT_EQ(good.textColor, QColor(Qt::black));
    gui::videoTrackRecord(NodeAtIndex(Table().listData(), 1))->mpegInfo.badPacks = 1;
    platform::kit::Cell bad;
    Table().tableViewWillDisplayCellForTableColumnRow(View(), bad, QStringLiteral("Title"), 1);
    EXPECT_EQ(bad.textColor, QColor(Qt::red));
    // The Title column drops one more extension than the node's title.
    EXPECT_EQ(Titles().back(), "two.part");
    EXPECT_EQ(Table().tableViewObjectValueForTableColumnRow(View(), QStringLiteral("Title"), 1),
              "two");
    EXPECT_EQ(Table().tableViewObjectValueForTableColumnRow(View(), QStringLiteral("Track"), 1),
              "2");
    EXPECT_EQ(Table().tableViewObjectValueForTableColumnRow(View(), QStringLiteral("Length"), 0),
              "0:05");
}

TEST_F(VideoLayoutTest, TheFolderWalkAppendsAcceptedFilesAndReportsTheOthers) {
    NewWindow();
    Fill(1);
    CopyOf(VideoCDMovie(), "walk/one.mpg");
    CopyOf(SuperVideoCDMovie(), "walk/deeper/two.mpg");
    CopyOf(VideoCDMovie(), "walk/deeper/three.mpeg");
    dir.WriteFile("walk/notes.txt", "not a movie");
    // A folder that holds a link to itself is walked once.
    QFile::link(QString::fromStdString((dir.Path() / "walk").string()),
                QString::fromStdString((dir.Path() / "walk/deeper/loop").string()));
    Table().recursiveAddNodeChildrenRow(QString::fromStdString((dir.Path() / "walk").string()), 0);
    QStringList titles = Titles();
    EXPECT_EQ(titles.takeFirst(), "m0");
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"one", "three"}));
    // What the walk left out is told once, when the adding ends.
    EXPECT_EQ(Posted(gui::PYQ_VCDInvalidVideoFileDroppedNotification), 0);
    Table().reportLeftOut();
    EXPECT_EQ(Posted(gui::PYQ_VCDInvalidVideoFileDroppedNotification), 1);
    EXPECT_TRUE(alerts.shown().back().message.contains(
        QString::fromStdString((dir.Path() / "walk/deeper/two.mpg").string()) +
        ": Left Out Not MPEG"));
}

TEST_F(VideoLayoutTest, TheBurnButtonAndClosingShutThePreview) {
    NewWindow();
    AddMovies({VideoCDMovie(), VideoCDMovie()});
    auto* drawer = window->outlet<platform::kit::Drawer>(QStringLiteral("videoPreviewDrawer"));
    const auto preview = [&] {
        View().selectRow(0);
        window->doubleVideoAction(&View());
        return drawer->state() == platform::kit::Drawer::State::Open;
    };
    ASSERT_TRUE(preview());
    EXPECT_FALSE(window->theFilePath.isEmpty());
    // Without a drive list the Burn button stops at once, after it shut the preview.
    EXPECT_FALSE(window->BSburnDisc(nullptr));
    EXPECT_EQ(drawer->state(), platform::kit::Drawer::State::Closed);
    EXPECT_EQ(View().numberOfSelectedRows(), 0);
    ASSERT_TRUE(preview());
    window->windowWillClose(*window->window());
    EXPECT_EQ(drawer->state(), platform::kit::Drawer::State::Closed);
}

// The Add panel's movies are opened and scanned on the adding's worker, never on the main
// thread, and go in in the order chosen; one that does not begin as an MPEG stream is named
// with what a Video CD takes.
TEST_F(VideoLayoutTest, TheAddPanelScansTheChosenMoviesOnAWorkerAndKeepsTheirOrder) {
    const QString first = CopyOf(VideoCDMovie(), "b-first.mpg");
    dir.WriteFile("c-text.mpg", "not a movie");
    const QString text = QString::fromStdString((dir.Path() / "c-text.mpg").string());
    const QString second = CopyOf(VideoCDMovie(), "a-second.mpg");
    NewWindow();
    const size_t before = alerts.shown().size();
    const testsupport::ReadRecorder<gui::VideoScanOffer> reads;
    AddThroughPanel({first, text, second});
    EXPECT_EQ(Titles(), (QStringList{"b-first.mpg", "a-second.mpg"}));
    EXPECT_TRUE(reads.onMainThread().isEmpty()) << reads.onMainThread().join(u',').toStdString();
    EXPECT_EQ(reads.onWorkers(), (QStringList{first, text, second}));
    for (uint32_t i = 0; i < 2; ++i) {
        const VideoTrackInfo* record = gui::videoTrackRecord(NodeAtIndex(Table().listData(), i));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->mpegInfo.mpegVersion, 1);
    }
    ASSERT_EQ(alerts.shown().size(), before + 1);
    EXPECT_EQ(alerts.shown().back().message.count(text + ": Left Out Not MPEG-1"), 1)
        << alerts.shown().back().message.toStdString();
}

}  // namespace videolayouttest
}  // namespace videowindowtest
