// Drops on the audio track table: files and folders from outside, rows of another audio
// table, the track limit, refused files, the conversion and CD-copy hand-overs.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "GUI/AudioWorkers/AacConversionQueue.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/Services/VYRUtils.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/AudioWindow/AudioWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/AudioWindowTesting.h"
#include "tests/Platform/Media/AudioFixtures.h"
#include "tests/support/Kit/KitTesting.h"

namespace audiowindowtest {
namespace audiodrop {

namespace fs = std::filesystem;

class AudioDropTest : public AudioWindowFixture {
  protected:
    void SetUp() override {
        NewWindow();
        tone = Tone("tone.wav", 0.2);
    }
    // Copies of the tone under `names` (relative paths); their absolute paths.
    QStringList Copies(const QStringList& names) {
        QStringList paths;
        for (const QString& name : names) {
            const QString path = PathOf(name.toStdString());
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile::copy(tone, path);
            paths << path;
        }
        return paths;
    }
    // Copies of the tone under `names` as the tracks of `list` (another window's table).
    std::vector<FS_Node*> AppendCopies(gui::AudioLayoutCtlr& list, const QStringList& names) {
        std::vector<FS_Node*> nodes;
        for (const QString& path : Copies(names)) {
            FS_Node* node = initNode(path.toUtf8().constData(),
                                     QFileInfo(path).fileName().toUtf8().constData(), nullptr,
                                     false);
            AppendItem(list.listData(), node);
            list.setupNodeInfo(node);
            nodes.push_back(node);
        }
        return nodes;
    }
    // `count` tracks of the tone.
    void Tracks(int count) {
        Copies({"fill.wav"});
        FillTracks(std::vector<std::string>(static_cast<size_t>(count), "fill.wav"));
        Posted();
    }
    // Files of `paths` (a CD when below "cd/") as the CD query tells it, in drive 7.
    void FakeCD() {
        List().setCopyToHDOn(true);
        const std::string cd = (dir.Path() / "cd").string();
        former = gui::setCDPathQuery([cd](const char* path, deviceRef* drive) {
            const bool onCD = std::string(path).rfind(cd, 0) == 0;
            if (drive != nullptr)
                *drive = onCD ? 7 : 0;
            return onCD ? 1 : 0;
        });
    }
    void TearDown() override {
        gui::setCDPathQuery(former);
        VYRUtils::setFreeSpaceProvider({});
    }

