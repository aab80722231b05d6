// The MP3 CD's model in its window: what drops add, queue and put on the play list, the swap,
// the play-list reorder, a project saved and opened again, and the clean-up at closing.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Core/ProjectFileFields.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Tables/DropTarget.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/Mp3Window/Mp3WindowFixture.h"
#include "tests/GUI/ProjectWindow/support/AudioWindowTesting.h"
#include "tests/GUI/support/LayoutFills.h"
#include "tests/Platform/Media/AudioFixtures.h"
#include "tests/support/GrowingFile.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/SoundBytes.h"

namespace mp3windowtest {
namespace mp3layouttest {

namespace fs = std::filesystem;
using testsupport::NotificationRecorder;

class Mp3LayoutTest : public Mp3WindowFixture {
  protected:
    void SetUp() override { NewWindow(); }
    bool Queued(FS_Node* node) {
        const auto& queue = Model().nodesToEncodeArray();
        return Model().encodeNodeDict().contains(node) &&
               std::find(queue.begin(), queue.end(), node) != queue.end();
    }
    // An AAC file made by ffmpeg.
    void Aac(const std::string& relative) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a",
                      "aac", PathOf(relative)});
        ASSERT_TRUE(ffmpeg.waitForFinished(30000));
        ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    }
};

TEST_F(Mp3LayoutTest, DropsAddQueueAndListAsTheTableSays) {
    const uint64_t wavBytes = fs::file_size(Tone("in/song.wav"));
    Mp3("in/track.mp3", 4000);
    dir.WriteFile("in/notes.txt", "text");
    Tone("in/folder/a.wav");
    dir.WriteFile("in/folder/b.txt", "text");
    Mp3("in/folder/c.mp3", 3000);

    ASSERT_TRUE(DropFiles({"in/song.wav"}));
    FS_Node* song = Child(Root(), "song.mp3");
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(dataActualSizeNode(song), wavBytes / 10);
    EXPECT_TRUE(Queued(song));
    EXPECT_EQ(Model().encodeNodeDict().size(), 1u);
    EXPECT_EQ(PlayList(), QStringList{"song.mp3"});

    ASSERT_TRUE(DropFiles({"in/track.mp3"}));
    FS_Node* track = Child(Root(), "track.mp3");
    ASSERT_NE(track, nullptr);
    EXPECT_FALSE(Model().encodeNodeDict().contains(track));
    EXPECT_EQ(dataActualSizeNode(track), 4000u);

    ASSERT_TRUE(DropFiles({"in/folder"}));
    FS_Node* folder = Child(Root(), "folder");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(Titles(folder), (QStringList{"a.mp3", "c.mp3"}));
    EXPECT_TRUE(Queued(Child(folder, "a.mp3")));
    EXPECT_FALSE(Model().encodeNodeDict().contains(Child(folder, "c.mp3")));
    EXPECT_EQ(PlayList().size(), 4);
    EXPECT_TRUE(PlayList().contains("a.mp3") && PlayList().contains("c.mp3"));

    // notes.txt alone is refused at validation; with a song only the song is added.
    EXPECT_FALSE(DropFiles({"in/notes.txt"}));
    Tone("in/second.wav");
    ASSERT_TRUE(DropFiles({"in/notes.txt", "in/second.wav"}));
    EXPECT_EQ(Child(Root(), "notes.txt"), nullptr);
    EXPECT_NE(Child(Root(), "second.mp3"), nullptr);
    EXPECT_EQ(Model().nodesToEncodeArray().size(), 3u);
}

TEST_F(Mp3LayoutTest, TheMp3OnlySwitchSkipsOtherAudioAndKeepsAFoldersMp3Files) {
    Tone("in/song.wav");
    Tone("in/album/x.wav");
    Mp3("in/album/y.mp3");
    ASSERT_TRUE(DropFiles({"in/song.wav"}));
    Model().setMp3FilterOn(true);
    // The queued song already carries its ".mp3" title and stays.
    EXPECT_NE(Child(Root(), "song.mp3"), nullptr);
    EXPECT_FALSE(DropFiles({"in/song.wav"}));
    ASSERT_TRUE(DropFiles({"in/album"}));
    EXPECT_EQ(Titles(Child(Root(), "album")), QStringList{"y.mp3"});
}

