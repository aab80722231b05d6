// An audio project's fields in its file: tracks, pauses, disc and track CD-Text, the filter,
// the title and the destination equal on reopening, through the program's document.

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>

#include <sys/stat.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "GUI/Documents/AudioDoc.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "tests/GUI/AudioWindow/AudioWindowFixture.h"
#include "tests/support/SoundBytes.h"

namespace audiowindowtest {
namespace audioprojectfile {

using namespace platform::emulator;
using platform::kit::PopUpButton;
using platform::kit::TextField;

// Builds audio projects in a window, stores them, and compares what a second window holds with
// what the first was given. Tracks are appended to the list as nodes, and setupNodeInfo gives each
// its record before pauses or CD-Text are set on it. The document is then written, all documents
// are closed, and the file is opened through the program or read directly into an AudioDoc. The
// image-writer test skips the disk and carries the settings from window to window in a
// LayoutFileIO.
class AudioProjectFileTest : public AudioWindowFixture {
  protected:
    // The cast of a null document is null as well, so a failed open and a document of another kind
    // both end as a null window, which the tests catch with ASSERT_NE.
    static gui::AudioWinCtlr* WindowOfDocument(gui::ProjectDocument* document) {
        auto* audio = dynamic_cast<gui::AudioDoc*>(document);
        return audio != nullptr ? audio->layoutWindow() : nullptr;
    }
    static int Selected(gui::AudioWinCtlr& w, const char* popUp) {
        return w.outlet<PopUpButton>(QString::fromLatin1(popUp))->indexOfSelectedItem();
    }
};

TEST_F(AudioProjectFileTest, AProjectReopensAsItWasSaved) {
    const uint32_t recorder = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Tone("one.wav", 1.0);
    Tone("two.wav", 2.0);
    Tone("three.wav", 1.0);
    gui::ProjectDocument* document = NewDocument(QStringLiteral("Audio CD"));
    gui::AudioWinCtlr* w = WindowOfDocument(document);
    ASSERT_NE(w, nullptr);
    gui::AudioLayoutCtlr& list = *w->audioList();
    for (const char* name : {"one.wav", "two.wav", "three.wav"}) {
        FS_Node* node = initNode(PathOf(name).toUtf8().constData(), name, nullptr, false);
        AppendItem(list.listData(), node);
        // The record has to exist before the CD-Text lines below write into it through
        // TrackRecord. This call also turns an unset pause into 2, so the pauses are chosen after
        // the loop.
        list.setupNodeInfo(node);
    }
    // Track 0 is left alone, so its pause stays at the default 2; the other two get the lowest
    // value of the column and one from its middle.
    SetPauseLength(NodeAtIndex(list.listData(), 1), 0);
    SetPauseLength(NodeAtIndex(list.listData(), 2), 5);
    gui::StoreCDTextField(list.getDiscCDText()->title, QStringLiteral("Night Ferry"));
    gui::StoreCDTextField(list.getDiscCDText()->performer, QStringLiteral("The Lanterns"));
    gui::StoreCDTextField(gui::TrackRecord(NodeAtIndex(list.listData(), 1))->cdTextTitle,
                          QStringLiteral("Harbour Song"));
    gui::StoreCDTextField(gui::TrackRecord(NodeAtIndex(list.listData(), 2))->cdTextComposer,
                          QStringLiteral("Ben Ruiz"));
    w->outlet<PopUpButton>(QStringLiteral("audioFilterButton"))->selectItemAtIndex(2);
    w->outlet<TextField>(QStringLiteral("audioTitleField"))->setStringValue("Ferry Songs");
    ProjectWindowFixture::ChooseDestination(*w, recorder);
    const QString path = PathOf("songs.qmaudio");
    ASSERT_TRUE(document->writeToFile(path, QStringLiteral("Audio CD")));
    // Closed before reopening, so the values compared below come from the file and not from the
    // window that wrote them. The pointers and references into the first window are not used after
    // this.
    platform::kit::DocumentController::shared().closeAllDocuments();

    gui::AudioWinCtlr* reopened = WindowOfDocument(OpenDocument(path));
    ASSERT_NE(reopened, nullptr);
    FS_List* tracks = reopened->ALgetAudioListRef();
    ASSERT_EQ(SizeOfList(tracks), 3u);
    const char* titles[] = {"one.wav", "two.wav", "three.wav"};
    const int16_t pauses[] = {2, 0, 5};
    for (uint16_t i = 0; i < 3; ++i) {
        FS_Node* node = NodeAtIndex(tracks, i);
        EXPECT_STREQ(GetTitleNode(node), titles[i]);
        EXPECT_EQ(QString::fromUtf8(GetFullPathNameNode(node)), PathOf(titles[i]));
        EXPECT_EQ(GetPauseLength(node), pauses[i]);
    }
    EXPECT_EQ(gui::TrackRecord(NodeAtIndex(tracks, 1))->seconds, 2u);
    EXPECT_STREQ(gui::TrackRecord(NodeAtIndex(tracks, 1))->cdTextTitle, "Harbour Song");
    EXPECT_STREQ(gui::TrackRecord(NodeAtIndex(tracks, 2))->cdTextComposer, "Ben Ruiz");
    const AudioCDText& disc = *reopened->audioList()->getDiscCDText();
    EXPECT_STREQ(disc.title, "Night Ferry");
    EXPECT_STREQ(disc.performer, "The Lanterns");
    EXPECT_EQ(Selected(*reopened, "audioFilterButton"), 2);
    EXPECT_EQ(reopened->outlet<TextField>(QStringLiteral("audioTitleField"))->stringValue(),
              "Ferry Songs");
    EXPECT_EQ(reopened->dstDriveRef, recorder);
    EXPECT_EQ(reopened->numTracks, 3);
    // Sounds of 1 + 2 + 1 seconds and pauses of 2 + 0 + 5 make 11, so the pause before the first
    // track counts towards the total too.
    EXPECT_EQ(reopened->totalTimeInSeconds, 4u + 2 + 0 + 5);
}

// A file may hold any 16-bit pause: each is held to what the Pause column offers (0 to 10, 2
// for unset), and the column, the burn and the disc's total time all count that value.
TEST_F(AudioProjectFileTest, PausesFromAFileAreHeldToTheColumnsRange) {
    PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    const std::vector<std::string> names = {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"};
    for (const std::string& name : names)
        Tone(name, 1.0);
    gui::ProjectDocument* document = NewDocument(QStringLiteral("Audio CD"));
    gui::AudioWinCtlr* w = WindowOfDocument(document);
    ASSERT_NE(w, nullptr);
    gui::AudioLayoutCtlr& list = *w->audioList();
    // Row 0 keeps a plain 2, because the first track shows 2 whatever is stored. The odd values
    // start at row 1: the two ends of int16_t, the unset mark -1, and 11, one past the range.
    const int16_t stored[] = {2, -32768, 32767, -1, 11};
    for (size_t i = 0; i < names.size(); ++i) {
        FS_Node* node = initNode(PathOf(names[i]).toUtf8().constData(), names[i].c_str(), nullptr,
                                 false);
        AppendItem(list.listData(), node);
        list.setupNodeInfo(node);
        // This has to follow setupNodeInfo, which would turn the -1 into 2 before the file is
        // written.
        SetPauseLength(node, stored[i]);  // as another writer of the file left it
    }
    const QString path = PathOf("pauses.qmaudio");
    ASSERT_TRUE(document->writeToFile(path, QStringLiteral("Audio CD")));
    platform::kit::DocumentController::shared().closeAllDocuments();

    gui::AudioWinCtlr* reopened = WindowOfDocument(OpenDocument(path));
    ASSERT_NE(reopened, nullptr);
    gui::AudioLayoutCtlr& tracks = *reopened->audioList();
    // -32768 rises to 0, and 32767 and 11 fall to 10. -1 counts as unset and becomes 2, not the 0
    // that a plain clamp would give.
    const int shown[] = {2, 0, 10, 2, 10};
    uint64_t pauses = 0;
    for (int row = 0; row < 5; ++row) {
        const QVariant cell = tracks.tableViewObjectValueForTableColumnRow(
            *tracks.tableView(), QStringLiteral("Pause"), row);
        EXPECT_EQ(cell.toInt(), shown[row]) << row;
        // The node is checked beside the cell, so that the limit holds for the stored value and
        // not just for what the column displays.
        EXPECT_EQ(GetPauseLength(NodeAtIndex(tracks.listData(), static_cast<uint32_t>(row))),
                  shown[row])
            << row;
        pauses += static_cast<uint64_t>(cell.toInt());
    }
    // Five one-second tones plus 2 + 0 + 10 + 2 + 10 = 24 seconds of pause give 29, the 0:29 of
    // the label below.
    EXPECT_EQ(reopened->totalTimeInSeconds, 5u + pauses);
    auto* time = reopened->outlet<QLabel>(QStringLiteral("totalTimeField"));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->text(), QStringLiteral("0:29"));
}

// The tracks are measured as the file is read (on the opening's worker), not by the window:
// a file gone between the reading and the window keeps the length it was read with.
TEST_F(AudioProjectFileTest, TracksAreMeasuredWhileTheFileIsRead) {
    PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Tone("one.wav", 1.0);
    Tone("two.wav", 2.0);
    gui::ProjectDocument* document = NewDocument(QStringLiteral("Audio CD"));
    gui::AudioWinCtlr* w = WindowOfDocument(document);
    ASSERT_NE(w, nullptr);
    for (const char* name : {"one.wav", "two.wav"}) {
        FS_Node* node = initNode(PathOf(name).toUtf8().constData(), name, nullptr, false);
        AppendItem(w->audioList()->listData(), node);
        w->audioList()->setupNodeInfo(node);
    }
    const QString path = PathOf("measured.qmaudio");
    ASSERT_TRUE(document->writeToFile(path, QStringLiteral("Audio CD")));
    platform::kit::DocumentController::shared().closeAllDocuments();

    // The document is read and given its window by hand instead of through OpenDocument, which
    // leaves a gap between the two steps where a file can be removed.
    gui::AudioDoc read;
    ASSERT_TRUE(read.readFromFile(path, QStringLiteral("Audio CD")));
    // From here on two.wav cannot be measured, so the 2 seconds expected at the end must have been
    // taken during readFromFile.
    ASSERT_TRUE(QFile::remove(PathOf("two.wav")));
    read.makeWindowControllers();
    ASSERT_NE(read.layoutWindow(), nullptr);
    read.layoutWindow()->window();
    FS_List* tracks = read.layoutWindow()->ALgetAudioListRef();
    ASSERT_EQ(SizeOfList(tracks), 2u);
    EXPECT_EQ(gui::TrackRecord(NodeAtIndex(tracks, 0))->seconds, 1u);
    EXPECT_EQ(gui::TrackRecord(NodeAtIndex(tracks, 1))->seconds, 2u);
}

// A project naming files that cannot be burnt opens with each named, its reason beside it:
// gone, a pipe, a link to a device, a file of no sound. A whole WAV followed by bytes of no
// chunk is a track of its header's length, named nowhere.
TEST_F(AudioProjectFileTest, FilesThatCannotBeBurntAreNamedAsTheProjectOpens) {
    namespace fs = std::filesystem;
    // 2 * 44100 is two seconds' worth at 44.1 kHz. The 1 MiB of 0x7F bytes after it must neither
    // lengthen the track nor get it refused.
    dir.WriteFile("trailing.wav",
                  testsupport::WavBytes(2 * 44100) + std::string(size_t{1} << 20, '\x7F'));
    dir.WriteFile("words.wav", "words, not sound");
    // This file exists while the project is built and saved and is removed just before the
    // reopening, so it is missing for the opening alone.
    Tone("gone.wav", 1.0);
    // A plain open of a pipe for reading blocks until a writer comes, and none does here, so the
    // file has to be told by its type before its contents are asked for.
    ASSERT_EQ(::mkfifo(PathOf("pipe.wav").toUtf8().constData(), 0600), 0);
    // /dev/zero yields bytes without end. The entry itself is a link, so the device shows only
    // when the link is followed.
    fs::create_symlink("/dev/zero", dir.Path() / "zero.wav");
    gui::ProjectDocument* document = NewDocument(QStringLiteral("Audio CD"));
    gui::AudioWinCtlr* w = WindowOfDocument(document);
    ASSERT_NE(w, nullptr);
    const std::vector<std::pair<const char*, const char*>> named = {
        {"gone.wav", "Left Out Missing"},
        {"pipe.wav", "Not A Regular File"},
        {"zero.wav", "Not A Regular File"},
        {"words.wav", "Left Out Not Sound"}};
    for (const char* name : {"trailing.wav", "gone.wav", "pipe.wav", "zero.wav", "words.wav"}) {
        FS_Node* node = initNode(PathOf(name).toUtf8().constData(), name, nullptr, false);
        AppendItem(w->audioList()->listData(), node);
        w->audioList()->setupNodeInfo(node);
    }
    const QString path = PathOf("odd.qmaudio");
    ASSERT_TRUE(document->writeToFile(path, QStringLiteral("Audio CD")));
    platform::kit::DocumentController::shared().closeAllDocuments();
    ASSERT_TRUE(QFile::remove(PathOf("gone.wav")));

    // Counted once the project is built and saved, so the checks below see just the alerts of the
    // opening: a single one for all four files.
    const size_t before = alerts.shown().size();
    gui::AudioWinCtlr* reopened = WindowOfDocument(OpenDocument(path));
    ASSERT_NE(reopened, nullptr);
    FS_List* tracks = reopened->ALgetAudioListRef();
    // The unusable files keep their places in the list; the alert names them but does not take
    // them out.
    ASSERT_EQ(SizeOfList(tracks), 5u);
    EXPECT_EQ(gui::TrackRecord(NodeAtIndex(tracks, 0))->seconds, 2u);
    ASSERT_EQ(alerts.shown().size(), before + 1);
    EXPECT_EQ(alerts.shown().back().title, "Project Items Unusable Title");
    const QString message = alerts.shown().back().message;
    // A count of exactly 1 fails both for a file missing from the message and for one named twice.
    for (const auto& [name, reason] : named)
        EXPECT_EQ(message.count(PathOf(name) + ": " + reason), 1) << message.toStdString();
    EXPECT_FALSE(message.contains("trailing")) << message.toStdString();
    // The project itself is whole: a save may write over it.
    EXPECT_FALSE(reopened->document()->openedShort());
}

TEST_F(AudioProjectFileTest, TheImageWriterReopensWithItsPathAndARecorderStoresNone) {
    const uint32_t recorder = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    NewWindow();
    window->cdImageWriterPath = PathOf("disc.qrz");
    ChooseDestination(kImageFileDeviceRef);
    LayoutFileIO file;
    window->saveLayout(file);
    EXPECT_EQ(file.DstCDImagePath(), PathOf("disc.qrz"));
    EXPECT_EQ(file.DstVendor(), std::nullopt);
    auto reopened = std::make_unique<gui::AudioWinCtlr>();
    // The layout is handed over before window() is called, and the destination and path are read
    // only after it, once the file's values have been applied.
    reopened->setLayoutFile(std::make_shared<LayoutFileIO>(file));
    reopened->window();
    EXPECT_EQ(reopened->dstDriveRef, kImageFileDeviceRef);
    EXPECT_EQ(reopened->cdImageWriterPath, PathOf("disc.qrz"));

    // The test has not cleared the window's cdImageWriterPath, so the empty path stored below
    // shows that saving goes by the chosen destination and not by what the window still remembers.
    ChooseDestination(recorder);
    LayoutFileIO toRecorder;
    window->saveLayout(toRecorder);
    EXPECT_EQ(toRecorder.DstCDImagePath(), QString());
    // A file without a destination path keeps no stale path: the window's default stands.
    LayoutFileIO bare;
    auto fresh = std::make_unique<gui::AudioWinCtlr>();
    fresh->setLayoutFile(std::make_shared<LayoutFileIO>(bare));
    fresh->window();
    EXPECT_NE(fresh->cdImageWriterPath, PathOf("disc.qrz"));
}

}  // namespace audioprojectfile
}  // namespace audiowindowtest