    QString tone;
    gui::CDPathQuery former;
};

// The dropped files are measured on a worker, never on the main thread.
TEST_F(AudioDropTest, FilesDroppedInsideTheListStandInDroppedOrderAtTheRow) {
    Tracks(5);
    const QStringList dropped = Copies({"x.wav", "z.wav", "y.wav"});
    const std::unique_ptr<QMimeData> drag = FilesDrag(dropped);
    EXPECT_EQ(Validate(List(), *drag, 2), platform::kit::kDragOperationCopy);
    const projectwindowtest::MeasureRecorder measured;
    EXPECT_TRUE(Drop(List(), *drag, 2));
    EXPECT_EQ(Titles().mid(2, 3), (QStringList{"x.wav", "z.wav", "y.wav"}));
    EXPECT_EQ(Titles().size(), 8);
    EXPECT_EQ(Posted().count("TracksAdded"), 3);
    EXPECT_EQ(measured.onMainThread(), QStringList());
    EXPECT_EQ(measured.onWorkers(), dropped);
}

// Any count keeps its order, on an empty table (row 0) as at the end (-1).
TEST_F(AudioDropTest, ManyDroppedFilesKeepTheirOrder) {
    for (const int row : {0, -1}) {
        SCOPED_TRACE(row);
        ClearList(List().listData(), true);
        QStringList names;
        for (int i = 12; i > 0; --i)
            names << QStringLiteral("w%1.wav").arg(i, 3, 10, QLatin1Char('0'));
        EXPECT_TRUE(Drop(List(), *FilesDrag(Copies(names)), row));
        EXPECT_EQ(Titles(), names);
    }
}

// A drop whose first item is a folder lands where the line shows, as one of files does: the
// folder's tracks, then the files, in order, at the row aimed between; at the end for -1.
TEST_F(AudioDropTest, AFolderFirstInADropLandsAtTheRowAimedAt) {
    const QStringList inFolder = Copies({"album/01.wav", "album/02.wav", "album/.hidden.wav"});
    const QStringList files = Copies({"x.wav", "y.wav", "z.wav"});
    const QStringList dropped{".hidden.wav", "01.wav", "02.wav", "x.wav", "y.wav", "z.wav"};
    for (const int row : {1, 0, 2, -1}) {
        SCOPED_TRACE(row);
        ClearList(List().listData(), true);
        Tracks(2);
        const std::unique_ptr<QMimeData> drag = FilesDrag(QStringList{PathOf("album")} + files);
        EXPECT_EQ(Validate(List(), *drag, row), platform::kit::kDragOperationCopy);
        // The line stands where the user aims, not around the whole table.
        EXPECT_EQ(List().tableView()->dropTarget(),
                  (platform::kit::DropTarget{row, platform::kit::DropOperation::Above}));
        EXPECT_TRUE(Drop(List(), *drag, row));
        const int at = row < 0 ? 2 : row;
        EXPECT_EQ(Titles().mid(at, dropped.size()), dropped);
        EXPECT_EQ(Titles().size(), 2 + dropped.size());
    }
}

// A folder among files dropped between rows brings its tracks where it stands in the drop.
TEST_F(AudioDropTest, AFolderAmongFilesDroppedBetweenRowsKeepsItsPlace) {
    Tracks(2);
    const QStringList files = Copies({"x.wav", "album/02.wav", "album/01.wav", "y.wav"});
    const std::unique_ptr<QMimeData> drag = FilesDrag({files[0], PathOf("album"), files[3]});
    EXPECT_EQ(Validate(List(), *drag, 1), platform::kit::kDragOperationCopy);
    EXPECT_TRUE(Drop(List(), *drag, 1));
    EXPECT_EQ(Titles(),
              (QStringList{"fill.wav", "x.wav", "01.wav", "02.wav", "y.wav", "fill.wav"}));
}

// The Add panel's folder goes in at the end, its conversions too, in the folder's order: none
// is queued for the top of the list.
TEST_F(AudioDropTest, AFolderAddedThroughThePanelQueuesItsConversionsAtTheEnd) {
    Tracks(2);
    Copies({"album/01.wav", "album/03.wav"});
    dir.WriteFile("album/02.m4a", "not checked before the conversion");
    window->openAudioPanelDidEndLayout(platform::kit::kOKButton, {PathOf("album")});
    Until([&] { return !List().isAdding(); }, "the adding ended");
    EXPECT_EQ(Titles(), (QStringList{"fill.wav", "fill.wav", "01.wav", "03.wav"}));
    ASSERT_EQ(Workers().conversions.size(), 1u);
    EXPECT_EQ(Workers().conversions[0].path, PathOf("album/02.m4a"));
    EXPECT_EQ(Workers().conversions[0].position, -1);
}

TEST_F(AudioDropTest, ADropStopsAtNinetyNineTracks) {
    Tracks(97);
    const std::unique_ptr<QMimeData> drag =
        FilesDrag(Copies({"1.wav", "2.wav", "3.wav", "4.wav", "5.wav"}));
    // The files are probed on a worker, so the drop is taken before it meets the limit.
    EXPECT_TRUE(Drop(List(), *drag, -1));
    EXPECT_EQ(SizeOfList(List().listData()), 99u);
    const QStringList posted = Posted();
    EXPECT_EQ(posted.mid(posted.size() - 3),
              (QStringList{"TracksAdded", "LayoutChanged", "AudioTooManyTracks"}));
    EXPECT_EQ(posted.count("AudioTooManyTracks"), 1);
    EXPECT_EQ(LeftOut(), (gui::LeftOutFiles{{PathOf("3.wav"), gui::LeftOutReason::kTrackLimit},
                                            {PathOf("4.wav"), gui::LeftOutReason::kTrackLimit},
                                            {PathOf("5.wav"), gui::LeftOutReason::kTrackLimit}}));

    // Full: nothing more is added.
    EXPECT_FALSE(Drop(List(), *drag, -1));
    EXPECT_EQ(SizeOfList(List().listData()), 99u);
    EXPECT_EQ(Posted(), QStringList{"AudioTooManyTracks"});
    EXPECT_EQ(LeftOut().size(), 5u);
}

// Every other way in keeps the 99 tracks too: rows of another table, a play list, a loaded
// list.
TEST_F(AudioDropTest, EveryWayInStopsAtNinetyNineTracks) {
    Tracks(98);
    auto other = OpenWindow<gui::AudioWinCtlr>();
    gui::AudioLayoutCtlr& source = *other->audioList();
    AppendCopies(source, {"p.wav", "q.wav", "r.wav"});
    EXPECT_FALSE(Drop(List(), *RowsDrag(source, {0, 1, 2}), -1)) << "rows of another table";
    EXPECT_EQ(SizeOfList(List().listData()), 99u);
    EXPECT_EQ(Posted().count("AudioTooManyTracks"), 1);

    gui::PlayList playList;
    for (int i = 0; i < 3; ++i)
        playList.push_back({QStringLiteral("Song"), QString(), tone});
    DeleteItemAt(List().listData(), 0);
    List().setPlayList(playList);
    EXPECT_EQ(SizeOfList(List().listData()), 99u) << "a play list";
    EXPECT_EQ(Posted().count("AudioTooManyTracks"), 1);

    FS_List* loaded = initList();
    for (int i = 0; i < 101; ++i)
        AppendItem(loaded, initNode(tone.toUtf8().constData(), "tone.wav", nullptr, false));
    List().setListData(loaded);
    EXPECT_EQ(SizeOfList(List().listData()), 99u) << "a loaded list";
    EXPECT_EQ(Posted().count("AudioTooManyTracks"), 1);
}

TEST_F(AudioDropTest, RefusedFilesAreNamedWithTheirReasonsOnceTheDropEnds) {
    dir.WriteFile("noise.wav", "not a sound file at all");
    const QStringList good = Copies({"good.wav"});
    dir.WriteFile("Song.M4P", "protected");
    dir.WriteFile("notes.txt", "words");
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + PathOf("empty.wav").toStdString() +
                           "' trim 0 0")
                              .c_str()),
              0);
    fs::create_symlink(dir.Path() / "gone.wav", dir.Path() / "dangling.wav");
    fs::create_symlink(dir.Path() / "loop.wav", dir.Path() / "loop.wav");
    ASSERT_EQ(::mkfifo(PathOf("pipe.wav").toUtf8().constData(), 0600), 0);
    const std::unique_ptr<QMimeData> drag = FilesDrag(
        {PathOf("Song.M4P"), PathOf("notes.txt"), PathOf("noise.wav"), good.front(),
         PathOf("empty.wav"), PathOf("dangling.wav"), PathOf("loop.wav"), PathOf("pipe.wav")});
    EXPECT_TRUE(Drop(List(), *drag, -1));
    EXPECT_EQ(Titles(), QStringList{"good.wav"});
    EXPECT_EQ(Posted(), (QStringList{"M4PTracksAdded", "TracksAdded", "LayoutChanged",
                                     "InvalidAudioFileDropped"}));
    using gui::LeftOutReason;
    EXPECT_EQ(LeftOut(), (gui::LeftOutFiles{{PathOf("notes.txt"), LeftOutReason::kNotSound},
                                            {PathOf("noise.wav"), LeftOutReason::kNotSound},
                                            {PathOf("empty.wav"), LeftOutReason::kNoSamples},
                                            {PathOf("dangling.wav"), LeftOutReason::kDanglingLink},
                                            {PathOf("loop.wav"), LeftOutReason::kLinkLoop},
                                            {PathOf("pipe.wav"), LeftOutReason::kNotRegular}}));
}