// The play list takes dropped files in the order dropped; a file or link that holds nothing to
// encode is named, with its reason, in one alert once the drop ends.
TEST_F(Mp3LayoutTest, DroppedFilesListInTheirOrderAndThoseWithoutSoundAreNamed) {
    Mp3("in/zeta.mp3");
    Tone("in/alpha.wav");
    Mp3("in/mid.mp3");
    dir.WriteFile("in/noise.mp3", "no frames here");
    dir.WriteFile("in/empty.mp3", "");
    fs::create_symlink(dir.Path() / "in" / "gone.wav", dir.Path() / "in" / "gone.mp3");
    fs::create_symlink(dir.Path() / "in" / "loop.mp3", dir.Path() / "in" / "loop.mp3");
    fs::create_symlink("/dev/null", dir.Path() / "in" / "null.mp3");
    dir.WriteFile("in/notes.txt", "words");
    NotificationRecorder notes({gui::PYQ_InvalidAudioFileDroppedNotification});
    // The files are measured on the drop's worker, never on the main thread.
    const projectwindowtest::MeasureRecorder measured;
    ASSERT_TRUE(DropFiles({"in/zeta.mp3", "in/noise.mp3", "in/alpha.wav", "in/empty.mp3",
                           "in/gone.mp3", "in/mid.mp3", "in/loop.mp3", "in/null.mp3",
                           "in/notes.txt"}));
    EXPECT_EQ(measured.onMainThread(), QStringList());
    EXPECT_EQ(PlayList(), (QStringList{"zeta.mp3", "alpha.mp3", "mid.mp3"}));
    EXPECT_EQ(GetNumberOfChildren(Root()), 3u);
    ASSERT_EQ(notes.received().size(), 1u);
    using gui::LeftOutReason;
    EXPECT_EQ(gui::leftOutOfUserInfo(notes.received().front().userInfo),
              (gui::LeftOutFiles{{PathOf("in/noise.mp3"), LeftOutReason::kNotMp3},
                                 {PathOf("in/empty.mp3"), LeftOutReason::kNotMp3},
                                 {PathOf("in/gone.mp3"), LeftOutReason::kDanglingLink},
                                 {PathOf("in/loop.mp3"), LeftOutReason::kLinkLoop},
                                 {PathOf("in/null.mp3"), LeftOutReason::kNotRegular},
                                 {PathOf("in/notes.txt"), LeftOutReason::kNotSound}}));
    Until([&] { return !alerts.shown().empty(); }, "the alert");
    EXPECT_EQ(alerts.shown().back().title, "Invalid Audio Track(s)");
    EXPECT_TRUE(alerts.shown().back().message.contains(PathOf("in/gone.mp3")));
}

TEST_F(Mp3LayoutTest, ProtectedAacIsRefusedAndAacIsConvertedFirst) {
    dir.WriteFile("in/bought.m4p", "protected");
    NotificationRecorder notes({gui::PYQ_M4PMP3TracksAddedNotification,
                                gui::PYQ_ConvertingAACToAIFFNotification,
                                gui::PYQ_FinishedConvertingAACToAIFFNotification,
                                gui::PYQ_InvalidAudioFileDroppedNotification});
    EXPECT_FALSE(DropFiles({"in/bought.m4p"}));
    // Validation refused it on the filter; a drop that gets through posts the refusal.
    Mp3("in/song.mp3");
    ASSERT_TRUE(DropFiles({"in/bought.m4p", "in/song.mp3"}));
    EXPECT_EQ(notes.count(gui::PYQ_M4PMP3TracksAddedNotification), 1);
    EXPECT_EQ(Child(Root(), "bought.mp3"), nullptr);

    Aac("in/tune.m4a");
    ASSERT_TRUE(DropFiles({"in/tune.m4a"}));
    EXPECT_EQ(Child(Root(), "tune.mp3"), nullptr);  // nothing at once
    Until([&] { return notes.count(gui::PYQ_FinishedConvertingAACToAIFFNotification) == 1; },
          "conversion finished");
    FS_Node* tune = Child(Root(), "tune.mp3");
    ASSERT_NE(tune, nullptr);
    EXPECT_TRUE(Queued(tune));
    EXPECT_TRUE(QString::fromUtf8(GetFullPathNameNode(tune)).endsWith("tune.aif"));
    EXPECT_GT(dataActualSizeNode(tune), 0u);
    EXPECT_EQ(PlayList().back(), "tune.mp3");
    // Raw AAC (ADTS) goes the same way.
    Aac("in/raw.aac");
    ASSERT_TRUE(DropFiles({"in/raw.aac"}));
    Until([&] { return notes.count(gui::PYQ_FinishedConvertingAACToAIFFNotification) == 2; },
          "second conversion finished");
    EXPECT_EQ(PlayList().back(), "raw.mp3");
    EXPECT_EQ(notes.count(gui::PYQ_InvalidAudioFileDroppedNotification), 0);
}

// A converted file takes the place in the play list it was dropped at, however long its
// conversion takes: among the files of its drop, and before what later drops bring.
TEST_F(Mp3LayoutTest, ConvertedFilesKeepTheirDroppedPlaceInThePlayList) {
    NotificationRecorder notes({gui::PYQ_FinishedConvertingAACToAIFFNotification});
    Mp3("in/first.mp3");
    ASSERT_TRUE(DropFiles({"in/first.mp3"}));
    for (const char* name : {"in/x.m4a", "in/y.m4a", "in/w.m4a", "in/v.aac"})
        Aac(name);
    Tone("in/b.wav");
    Mp3("in/a.mp3");
    Mp3("in/c.mp3");
    ASSERT_TRUE(DropFiles({"in/x.m4a", "in/a.mp3", "in/y.m4a", "in/w.m4a", "in/b.wav"}));
    // Dropped while the first drop's files convert.
    ASSERT_TRUE(DropFiles({"in/v.aac", "in/c.mp3"}));
    Until(
        [&] {
            return !Model().isConvertingAAC() &&
                   notes.count(gui::PYQ_FinishedConvertingAACToAIFFNotification) >= 1 &&
                   platform::kit::liveWorkers() == 0;
        },
        "conversions finished");
    Until([&] { return PlayList().size() == 8; }, "every file listed");
    EXPECT_EQ(PlayList(), (QStringList{"first.mp3", "x.mp3", "a.mp3", "y.mp3", "w.mp3", "b.mp3",
                                       "v.mp3", "c.mp3"}));
}

// What converts to nothing is named, as a file the user may not read is; a FLAC file, which
// the decoder reads, is encoded as a WAV is.
TEST_F(Mp3LayoutTest, AnAacFileThatDecodesToNothingIsNamedAndAFlacFileIsEncoded) {
    audiotest::AacOfAbsurdSampleSize(dir.Path() / "in" / "absurd.m4a");
    Tone("in/song.wav");
    const auto flac = isotest::RunTool(
        {"sox", PathOf("in/song.wav").toStdString(), PathOf("in/real.flac").toStdString()});
    ASSERT_EQ(flac.exitCode, 0) << flac.errors;
    NotificationRecorder notes({gui::PYQ_FinishedConvertingAACToAIFFNotification,
                                gui::PYQ_InvalidAudioFileDroppedNotification});
    const size_t before = alerts.shown().size();
    ASSERT_TRUE(DropFiles({"in/absurd.m4a", "in/real.flac", "in/song.wav"}));
    // The conversion's end names what converted to nothing.
    Until(
        [&] {
            return notes.count(gui::PYQ_FinishedConvertingAACToAIFFNotification) == 1 &&
                   notes.count(gui::PYQ_InvalidAudioFileDroppedNotification) == 1;
        },
        "conversion finished and the file named");
    gui::LeftOutFiles named;
    for (const auto& notification : notes.received())
        for (const gui::LeftOutFile& file : gui::leftOutOfUserInfo(notification.userInfo))
            named.push_back(file);
    EXPECT_EQ(named,
              (gui::LeftOutFiles{{PathOf("in/absurd.m4a"), gui::LeftOutReason::kNoSamples}}));
    EXPECT_EQ(PlayList(), (QStringList{"real.mp3", "song.mp3"}));
    EXPECT_EQ(Titles(Root()), (QStringList{"real.mp3", "song.mp3"}));
    EXPECT_EQ(Model().nodesToEncodeArray().size(), 2u);
    // One drop, one alert.
    Until([&] { return alerts.shown().size() > before; }, "the alert");
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(alerts.shown().size(), before + 1);
    EXPECT_FALSE(alerts.shown().back().message.contains(PathOf("in/real.flac")));
    EXPECT_TRUE(alerts.shown().back().message.contains(PathOf("in/absurd.m4a")));
}

// A WAV and an AAC file the user may not read are named so, not as files without sound; an
// ordinary user's suite of its own (the process stays that user).
class Mp3UnreadableTest : public Mp3LayoutTest {
  protected:
    // The window comes once the process is the ordinary user's.
    void SetUp() override {}
};

TEST_F(Mp3UnreadableTest, FilesTheUserMayNotReadAreNamedSo) {
    Tone("in/locked.wav");
    Aac("in/locked.m4a");
    Mp3("in/song.mp3");
    testsupport::OpenToEveryone(dir.Path());
    for (const char* locked : {"in/locked.wav", "in/locked.m4a"})
        fs::permissions(dir.Path() / locked, fs::perms::none);
    ASSERT_TRUE(testsupport::BecomeOrdinaryUser());
    NewWindow();
    NotificationRecorder notes({gui::PYQ_InvalidAudioFileDroppedNotification});
    ASSERT_TRUE(DropFiles({"in/locked.wav", "in/locked.m4a", "in/song.mp3"}));
    Until([] { return platform::kit::liveWorkers() == 0; }, "the workers");
    ASSERT_EQ(notes.received().size(), 1u);
    EXPECT_EQ(
        gui::leftOutOfUserInfo(notes.received().front().userInfo),
        (gui::LeftOutFiles{{PathOf("in/locked.wav"), gui::LeftOutReason::kNoReadPermission},
                           {PathOf("in/locked.m4a"), gui::LeftOutReason::kNoReadPermission}}));
    EXPECT_EQ(PlayList(), QStringList{"song.mp3"});
}

TEST_F(Mp3LayoutTest, AConvertedFileWhoseFolderLeftTheLayoutGoesToTheRoot) {
    Mp3("in/Album/old.mp3");
    ASSERT_TRUE(DropFiles({"in/Album"}));
    FS_Node* album = Child(Root(), "Album");
    ASSERT_NE(album, nullptr);
    Aac("in/tune.m4a");
    NotificationRecorder notes({gui::PYQ_FinishedConvertingAACToAIFFNotification});
    ASSERT_TRUE(DropFiles({"in/tune.m4a"}, album));
    // The folder goes while its file is converted.
    FSL_DeleteNode(Model().listRef(), Child(album, "old.mp3"));
    RemoveTreeNode(Model().treeData(), album, true);
    Until([&] { return notes.count(gui::PYQ_FinishedConvertingAACToAIFFNotification) == 1; },
          "conversion finished");
    EXPECT_EQ(Titles(Root()), QStringList{"tune.mp3"});
}