TEST_F(AudioDropTest, AacFilesGoToTheConversionQueueWithTheDropRow) {
    Tracks(3);
    // Raw AAC (ADTS) as well as AAC in its MP4 container.
    const QStringList aac = Copies({"song.m4a", "raw.aac"});
    const std::unique_ptr<QMimeData> drag = FilesDrag(aac);
    EXPECT_TRUE(Drop(List(), *drag, 1));
    ASSERT_EQ(Workers().conversions.size(), 2u);
    EXPECT_EQ(Workers().conversions[0].path, aac.front());
    EXPECT_EQ(Workers().conversions[0].position, 1);
    EXPECT_TRUE(Workers().conversions[0].title.isEmpty());
    EXPECT_EQ(Workers().conversions[1].path, aac.back());
    EXPECT_EQ(Posted(), (QStringList{"ConvertingAACToAIFF", "ConvertingAACToAIFF"}));
    EXPECT_EQ(SizeOfList(List().listData()), 3u);
}

// Dropped on an empty list with the real conversion: every file stands where it was dropped,
// the converted ones too, whenever their conversion ends.
TEST_F(AudioDropTest, ConvertedFilesKeepTheDroppedOrder) {
    List().setWorkers(std::make_unique<gui::AudioTrackWorkers>(List()));
    workers = nullptr;
    struct File {
        const char* title;
        const char* kind;
    };
    const File files[] = {{"zulu", "wav"},    {"yankee", "m4a"}, {"xray", "wav"},
                          {"whiskey", "aac"}, {"victor", "m4a"}, {"uniform", "wav"},
                          {"tango", "m4a"}};
    // One file of each kind, copied under each title.
    for (const char* kind : {"m4a", "aac"}) {
        const auto made = isotest::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                            "sine=frequency=440:duration=0.3", "-c:a", "aac",
                                            PathOf(std::string("sine.") + kind).toStdString()});
        ASSERT_EQ(made.exitCode, 0) << made.errors;
    }
    QStringList dropped;
    QStringList expected;
    for (const File& file : files) {
        const QString kind = QString::fromLatin1(file.kind);
        const QString name = QStringLiteral("%1.%2").arg(file.title, kind);
        const bool wav = kind == QStringLiteral("wav");
        dropped << PathOf(name.toStdString());
        ASSERT_TRUE(QFile::copy(wav ? tone : PathOf("sine." + kind.toStdString()), dropped.back()));
        expected << (wav ? name : QStringLiteral("%1.aif").arg(file.title));
    }
    EXPECT_TRUE(Drop(List(), *FilesDrag(dropped), 0));
    Until([&] { return !List().workers().conversionQueue().isConverting() &&
                       platform::kit::liveWorkers() == 0; },
          "conversions ended");
    EXPECT_EQ(Titles(), expected);
    EXPECT_EQ(LeftOut(), gui::LeftOutFiles{});
}