TEST_F(Mp3LayoutTest, AFailedAacConversionLeavesNothingBehind) {
    dir.WriteFile("in/broken.m4a", "not an AAC file at all");
    NotificationRecorder notes({gui::PYQ_FinishedConvertingAACToAIFFNotification,
                                gui::PYQ_InvalidAudioFileDroppedNotification});
    ASSERT_TRUE(DropFiles({"in/broken.m4a"}));
    Until([&] { return notes.count(gui::PYQ_FinishedConvertingAACToAIFFNotification) == 1; },
          "conversion finished");
    EXPECT_EQ(notes.count(gui::PYQ_InvalidAudioFileDroppedNotification), 1);
    EXPECT_EQ(gui::leftOutOfUserInfo(notes.received().back().userInfo),
              (gui::LeftOutFiles{{PathOf("in/broken.m4a"), gui::LeftOutReason::kNotConverted}}));
    Until([&] { return !alerts.shown().empty(); }, "the alert");
    EXPECT_EQ(alerts.shown().back().title, "Invalid Audio Track(s)");
    EXPECT_TRUE(alerts.shown().back().message.contains(PathOf("in/broken.m4a")));
    EXPECT_EQ(GetNumberOfChildren(Root()), 0u);
    EXPECT_TRUE(Model().encodeNodeDict().empty());
    EXPECT_TRUE(PlayList().isEmpty());
}

TEST_F(Mp3LayoutTest, ADroppedLinkIsReadAgainstItsOwnFolderAndADanglingOneIsSkipped) {
    Tone("music/real.wav");
    fs::create_directories(dir.Path() / "links");
    fs::create_symlink("../music/real.wav", dir.Path() / "links/fav.wav");
    fs::create_symlink("../music/gone.wav", dir.Path() / "links/dangling.wav");
    ASSERT_TRUE(DropFiles({"links/fav.wav", "links/dangling.wav"}));
    EXPECT_EQ(Titles(Root()), QStringList{"real.mp3"});
    EXPECT_EQ(Model().encodeNodeDict().size(), 1u);
    EXPECT_EQ(QString::fromUtf8(GetFullPathNameNode(Child(Root(), "real.mp3"))),
              PathOf("music/real.wav"));
}

// The drag the outline of `from` writes for `nodes`.
std::unique_ptr<QMimeData> LayoutDrag(gui::Mp3LayoutCtlr& from,
                                      const std::vector<FS_Node*>& nodes) {
    platform::kit::Pasteboard pasteboard;
    std::vector<platform::kit::OutlineItem> items;
    for (FS_Node* node : nodes)
        items.push_back(reinterpret_cast<platform::kit::OutlineItem>(node));
    EXPECT_TRUE(from.outlineViewWriteItemsToPasteboard(*from.outlineView(), items, pasteboard));
    return pasteboard.mimeData();
}

bool DropOn(gui::Mp3LayoutCtlr& model, const QMimeData& data, FS_Node* target) {
    const auto item = reinterpret_cast<platform::kit::OutlineItem>(target);
    if (model.outlineViewValidateDropProposedItemProposedChildIndex(
            *model.outlineView(), platform::kit::DraggingInfo(data), item, -1) ==
        platform::kit::kDragOperationNone)
        return false;
    const bool accepted = model.outlineViewAcceptDropItemChildIndex(
        *model.outlineView(), platform::kit::DraggingInfo(data), item, -1);
    testsupport::WaitForLayoutFills();
    return accepted;
}

TEST_F(Mp3LayoutTest, MovesInsideTheOutlineKeepThePlayListAndTheQueue) {
    Tone("in/song.wav");
    Mp3("in/Album/x.mp3");
    ASSERT_TRUE(DropFiles({"in/song.wav", "in/Album"}));
    const QStringList before = PlayList();
    FS_Node* album = Child(Root(), "Album");
    FS_Node* song = Child(Root(), "song.mp3");
    ASSERT_TRUE(DropOn(Model(), *LayoutDrag(Model(), {song}), album));
    EXPECT_EQ(GetParentNode(song), album);
    EXPECT_EQ(PlayList(), before);
    EXPECT_EQ(Model().nodesToEncodeArray(), std::vector<FS_Node*>{song});
    // Into itself: refused.
    EXPECT_FALSE(DropOn(Model(), *LayoutDrag(Model(), {album}), album));
}

TEST_F(Mp3LayoutTest, ItemsDraggedFromAnotherMp3WindowAreCopiedAndQueued) {
    Tone("in/Album/a.wav");
    Mp3("in/Album/b.mp3");
    Tone("in/single.wav");
    ASSERT_TRUE(DropFiles({"in/Album", "in/single.wav"}));
    auto other = OpenWindow<gui::Mp3WinCtlr>();
    gui::Mp3LayoutCtlr& copy = *other->layoutModel();
    FS_Node* target = GetRootTreeNode(copy.treeData());
    const auto drag = LayoutDrag(Model(), {Child(Root(), "Album"), Child(Root(), "single.mp3")});
    ASSERT_TRUE(DropOn(copy, *drag, target));
    FS_Node* album = Child(target, "Album");
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(Titles(album), (QStringList{"a.mp3", "b.mp3"}));
    EXPECT_NE(Child(target, "single.mp3"), nullptr);
    // Its own entries: the two WAVs queued, with outputs of their own once an encoding names
    // them.
    EXPECT_EQ(copy.nodesToEncodeArray().size(), 2u);
    EXPECT_EQ(SizeOfList(copy.listRef()), 3u);
    ASSERT_TRUE(copy.giveOutputs());
    ASSERT_TRUE(Model().giveOutputs());
    for (const auto& [node, output] : copy.encodeNodeDict())
        for (const auto& [mine, ownOutput] : Model().encodeNodeDict())
            EXPECT_NE(output, ownOutput);
    other.reset();
}

// An AAC file in a dropped folder, read ahead of the drop on a worker, lands in that folder
// once converted, at any depth.
TEST_F(Mp3LayoutTest, AConvertedFileOfADroppedFolderGoesIntoThatFolder) {
    Mp3("in/snd/first.mp3");
    Aac("in/snd/s9-1100.m4a");
    fs::create_directories(dir.Path() / "in/snd/deeper");
    Aac("in/snd/deeper/tune.m4a");
    NotificationRecorder notes({gui::PYQ_FinishedConvertingAACToAIFFNotification});
    ASSERT_TRUE(DropFiles({"in/snd"}));
    Until(
        [&] {
            return notes.count(gui::PYQ_FinishedConvertingAACToAIFFNotification) >= 1 &&
                   !Model().isConvertingAAC() && platform::kit::liveWorkers() == 0;
        },
        "conversions finished");
    FS_Node* snd = Child(Root(), "snd");
    ASSERT_NE(snd, nullptr);
    EXPECT_EQ(Titles(Root()), QStringList{"snd"});
    EXPECT_EQ(Titles(snd), (QStringList{"deeper", "first.mp3", "s9-1100.mp3"}));
    FS_Node* deeper = Child(snd, "deeper");
    ASSERT_NE(deeper, nullptr);
    EXPECT_EQ(Titles(deeper), QStringList{"tune.mp3"});
}

// A file or folder whose name the target folder holds already, by another route than a drop
// from outside: named, never left out without a word.
TEST_F(Mp3LayoutTest, AnItemWhoseNameTheTargetHoldsIsNamedOnEveryRoute) {
    Mp3("in/Album/a.mp3");
    Mp3("in/single.mp3");
    Mp3("other/single.mp3");
    Mp3("other/Album/z.mp3");
    ASSERT_TRUE(DropFiles({"in/Album", "in/single.mp3"}));
    auto other = OpenWindow<gui::Mp3WinCtlr>();
    gui::Mp3LayoutCtlr& copy = *other->layoutModel();
    FS_Node* target = GetRootTreeNode(copy.treeData());
    ASSERT_TRUE(DropOn(copy, *FilesDrag({PathOf("other/single.mp3"), PathOf("other/Album")}),
                       target));
    using gui::LeftOutReason;
    const struct {
        const char* route;
        std::function<void()> add;
        gui::LeftOutFiles named;
    } routes[] = {
        {"rows dragged from another MP3 window",
         [&] {
             const auto drag =
                 LayoutDrag(Model(), {Child(Root(), "Album"), Child(Root(), "single.mp3")});
             ASSERT_TRUE(DropOn(copy, *drag, target));
         },
         {{PathOf("in/Album"), LeftOutReason::kNameTaken},
          {PathOf("in/single.mp3"), LeftOutReason::kNameTaken}}},
        {"the Add panel",
         [&] {
             other->DLopenMp3PanelDidEnd({PathOf("in/single.mp3")}, platform::kit::kOKButton);
             testsupport::WaitForLayoutFills();
         },
         {{PathOf("in/single.mp3"), LeftOutReason::kNameTaken}}},
        {"files dropped from outside",
         [&] {
             ASSERT_TRUE(
                 DropOn(copy, *FilesDrag({PathOf("in/single.mp3"), PathOf("in/Album")}), target));
         },
         {{PathOf("in/single.mp3"), LeftOutReason::kNameTaken},
          {PathOf("in/Album"), LeftOutReason::kNameTaken}}},
    };
    for (const auto& r : routes) {
        SCOPED_TRACE(r.route);
        NotificationRecorder notes({gui::PYQ_InvalidAudioFileDroppedNotification});
        r.add();
        ASSERT_EQ(notes.received().size(), 1u);
        EXPECT_EQ(gui::leftOutOfUserInfo(notes.received().front().userInfo), r.named);
        // What the target held stays as it was.
        EXPECT_EQ(Titles(target), (QStringList{"Album", "single.mp3"}));
        EXPECT_EQ(Titles(Child(target, "Album")), QStringList{"z.mp3"});
        EXPECT_EQ(SizeOfList(copy.listRef()), 2u);
    }
    other.reset();
}

// A dropped folder of nothing the window takes is named, with what it holds, not lost.
TEST_F(Mp3LayoutTest, ADroppedFolderOfTextFilesIsNamed) {
    dir.WriteFile("in/papers/a.txt", "words");
    dir.WriteFile("in/papers/b.txt", "more words");
    Mp3("in/song.mp3");
    NotificationRecorder notes({gui::PYQ_InvalidAudioFileDroppedNotification});
    const gui::LeftOutFiles papers{{PathOf("in/papers"), gui::LeftOutReason::kNothingOfKind}};
    const struct {
        const char* route;
        std::function<void()> add;
    } routes[] = {
        {"dropped alone", [&] { ASSERT_TRUE(DropFiles({"in/papers"})); }},
        {"dropped with a song", [&] { ASSERT_TRUE(DropFiles({"in/papers", "in/song.mp3"})); }},
        {"added",
         [&] {
             Win().DLopenMp3PanelDidEnd({PathOf("in/papers")}, platform::kit::kOKButton);
             testsupport::WaitForLayoutFills();
         }},
    };
    for (const auto& r : routes) {
        SCOPED_TRACE(r.route);
        const size_t before = notes.received().size();
        r.add();
        ASSERT_EQ(notes.received().size(), before + 1);
        EXPECT_EQ(gui::leftOutOfUserInfo(notes.received().back().userInfo), papers);
        EXPECT_EQ(Child(Root(), "papers"), nullptr);
    }
}