TEST_F(AudioDropTest, ValidationRefusesBusyListsPromisesAndFilesTheFilterLeavesOut) {
    const std::unique_ptr<QMimeData> files = FilesDrag(Copies({"a.wav"}));
    List().setLayoutIsBusy(true);
    EXPECT_EQ(Validate(List(), *files, 0), platform::kit::kDragOperationNone);
    EXPECT_FALSE(Drop(List(), *files, 0));
    List().setLayoutIsBusy(false);
    EXPECT_EQ(Validate(List(), *files, 0), platform::kit::kDragOperationCopy);
    dir.WriteFile("notes.txt", "words");
    EXPECT_EQ(Validate(List(), *FilesDrag({PathOf("notes.txt")}), 0),
              platform::kit::kDragOperationNone);
    // A named filter takes its own type only.
    List().setNewFilter(QStringLiteral("MP3"));
    EXPECT_EQ(Validate(List(), *files, 0), platform::kit::kDragOperationNone);
    QMimeData promised;
    promised.setData(QStringLiteral("application/x-quillmar-Apple files promise pasteboard type"),
                     "x");
    EXPECT_EQ(Validate(List(), promised, 0), platform::kit::kDragOperationNone);
}

// The copies take the rows' measures: no file is opened again on the main thread.
TEST_F(AudioDropTest, RowsOfAnotherAudioTableAreCopiedInOrderWithoutTheirText) {
    Tracks(2);
    auto other = OpenWindow<gui::AudioWinCtlr>();
    gui::AudioLayoutCtlr& source = *other->audioList();
    for (FS_Node* node : AppendCopies(source, {"p.wav", "q.wav", "r.wav"})) {
        gui::StoreCDTextField(gui::TrackRecord(node)->cdTextTitle, QStringLiteral("text"));
        SetPauseLength(node, 9);
    }
    const AudioTrackInfo& original = *gui::TrackRecord(NodeAtIndex(source.listData(), 2));
    const std::unique_ptr<QMimeData> drag = RowsDrag(source, {0, 2});
    EXPECT_EQ(Validate(List(), *drag, -1), platform::kit::kDragOperationCopy);
    std::optional<projectwindowtest::MeasureRecorder> measured(std::in_place);
    EXPECT_TRUE(Drop(List(), *drag, 1));
    EXPECT_EQ(measured->onMainThread(), QStringList());
    measured.reset();
    EXPECT_EQ(Titles().mid(1, 2), (QStringList{"p.wav", "r.wav"}));
    EXPECT_EQ(List().tableView()->selectedRowIndexes(), (QList<int>{1, 2}));
    FS_Node* copied = NodeAtIndex(List().listData(), 2);
    EXPECT_STREQ(gui::TrackRecord(copied)->cdTextTitle, "");
    EXPECT_EQ(GetPauseLength(copied), 2);
    EXPECT_GT(original.timeScale, 0u);
    EXPECT_EQ(gui::TrackRecord(copied)->timeScale, original.timeScale);
    EXPECT_EQ(gui::TrackRecord(copied)->seconds, original.seconds);
    EXPECT_EQ(gui::TrackRecord(copied)->icon == nullptr, original.icon == nullptr);
    EXPECT_EQ(Posted(), (QStringList{"TracksAdded", "LayoutChanged"}));
    EXPECT_EQ(SizeOfList(source.listData()), 3u);

    // A track deleted in the other table since the drag started is not followed.
    DeleteItemAt(source.listData(), 0);
    EXPECT_TRUE(Drop(List(), *drag, -1));
    EXPECT_EQ(Titles().last(), "r.wav");
    EXPECT_EQ(Titles().size(), 5);
    other.reset();
    // Nor once the other window is gone.
    EXPECT_FALSE(Drop(List(), *drag, -1));
}