TEST_F(Mp3LayoutTest, AFolderDroppedAloneOnAnEmptyLayoutBecomesTheDisc) {
    platform::kit::UserDefaults::standard().setBoolForKey(true, gui::PYQFolderReplaceCDKey);
    Tone("in/Best Of/one.wav");
    ASSERT_TRUE(DropFiles({"in/Best Of"}));
    platform::kit::UserDefaults::standard().removeObjectForKey(gui::PYQFolderReplaceCDKey);
    EXPECT_EQ(QString::fromUtf8(GetTitleNode(Root())), "Best Of");
    EXPECT_EQ(Titles(Root()), QStringList{"one.mp3"});
    EXPECT_EQ(Model().nodesToEncodeArray().size(), 1u);
}

// The totals an adding leaves on show are those the tree kept as it went, never walked again
// at its end: what a walk counts, the estimates of the songs to encode included, whether the
// items were dropped, chosen in the Add panel, or a folder became the disc.
TEST_F(Mp3LayoutTest, TheTotalsShownAfterAnAddingAreWhatAWalkCounts) {
    Tone("in/album/one.wav");
    Mp3("in/album/two.mp3", 4000);
    Tone("in/album/cd2/three.wav", 2.0);
    Tone("in/lone.wav");
    const struct {
        const char* route;
        std::function<void()> add;
    } routes[] = {
        {"drop",
         [this] {
             ASSERT_TRUE(DropFiles({"in/album", "in/lone.wav"}));
         }},
        {"Add panel",
         [this] {
             Win().DLopenMp3PanelDidEnd({PathOf("in/album"), PathOf("in/lone.wav")},
                                        platform::kit::kOKButton);
             ASSERT_TRUE(testsupport::WaitForLayoutFills());
         }},
        {"folder as the disc",
         [this] {
             platform::kit::UserDefaults::standard().setBoolForKey(true,
                                                                   gui::PYQFolderReplaceCDKey);
             ASSERT_TRUE(DropFiles({"in/album"}));
             platform::kit::UserDefaults::standard().removeObjectForKey(gui::PYQFolderReplaceCDKey);
         }},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.route);
        NewWindow();
        route.add();
        uint32_t folders = 0;
        uint32_t files = 0;
        uint64_t data = 0;
        uint64_t rsrc = 0;
        TreeInfo(Win().DLgetDataTreeRef(), &folders, &files, &data, &rsrc, true);
        EXPECT_GE(files, 3u);
        EXPECT_EQ(Win().totalFilesFolders, uint64_t{folders} + files);
        EXPECT_EQ(Win().totalSize, data + rsrc);
    }
}

TEST_F(Mp3LayoutTest, SwappingTwiceRestoresPathsAndEstimates) {
    const uint64_t wavBytes = fs::file_size(Tone("in/song.wav"));
    ASSERT_TRUE(DropFiles({"in/song.wav"}));
    FS_Node* song = Child(Root(), "song.mp3");
    // Named by the first swap, inside the temporary folders, and made by the encoder only.
    EXPECT_TRUE(Model().encodeNodeDict().at(song).isEmpty());
    Model().swapDictWithTree();
    EXPECT_TRUE(Model().isSwapped());
    const QString output = QString::fromUtf8(GetFullPathNameNode(song));
    EXPECT_TRUE(gui::tmpFolderMgr->isInsideTempFolder(QFileInfo(output).path()));
    EXPECT_FALSE(QFile::exists(output));
    // Not encoded yet: the missing output shows the source's size.
    EXPECT_EQ(dataActualSizeNode(song), wavBytes);
    EXPECT_EQ(Model().encodeNodeDict().at(song), PathOf("in/song.wav"));
    Model().swapDictWithTree();
    EXPECT_FALSE(Model().isSwapped());
    EXPECT_EQ(QString::fromUtf8(GetFullPathNameNode(song)), PathOf("in/song.wav"));
    EXPECT_EQ(dataActualSizeNode(song), wavBytes / 10);
    EXPECT_EQ(Model().encodeNodeDict().at(song), output);
}

TEST_F(Mp3LayoutTest, RowsOneAndThreeDroppedAboveRowTwoGiveTheOrderOfTheTable) {
    for (const char* name : {"t0.mp3", "t1.mp3", "t2.mp3", "t3.mp3", "t4.mp3"}) {
        Mp3(std::string("in/") + name);
        ASSERT_TRUE(DropFiles({QString("in/") + name}));
    }
    platform::kit::OutlineView& table = *Model().playListView();
    gui::Mp3PlayListRows& rows = Model().playListRows();
    const auto item = gui::Mp3PlayListRows::itemOfRow;
    rows.reload();
    platform::kit::Pasteboard pasteboard;
    NotificationRecorder notes({gui::PYQ_LayoutChangedNotification});
    ASSERT_TRUE(rows.outlineViewWriteItemsToPasteboard(table, {item(1), item(3)}, pasteboard));
    const auto data = pasteboard.mimeData();
    const platform::kit::DraggingInfo info(*data);
    // A drop on row two goes above it.
    EXPECT_NE(rows.outlineViewValidateDropProposedItemProposedChildIndex(table, info, item(2), -1),
              platform::kit::kDragOperationNone);
    ASSERT_TRUE(rows.outlineViewAcceptDropItemChildIndex(table, info, platform::kit::kRootItem, 2));
    EXPECT_EQ(PlayList(), (QStringList{"t0.mp3", "t1.mp3", "t3.mp3", "t2.mp3", "t4.mp3"}));
    EXPECT_EQ(table.selectedItems(), (std::vector<platform::kit::OutlineItem>{item(1), item(2)}));
    EXPECT_EQ(table.numberOfSelectedRows(), 2);
    EXPECT_TRUE(notes.received().empty());
    // A drag from elsewhere is refused.
    const auto files = FilesDrag({PathOf("in/t0.mp3")});
    EXPECT_EQ(rows.outlineViewValidateDropProposedItemProposedChildIndex(
                  table, platform::kit::DraggingInfo(*files), platform::kit::kRootItem, 0),
              platform::kit::kDragOperationNone);
}