TEST_F(AudioDropTest, AFolderLinkedIntoItselfIsWalkedOnce) {
    Copies({"loop/a.wav"});
    fs::create_directory_symlink(dir.Path() / "loop", dir.Path() / "loop" / "again");
    List().recursiveAddNodeChildrenRow(PathOf("loop"), -1);
    EXPECT_EQ(Titles(), QStringList{"a.wav"});
}

// The folder walk is the program's folder reader: what no disc can hold, or what lies
// outside the folder, is never a track, and nothing of it is read.
TEST_F(AudioDropTest, AFolderWalkTakesNoPipeDeviceOrLinkOutOfTheFolder) {
    Copies({"album/01.wav", "elsewhere/02.wav"});
    const fs::path album = dir.Path() / "album";
    ASSERT_EQ(::mkfifo((album / "pipe.wav").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", album / "zero.wav");
    fs::create_directory_symlink(dir.Path() / "elsewhere", album / "outside");
    fs::create_symlink(album / "01.wav", album / "link.wav");
    fs::create_symlink(album / "gone.wav", album / "dangling.wav");
    fs::create_symlink(album / "loop.wav", album / "loop.wav");
    fs::create_symlink("/dev/null", album / "null.wav");
    dir.WriteFile("album/text.wav", "words, not sound");
    List().recursiveAddNodeChildrenRow(PathOf("album"), -1);
    EXPECT_EQ(Titles(), (QStringList{"01.wav", "link.wav"}));
    // Each is named with its reason, as when dropped alone.
    using gui::LeftOutReason;
    const gui::LeftOutFiles named = LeftOut();
    ASSERT_EQ(named.size(), 7u);
    const std::pair<const char*, LeftOutReason> table[] = {
        {"album/dangling.wav", LeftOutReason::kDanglingLink},
        {"album/loop.wav", LeftOutReason::kLinkLoop},
        {"album/null.wav", LeftOutReason::kNotRegular},
        {"album/outside", LeftOutReason::kOther},
        {"album/pipe.wav", LeftOutReason::kNotRegular},
        {"album/zero.wav", LeftOutReason::kNotRegular},
        {"album/text.wav", LeftOutReason::kNotSound},
    };
    for (size_t i = 0; i < std::size(table); ++i) {
        EXPECT_EQ(named[i].path, PathOf(table[i].first));
        EXPECT_EQ(named[i].reason, table[i].second) << table[i].first;
    }
    EXPECT_FALSE(named[3].why.isEmpty());
}

// The same kinds inside a dropped folder, read on the drop's worker; a folder that gives
// nothing at all, an empty one or one of other files only, is named itself.
TEST_F(AudioDropTest, ADroppedFolderNamesWhatItLeavesOutAndAFolderWithNothingIsNamed) {
    Copies({"album/01.wav"});
    const fs::path album = dir.Path() / "album";
    dir.WriteFile("album/notes.txt", "words beside a song");
    ASSERT_EQ(::mkfifo((album / "pipe.wav").c_str(), 0600), 0);
    fs::create_symlink(album / "gone.wav", album / "dangling.wav");
    fs::create_directory(dir.Path() / "empty");
    dir.WriteFile("papers/notes.txt", "words");
    dir.WriteFile("alone.flac", "not shown by the filter");
    const std::unique_ptr<QMimeData> drag = FilesDrag(
        {PathOf("album"), PathOf("empty"), PathOf("papers"), Copies({"x.wav"}).front()});
    EXPECT_TRUE(Drop(List(), *drag, -1));
    EXPECT_EQ(Titles(), (QStringList{"01.wav", "x.wav"}));
    using gui::LeftOutReason;
    EXPECT_EQ(LeftOut(), (gui::LeftOutFiles{{PathOf("album/dangling.wav"), LeftOutReason::kDanglingLink},
                                            {PathOf("album/pipe.wav"), LeftOutReason::kNotRegular},
                                            {PathOf("album/notes.txt"), LeftOutReason::kNotSound},
                                            {PathOf("empty"), LeftOutReason::kNoTracks},
                                            {PathOf("papers"), LeftOutReason::kNoTracks}}));
    // Files the window does not take, dropped with ones it takes: sound under a name of no
    // kind, and a FLAC name over no sound. The filter is "All": no filter chose, the window
    // takes no sound of that kind. A FLAC file, which the decoder reads, is a track.
    const auto flac = isotest::RunTool({"sox", tone.toStdString(), PathOf("real.flac").toStdString()});
    ASSERT_EQ(flac.exitCode, 0) << flac.errors;
    fs::copy_file(tone.toStdString(), dir.Path() / "real.sound");
    EXPECT_TRUE(Drop(List(),
                     *FilesDrag({PathOf("real.sound"), PathOf("alone.flac"), PathOf("real.flac"),
                                 Copies({"y.wav"}).front()}),
                     -1));
    EXPECT_EQ(LeftOut(), (gui::LeftOutFiles{{PathOf("real.sound"), LeftOutReason::kKindNotTaken},
                                            {PathOf("alone.flac"), LeftOutReason::kNotSound}}));
    EXPECT_EQ(Titles(), (QStringList{"01.wav", "x.wav", "real.flac", "y.wav"}));
}

// A FLAC, Ogg or Opus file of two seconds whose header or last page claims hours is a track of
// two seconds, as the burn decodes it, not one of hours that leaves nothing to burn.
TEST_F(AudioDropTest, ASoundFileWhoseHeaderClaimsHoursIsATrackOfItsOwnLength) {
    const struct {
        const char* name;
        std::vector<std::string> codec;
    } files[] = {
        {"claims.flac", {"-c:a", "flac"}},
        {"claims.ogg", {"-c:a", "libvorbis"}},
        {"claims.opus", {"-c:a", "libopus"}},
    };
    QStringList dropped;
    for (const auto& f : files) {
        const fs::path path = audiotest::Sine(dir.Path() / f.name, 2, 44100, 2, f.codec);
        audiotest::ClaimHours(path);
        dropped << QString::fromStdString(path.string());
    }
    EXPECT_TRUE(Drop(List(), *FilesDrag(dropped), -1));
    ASSERT_EQ(Titles(), (QStringList{"claims.flac", "claims.ogg", "claims.opus"}));
    for (uint32_t row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const AudioTrackInfo* track = gui::TrackRecord(NodeAtIndex(List().listData(), row));
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->seconds, 2u);
    }
    EXPECT_TRUE(LeftOut().empty());
}

TEST_F(AudioDropTest, ACdTrackIsReservedCopiedAndLookedUp) {
    FakeCD();
    const QStringList onCD = Copies({"cd/Track 01.wav", "cd/Track 02.wav"});
    const std::unique_ptr<QMimeData> drag = FilesDrag(onCD);
    EXPECT_TRUE(Drop(List(), *drag, -1));
    ASSERT_EQ(SizeOfList(List().listData()), 2u);
    ASSERT_EQ(Workers().copies.size(), 1u);
    EXPECT_EQ(Workers().copies[0].second, 7u);
    const std::vector<gui::CDTrackCopyJob>& jobs = Workers().copies[0].first;
    ASSERT_EQ(jobs.size(), 2u);
    FS_Node* first = NodeAtIndex(List().listData(), 0);
    EXPECT_EQ(jobs[0].value("SourceTrackPath").toString(), onCD[0]);
    EXPECT_EQ(jobs[0].value("OriginalTrackTitle").toString(), "Track 01.wav");
    const QString reserved = jobs[0].value("DestinationTrackPath").toString();
    EXPECT_EQ(QString::fromUtf8(GetFullPathNameNode(first)), reserved);
    EXPECT_EQ(QFileInfo(reserved).fileName(), "Track 01.wav");
    EXPECT_TRUE(gui::tmpFolderMgr->isInsideTempFolder(reserved));
    EXPECT_EQ(jobs[0].value("TargetNodeRef").toULongLong(),
              static_cast<qulonglong>(reinterpret_cast<uintptr_t>(first)));
    const AudioTrackInfo* info = gui::TrackRecord(first);
    EXPECT_EQ(info->bCopyPending, 1u);
    EXPECT_EQ(gui::CDSourcePath(info), onCD[0]);
    EXPECT_EQ(List().getArrayOfCDDBNodes().size(), 2u);
    EXPECT_EQ(List().cdRomRef(), 7u);
    EXPECT_EQ(Workers().cddbStarts, 1);
}

TEST_F(AudioDropTest, WithCopyingOffACdTrackIsUsedWhereItLies) {
    FakeCD();
    List().setCopyToHDOn(false);
    const QStringList onCD = Copies({"cd/Track 01.wav"});
    EXPECT_TRUE(Drop(List(), *FilesDrag(onCD), -1));
    EXPECT_TRUE(Workers().copies.empty());
    EXPECT_EQ(QString::fromUtf8(GetFullPathNameNode(NodeAtIndex(List().listData(), 0))), onCD[0]);
    EXPECT_EQ(gui::TrackRecord(NodeAtIndex(List().listData(), 0))->bCopyPending, 0u);
    EXPECT_EQ(List().getArrayOfCDDBNodes().size(), 1u);
}

// A WAV whose header announces `bytes` of sound, the rest a hole of the file system.
void SparseWav(const fs::path& path, uint64_t bytes) {
    std::ofstream out(path, std::ios::binary);
    const auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const auto le16 = [&](uint16_t v) {
        out.put(static_cast<char>(v & 0xFF));
        out.put(static_cast<char>(v >> 8));
    };
    out.write("RIFF", 4);
    le32(static_cast<uint32_t>(bytes + 36));
    out.write("WAVEfmt ", 8);
    le32(16);
    le16(1);
    le16(2);
    le32(44100);
    le32(44100 * 4);
    le16(4);
    le16(16);
    out.write("data", 4);
    le32(static_cast<uint32_t>(bytes));
    out.close();
    fs::resize_file(path, bytes + 44);
}

TEST_F(AudioDropTest, ACdTrackOfThreeGibibytesReservesItsWholeSize) {
    FakeCD();
    fs::create_directories(dir.Path() / "cd");
    SparseWav(dir.Path() / "cd" / "long.wav", 3ull << 30);
    const QString path = PathOf("cd/long.wav");
    VYRUtils::setFreeSpaceProvider([](const QString&) { return uint64_t{4} << 30; });
    EXPECT_TRUE(Drop(List(), *FilesDrag({path}), -1));
    EXPECT_EQ(SizeOfList(List().listData()), 1u);
    ASSERT_EQ(Workers().copies.size(), 1u);
    // With less room than the file needs the reservation fails.
    VYRUtils::setFreeSpaceProvider([](const QString&) { return uint64_t{5} << 29; });
    Posted();
    // Taken before the reservation fails on a later turn.
    EXPECT_TRUE(Drop(List(), *FilesDrag({path}), -1));
    EXPECT_EQ(Posted(), QStringList{"NoFreeSpace"});
    EXPECT_EQ(SizeOfList(List().listData()), 1u);
}

TEST_F(AudioDropTest, AFolderWalkTestsAFileBeforeReservingItsCopy) {
    FakeCD();
    dir.WriteFile("cd/album/bad.wav", "no sound here");
    Copies({"cd/album/good.wav"});
    const QString folder = gui::tmpFolderMgr->getTempFilePathBySizeDesiredName(0);
    const QDir temporary = QFileInfo(folder).absoluteDir();
    const qsizetype before = temporary.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    EXPECT_TRUE(Drop(List(), *FilesDrag({PathOf("cd/album")}), -1));
    EXPECT_EQ(Titles(), QStringList{"good.wav"});
    EXPECT_TRUE(Posted().contains("InvalidAudioFileDropped"));
    // One reservation for the good file only.
    EXPECT_EQ(temporary.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), before + 1);
    ASSERT_EQ(Workers().copies.size(), 1u);
    EXPECT_EQ(Workers().copies[0].first.size(), 1u);
}