// A play list of 100,000 entries (one file listed again and again) reloaded with its sheet
// open: only the rows drawn are asked for, the count and the chosen rows come without a walk,
// and rows chosen past a shortened list leave the selection while the others stay.
TEST_F(Mp3LayoutTest, AReloadOfALongPlayListAsksOnlyForTheRowsShown) {
    constexpr int kEntries = 100000;
    constexpr long kRowsShownAtMost = 2000;
    Mp3("in/t.mp3");
    ASSERT_TRUE(DropFiles({"in/t.mp3"}));
    FS_Node* song = Child(Root(), "t.mp3");
    for (int entry = 1; entry < kEntries; ++entry)
        AppendItem(Model().listRef(), song);
    Win().organizePlaylist(nullptr);
    platform::kit::OutlineView& table = *Model().playListView();
    ASSERT_TRUE(testsupport::pumpUntil([&table] { return table.isVisible(); }));
    gui::Mp3PlayListRows& rows = Model().playListRows();
    const long before = rows.rowsAsked();
    rows.reload();
    table.scrollTo(table.adapter()->index(kEntries - 1, 0));
    table.viewport()->grab();
    EXPECT_GT(rows.rowsAsked(), before);
    EXPECT_LE(rows.rowsAsked() - before, kRowsShownAtMost);
    EXPECT_EQ(table.numberOfRows(), kEntries);

    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&table);
    ASSERT_NE(reader, nullptr);
    QAccessibleTableInterface* cells = reader->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), kEntries);
    EXPECT_EQ(cells->cellAt(kEntries - 1, 0)->text(QAccessible::Name), "100000");
    EXPECT_EQ(cells->cellAt(kEntries - 1, 1)->text(QAccessible::Name), "t");
    table.selectAll();
    EXPECT_EQ(cells->selectedRowCount(), kEntries);
    EXPECT_LE(rows.rowsAsked() - before, kRowsShownAtMost);

    table.selectionModel()->select(QItemSelection(table.adapter()->index(kEntries - 10, 0),
                                                  table.adapter()->index(kEntries - 1, 0)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    for (int entry = 0; entry < 5; ++entry)
        FSL_DeleteNode(Model().listRef(), song);
    rows.reload();
    table.viewport()->grab();
    EXPECT_EQ(table.numberOfRows(), kEntries - 5);
    EXPECT_EQ(table.numberOfSelectedRows(), 5);
    EXPECT_EQ(table.selectedRow(), kEntries - 6);
    EXPECT_LE(rows.rowsAsked() - before, 2 * kRowsShownAtMost);
    Win().playlistOK(nullptr);
}

// Files that are not what their names say: a whole WAV followed by bytes of no chunk, and one
// growing while it is read, are encoded from the sound their headers give; a pipe and a link
// to a device are named at the drop, never opened. A project whose files went opens with them
// named.
TEST_F(Mp3LayoutTest, FilesThatAreNotWhatTheySeemAreNamedAtTheDropAndAtOpen) {
    const std::string wav = testsupport::WavBytes(2 * 44100);
    dir.WriteFile("in/trailing.wav", wav + std::string(size_t{1} << 20, '\x7F'));
    dir.WriteFile("in/growing.wav", wav);
    ASSERT_EQ(::mkfifo(PathOf("in/pipe.mp3").toUtf8().constData(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.Path() / "in" / "zero.wav");
    NotificationRecorder notes({gui::PYQ_InvalidAudioFileDroppedNotification});
    {
        testsupport::GrowingFile growing(dir.Path() / "in" / "growing.wav",
                                         std::string(size_t{1} << 16, '\0'));
        ASSERT_TRUE(DropFiles({"in/trailing.wav", "in/growing.wav", "in/pipe.mp3", "in/zero.wav"}));
    }
    EXPECT_EQ(PlayList(), (QStringList{"trailing.mp3", "growing.mp3"}));
    ASSERT_EQ(notes.received().size(), 1u);
    using gui::LeftOutReason;
    EXPECT_EQ(gui::leftOutOfUserInfo(notes.received().front().userInfo),
              (gui::LeftOutFiles{{PathOf("in/pipe.mp3"), LeftOutReason::kNotRegular},
                                 {PathOf("in/zero.wav"), LeftOutReason::kNotRegular}}));

    LayoutFileIO file;
    window->saveLayout(file);
    fs::remove(dir.Path() / "in" / "trailing.wav");
    NewWindow();
    const size_t before = alerts.shown().size();
    window->loadLayout(file);
    EXPECT_EQ(Titles(Root()), (QStringList{"growing.mp3", "trailing.mp3"}));
    ASSERT_EQ(alerts.shown().size(), before + 1);
    EXPECT_EQ(alerts.shown().back().title, "Project Items Unusable Title");
    EXPECT_TRUE(alerts.shown().back().message.contains(PathOf("in/trailing.wav") +
                                                       ": Left Out Missing"))
        << alerts.shown().back().message.toStdString();
    EXPECT_FALSE(alerts.shown().back().message.contains("growing"));
}

TEST_F(Mp3LayoutTest, AProjectSavedWhileSwappedKeepsTheSourcesAndReopensWithItsPlayList) {
    Tone("in/a.wav");
    Tone("in/b.wav");
    Mp3("in/c.mp3");
    ASSERT_TRUE(DropFiles({"in/a.wav", "in/b.wav", "in/c.mp3"}));
    // b first.
    FS_List* list = Model().listRef();
    MoveItemTo(list, Child(Root(), "b.mp3"), 0);
    const QStringList order = PlayList();
    Model().swapDictWithTree();
    LayoutFileIO file;
    window->saveLayout(file);
    Model().swapDictWithTree();

    NewWindow();
    window->loadLayout(file);
    EXPECT_EQ(Titles(Root()), (QStringList{"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(PlayList(), order);
    FS_Node* a = Child(Root(), "a.mp3");
    EXPECT_EQ(QString::fromUtf8(GetFullPathNameNode(a)), PathOf("in/a.wav"));
    EXPECT_EQ(Model().nodesToEncodeArray().size(), 2u);
    // Entries are the tree's own nodes.
    EXPECT_EQ(NodeAtIndex(Model().listRef(), 1), a);
}

// A project of many queued files whose play list runs backwards: it opens with its play list
// in order and, saved while swapped, finds each entry's file without a search and stores the
// same bytes again after reopening.
TEST_F(Mp3LayoutTest, AProjectOfManyEntriesReopensInOrderAndSavesInOneStepAnEntry) {
    constexpr int kFiles = 200;
    FS_Tree* tree = initTree(initNode(nullptr, "Disc", nullptr, false));
    FS_List* list = initList();
    QStringList order;
    for (int i = kFiles; i-- > 0;) {
        const std::string name = "f" + std::to_string(i);
        const std::string source = dir.WriteFile("in/" + name + ".wav", "").string();
        FS_Node* node = initNode(source.c_str(), (name + ".mp3").c_str(), nullptr, false);
        ASSERT_EQ(AddTreeNode(tree, node, GetRootTreeNode(tree)), 0);
        AppendItem(list, node);
        order << QString::fromStdString(name + ".mp3");
    }
    LayoutFileIO made;
    made.SetFSTreeMap(gui::treeMapOf(tree));
    made.SetFSListMap(gui::listMapOf(list));
    ClearList(list, false);
    termList(list);
    termTree(tree);

    window->loadLayout(made);
    ASSERT_EQ(PlayList(), order);
    EXPECT_EQ(Model().nodesToEncodeArray().size(), size_t{kFiles});
    const auto saveSwapped = [this](LayoutFileIO& file) {
        Model().swapDictWithTree();
        gui::Mp3WinCtlr::comparisonsOfSaveForTesting() = 0;
        window->saveLayout(file);
        Model().swapDictWithTree();
    };
    LayoutFileIO saved;
    saveSwapped(saved);
    // A search of the files per entry would compare about kFiles * kFiles / 2 times.
    EXPECT_LE(gui::Mp3WinCtlr::comparisonsOfSaveForTesting(), size_t{2 * kFiles});

    NewWindow();
    window->loadLayout(saved);
    EXPECT_EQ(PlayList(), order);
    LayoutFileIO again;
    saveSwapped(again);
    EXPECT_EQ(again.FSTreeMap(), saved.FSTreeMap());
    EXPECT_EQ(again.FSListMap(), saved.FSListMap());
}

TEST_F(Mp3LayoutTest, ClosingDeletesTheTemporaryOutputsAndNothingElse) {
    // A source inside a folder of the temporary folder's name elsewhere.
    const fs::path lookalike = dir.Path() / TempFolderMgr::kApplicationFolderName / "keep.wav";
    fs::create_directories(lookalike.parent_path());
    fs::copy_file(Tone("in/song.wav"), lookalike);
    ASSERT_TRUE(DropFiles({QString(TempFolderMgr::kApplicationFolderName) + "/keep.wav"}));
    // Swapped, the map holds the source: it survives as well.
    Model().swapDictWithTree();
    window.reset();
    EXPECT_TRUE(fs::exists(lookalike));
    NewWindow();
    ASSERT_TRUE(DropFiles({QString(TempFolderMgr::kApplicationFolderName) + "/keep.wav"}));
    ASSERT_TRUE(Model().giveOutputs());
    const QString second = Model().encodeNodeDict().begin()->second;
    QFile encoded(second);  // as the encoder makes it
    ASSERT_TRUE(encoded.open(QIODevice::WriteOnly));
    encoded.close();
    window.reset();
    // The output goes, and the folder named for the layout's outputs with it.
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(second).path()));
    EXPECT_TRUE(fs::exists(lookalike));
}

}  // namespace mp3layouttest
}  // namespace mp3windowtest