TEST_F(AudioDropTest, TheDragOutNamesTheRowsAndSelectsThem) {
    Tracks(4);
    const std::unique_ptr<QMimeData> drag = RowsDrag(List(), {3, 1});
    EXPECT_EQ(List().tableView()->selectedRowIndexes().size(), 2);
    EXPECT_TRUE(List().tableView()->isRowSelected(1));
    EXPECT_TRUE(List().tableView()->isRowSelected(3));
    const platform::kit::Pasteboard pasteboard(*drag);
    const std::optional<QVariantList> items =
        pasteboard.items(gui::PYQ_AudioLayoutTableViewPboardType);
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 2);
    EXPECT_EQ(items->at(0).toULongLong(),
              static_cast<qulonglong>(
                  reinterpret_cast<uintptr_t>(NodeAtIndex(List().listData(), 3))));
    EXPECT_EQ(Validate(List(), *drag, 0), platform::kit::kDragOperationMove);
}

// Moved rows are selected at once, whichever way they moved: the window counts the selection
// again at each change it is told of. A move clears the selection first, then selects the
// rows at their new places.
TEST_F(AudioDropTest, DraggedRowsAreSelectedInOneChangeOnEveryRoute) {
    Tracks(2);
    auto other = OpenWindow<gui::AudioWinCtlr>();
    gui::AudioLayoutCtlr& source = *other->audioList();
    AppendCopies(source, {"p.wav", "q.wav", "r.wav", "s.wav", "t.wav"});
    source.tableView()->reloadData();
    std::unique_ptr<QMimeData> drag;
    struct Route {
        const char* name;
        gui::AudioLayoutCtlr* list;
        std::function<void()> act;
        QList<int> selected;
        int changes;
    };
    const Route routes[] = {
        {"dragged out",
         &source,
         [&] {
             drag = RowsDrag(source, {4, 0, 2, 3});
         },
         {0, 2, 3, 4},
         1},
        {"copied into another table",
         &List(),
         [&] { EXPECT_TRUE(Drop(List(), *drag, 1)); },
         {1, 2, 3, 4},
         1},
        {"moved within the table",
         &source,
         [&] { EXPECT_TRUE(Drop(source, *drag, 5)); },
         {1, 2, 3, 4},
         2},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        testsupport::NotificationRecorder told(
            {platform::kit::kTableViewSelectionDidChangeNotification});
        route.act();
        int changes = 0;
        for (const platform::kit::Notification& notification : told.received())
            changes += notification.object == route.list->tableView() ? 1 : 0;
        EXPECT_EQ(changes, route.changes);
        EXPECT_EQ(route.list->tableView()->selectedRowIndexes(), route.selected);
    }
}

}  // namespace audiodrop
}  // namespace audiowindowtest
