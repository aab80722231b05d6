// An audio project burnt from the window, read back by other tools: the exported disc through
// cd-info and its cue sheet, the drive through cdrdao over the interposer, each track's sound
// cut from the bin against an independent decode, and the same project as an own image.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "Engine/DiscImage/CDImageFile.h"
#include "GUI/Documents/AudioDoc.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "GUI/Services/TempFolderMgr.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "Platform/Media/AudioDecoder.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/AudioWindow/AudioWindowFixture.h"
#include "tests/Platform/Media/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace audiowindowtest {
namespace audioburnendtoend {

using namespace platform::emulator;
namespace fs = std::filesystem;

// One CD audio block is 588 stereo frames of 4 bytes, 2352 in total; 75 blocks make a second at
// 44.1 kHz.
constexpr size_t kBlock = 2352;

// What a track is given before the burn and is looked for afterwards. The pause is in seconds.
struct Track {
    const char* title;
    const char* performer;
    int16_t pause;
};
// The order matches `sources`, so one index serves both. The second track has no pause, which
// covers the case without an INDEX 00, and the third has 5 s, so that its pre-gap differs from the
// 2 s of the others.
const Track kTracks[] = {{"Morning Light", "Ada Marsh", 2},
                         {"Harbour Song", "The Lanterns", 0},
                         {"Quiet Hours", "Ben Ruiz", 5},
                         {"Last Ferry", "Ada Marsh", 2}};

// The INDEX 00 and INDEX 01 block of each track of a cue sheet (-1 where there is no 00).
struct CueIndexes {
    // Both vectors grow together, by one entry for a TRACK line, so index n means the same track
    // in both.
    std::vector<long> index0, index1;
};
// Reads a cue sheet line by line: a TRACK line opens an entry, and the INDEX lines after it fill
// that entry.
CueIndexes IndexesOf(const std::string& cue) {
    CueIndexes found;
    std::istringstream lines(cue);
    std::string line;
    while (std::getline(lines, line)) {
        int m = 0, s = 0, f = 0, n = -1;
        // The entry starts as -1 in both vectors, so an index the sheet leaves out keeps that
        // value.
        if (line.find("TRACK") != std::string::npos) {
            found.index0.push_back(-1);
            found.index1.push_back(-1);
        } else if (std::sscanf(line.c_str(), " INDEX %d %d:%d:%d", &n, &m, &s, &f) == 4 &&
                   !found.index1.empty()) {
            (n == 0 ? found.index0 : found.index1).back() = (m * 60 + s) * 75 + f;
        }
    }
    return found;
}

// The file as the program's decoder gives it for a burn: 44.1 kHz stereo, little-endian.
std::string ProgramDecode(const fs::path& file) {
    std::string pcm;
    MP3Reader* reader = initAudio(file.string().c_str());
    // An EXPECT is used because gtest's ASSERT macros need a function returning void. It does not
    // stop the function, hence the null check that follows.
    EXPECT_NE(reader, nullptr);
    if (reader == nullptr)
        return pcm;
    // The buffer holds the 16 blocks requested from the decoder in each call below; the two
    // numbers have to change together.
    std::vector<char> buffer(16 * kBlock);
    for (;;) {
        int bytes = 0;
        const int result = GetNextCDDABlock(reader, 16, buffer.data(), &bytes, 1);
        // The bytes are appended before the result is looked at, so sound delivered along with an
        // end code is kept. A negative count is raised to 0, as the cast would otherwise turn it
        // into a huge size.
        pcm.append(buffer.data(), static_cast<size_t>(std::max(bytes, 0)));
        if (result != 0 || bytes <= 0)
            break;
    }
    termAudio(reader);
    return pcm;
}

// `pcm` followed by zeros up to whole blocks.
std::string Padded(std::string pcm) {
    // Rounds up to whole blocks: 2353 bytes become (2353 + 2351) / 2352 = 2 blocks, or 4704 bytes,
    // while exactly 2352 stay as they are and an empty string stays empty.
    pcm.resize((pcm.size() + kBlock - 1) / kBlock * kBlock, '\0');
    return pcm;
}

// A test plugs its recorder and stores the reference in `recorder` before it calls the burn and
// export helpers, which look the drive up through it.
class AudioBurnEndToEndTest : public AudioWindowFixture {
  protected:
    // Builds the four-track project in the fixture's window through a drop, as a user would, and
    // then sets texts and pauses straight on the list's records. An ASSERT failing in here ends
    // this helper but not the test that called it.
    void MakeProject() {
        // The lengths cover both cases of padding. a.wav has 176700 frames, which is 300 blocks
        // and 300 frames over, so its last block is filled up with silence; c.wav has 220500,
        // exactly 375 blocks. b.wav is mono at half the rate and d.mp3 is compressed, so both need
        // converting on the way to the disc.
        sources = {
            audiotest::SoxTone(dir.Path() / "a.wav", 44100 * 4 + 300, 44100, 2),
            audiotest::SoxTone(dir.Path() / "b.wav", 22050 * 4 + 1000, 22050, 1),
            audiotest::SoxTone(dir.Path() / "c.wav", 44100 * 5, 44100, 2),
            audiotest::Sine(dir.Path() / "d.mp3", 4.2, 44100, 2, {"-c:a", "libmp3lame"}),
        };
        NewWindow();
        QStringList paths;
        for (const fs::path& source : sources)
            paths << QString::fromStdString(source.string());
        ASSERT_TRUE(Drop(List(), *FilesDrag(paths), -1));
        ASSERT_EQ(SizeOfList(List().listData()), 4u);
        AudioCDText& disc = *List().getDiscCDText();
        gui::StoreCDTextField(disc.title, QStringLiteral("Night Ferry"));
        gui::StoreCDTextField(disc.performer, QStringLiteral("The Lanterns"));
        for (uint16_t i = 0; i < 4; ++i) {
            // The pause is set through the node, while the texts go into the track record attached
            // to it.
            FS_Node* node = NodeAtIndex(List().listData(), i);
            SetPauseLength(node, kTracks[i].pause);
            AudioTrackInfo* info = gui::TrackRecord(node);
            gui::StoreCDTextField(info->cdTextTitle, QString::fromLatin1(kTracks[i].title));
            gui::StoreCDTextField(info->cdTextPerformer, QString::fromLatin1(kTracks[i].performer));
        }
    }
    // Burn, Burn Disc on the options sheet, the result, OK: in the test's window, or in a
    // document's.
    void BurnToRecorder() { BurnToRecorder(*window); }
    // The sheets and buttons are looked up in the window passed in, so the same steps work for a
    // window that belongs to a document and not to the fixture.
    void BurnToRecorder(gui::AudioWinCtlr& w) {
        const auto attached = [&w](const char* sheet) {
            return platform::kit::Sheet::isAttached(
                w.outlet<QDialog>(QString::fromLatin1(sheet)));
        };
        const auto button = [&w](const char* name) {
            return w.outlet<QPushButton>(QString::fromLatin1(name));
        };
        ProjectWindowFixture::ChooseDestination(w, recorder);
        ASSERT_TRUE(w.BSburnDisc(nullptr));
        Until([&] { return attached("burnOptionSheet"); }, "options sheet");
        // Done while the options sheet is open and before Burn Disc is clicked, since the click
        // starts the burn.
        TakeUnderrunProtection(w);
        button("BSburnDiscButton")->click();
        Until([&] { return attached("alertSheet"); }, "result sheet");
        // Just the start of the message is compared, so more text may follow it.
        EXPECT_TRUE(w.outlet<QLabel>(QStringLiteral("ASMsgField"))
                        ->text()
                        .startsWith(QStringLiteral("Burn Complete")));
        button("ASOkButton")->click();
        // The window stays busy until the result sheet has been dismissed. Waiting here means that
        // callers find the burn over when they export the disc.
        Until([&] { return !w.isBusy(); }, "idle");
    }

    // The recorder's disc exported into `out` (disc.cue beside its data), and cd-info's
    // reading of it.
    isotest::ToolResult ExportedDiscInfo(const fs::path& out) {
        // The folder has to exist before the export writes into it. A failed export is recorded
        // without stopping, so callers check the tool's exit code before they trust its output.
        fs::create_directories(out);
        std::string error;
        EXPECT_TRUE(ExportMedium(*registry->Recorder(IdOf(recorder))->CurrentMedium(), out.string(),
                                 &error))
            << error;
        // The CDDB lookup is turned off, so the result does not depend on a network service.
        return isotest::RunTool({"cd-info", "--no-device-info", "--no-cddb", "--cue-file",
                                 (out / "disc.cue").string()});
    }

    uint32_t recorder = 0;
    // Filled in the order of the tracks on the disc, so that sources[n] is the file behind track n
    // + 1.
    std::vector<fs::path> sources;
};

TEST_F(AudioBurnEndToEndTest, FourTracksWithTextAndPausesReadBackWhole) {
    recorder = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    MakeProject();
    BurnToRecorder();
    const fs::path out = dir.Path() / "disc";
    const isotest::ToolResult info = ExportedDiscInfo(out);
    ASSERT_EQ(info.exitCode, 0) << info.errors;
    // cd-info lists tracks by number, so finding "  1: " to "  4: " shows that the four are there.
    for (int n = 1; n <= 4; ++n)
        EXPECT_NE(info.output.find("  " + std::to_string(n) + ": "), std::string::npos);
    for (const Track& track : kTracks) {
        EXPECT_NE(info.output.find(std::string("TITLE: ") + track.title), std::string::npos)
            << info.output;
        // Ada Marsh performs two of the tracks, so for her this search shows that the name is
        // present, not that it stands on both.
        EXPECT_NE(info.output.find(std::string("PERFORMER: ") + track.performer),
                  std::string::npos);
    }
    EXPECT_NE(info.output.find("TITLE: Night Ferry"), std::string::npos);
    EXPECT_EQ(info.output.find(" data "), std::string::npos) << "audio tracks only";

    // The pauses stand as pre-gaps before each track's INDEX 01.
    const CueIndexes cue = IndexesOf(testsupport::ReadFile(out / "disc.cue"));
    // An ASSERT, because the lines below index the vectors up to the fourth track.
    ASSERT_EQ(cue.index1.size(), 4u);
    EXPECT_EQ(cue.index0[1], -1) << "no pause before track 2";
    // The pre-gap is as long as the pause set in the project: 5 s are 375 blocks here, and 2 s are
    // 150 for the next track.
    EXPECT_EQ(cue.index1[2] - cue.index0[2], 5 * 75);
    EXPECT_EQ(cue.index1[3] - cue.index0[3], 2 * 75);

    // Each track's sound is the source's decode, padded to its blocks: ffmpeg's for the
    // tracks at 44.1 kHz; the 22.05 kHz one is resampled by the program's decoder, whose own
    // decode the media tests compare with ffmpeg.
    const std::string bin = testsupport::ReadFile(out / "disc.bin");
    for (size_t n = 0; n < 4; ++n) {
        SCOPED_TRACE(kTracks[n].title);
        const long start = cue.index1[n];
        // A track's sound ends where the next pre-gap starts, or at the next INDEX 01 where there
        // is none, or at the end of the bin for the last track. Track 1 thus ends at
        // cue.index1[1], as track 2 has no INDEX 00, and track 2 ends at cue.index0[3 - 1], which
        // leaves out the 375 silent blocks of track 3's pause.
        const long end = n + 1 < 4
                             ? (cue.index0[n + 1] >= 0 ? cue.index0[n + 1] : cue.index1[n + 1])
                             : static_cast<long>(bin.size() / kBlock);
        const std::string expected =
            Padded(n == 1 ? ProgramDecode(sources[n]) : audiotest::FfmpegPcm(sources[n]));
        // Cue positions count blocks and the bin is cut by bytes, so both ends are scaled by the
        // block size.
        const std::string written = bin.substr(static_cast<size_t>(start) * kBlock,
                                               static_cast<size_t>(end - start) * kBlock);
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_EQ(written.size(), expected.size());
        // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print both strings,
        // hundreds of kilobytes of sound.
        EXPECT_TRUE(written == expected) << "the sound differs";
    }

    // cdrdao reads the same CD-Text from the drive.
    auto drive = registry->Recorder(IdOf(recorder));
    std::string error;
    const fs::path state = dir.Path() / "disc.state";
    // The drive's state is saved to a file because cdrdao runs in a process of its own and cannot
    // see the recorder held in this one. The description written below points to that file.
    drive->SetStateFile(state.string());
    ASSERT_TRUE(drive->SaveState(&error)) << error;
    const fs::path description = dir.Path() / "drives.txt";
    // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
    // file before the script reads it.
    std::ofstream(description) << "drive cd-recorder\nstate " << state.string() << "\n";
    const fs::path toc = dir.Path() / "read.toc";
    const isotest::ToolResult read = isotest::RunTool(
        {(testsupport::SourceDir() / "scripts/with-emulated-drives").string(), description.string(),
         "--", "cdrdao", "read-toc", "--device", "/dev/sr-emu0", toc.string()});
    ASSERT_EQ(read.exitCode, 0) << read.output << read.errors;
    const std::string tocText = testsupport::ReadFile(toc);
    for (const Track& track : kTracks) {
        // The quotes are part of the search, so a title that was cut short or lengthened does not
        // match.
        EXPECT_NE(tocText.find(std::string("TITLE \"") + track.title + "\""), std::string::npos)
            << tocText;
        EXPECT_NE(tocText.find(std::string("PERFORMER \"") + track.performer + "\""),
                  std::string::npos);
    }
    EXPECT_NE(tocText.find("TITLE \"Night Ferry\""), std::string::npos);
}

// Sound of kinds the decoder reads beyond the classic ones, met in a dropped folder beside an
// empty one, becomes tracks burnt whole: FLAC, and Sun audio for the kinds of PCM.
TEST_F(AudioBurnEndToEndTest, FlacAndSunAudioOfADroppedFolderReadBackWhole) {
    recorder = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    const fs::path folder = dir.Path() / "songs";
    // Creates the songs folder and the empty one inside it in a single call.
    fs::create_directories(folder / "empty");
    // Past a track's least length of 4 s, which shorter sound is padded to.
    sources = {audiotest::Sine(folder / "a.flac", 4.3, 44100, 2, {"-c:a", "flac"}),
               audiotest::Sine(folder / "b.au", 4.6, 44100, 2, {"-c:a", "pcm_s16be"})};
    NewWindow();
    // Counted before the drop, as the alert may come up at any moment after it.
    const size_t before = alerts.shown().size();
    ASSERT_TRUE(Drop(List(), *FilesDrag({QString::fromStdString(folder.string())}), -1));
    ASSERT_EQ(SizeOfList(List().listData()), 2u);
    // The empty folder is named, nothing else.
    Until([&] { return alerts.shown().size() > before; }, "the left-out alert");
    // The path of the empty folder begins with the path of the dropped one, so the dropped path
    // occurs once for it. A second occurrence would mean that one of the songs was named as left
    // out as well.
    EXPECT_EQ(alerts.shown().back().message.count(QString::fromStdString(folder.string())), 1)
        << alerts.shown().back().message.toStdString();
    BurnToRecorder();
    const fs::path out = dir.Path() / "disc";
    const isotest::ToolResult info = ExportedDiscInfo(out);
    ASSERT_EQ(info.exitCode, 0) << info.errors;
    EXPECT_NE(info.output.find("  2: "), std::string::npos) << info.output;
    // Together with the line above this fixes the count at two tracks: the empty folder added
    // none.
    EXPECT_EQ(info.output.find("  3: "), std::string::npos) << info.output;
    EXPECT_EQ(info.output.find(" data "), std::string::npos) << "audio tracks only";
    const CueIndexes cue = IndexesOf(testsupport::ReadFile(out / "disc.cue"));
    ASSERT_EQ(cue.index1.size(), 2u);
    const std::string bin = testsupport::ReadFile(out / "disc.bin");
    for (size_t n = 0; n < 2; ++n) {
        SCOPED_TRACE(sources[n].filename().string());
        const long start = cue.index1[n];
        // The first track ends at the second one's pre-gap if it has one, else at its INDEX 01;
        // the second runs to the end of the bin.
        const long end = n == 0 ? (cue.index0[1] >= 0 ? cue.index0[1] : cue.index1[1])
                                : static_cast<long>(bin.size() / kBlock);
        const std::string expected = Padded(audiotest::FfmpegPcm(sources[n]));
        const std::string written = bin.substr(static_cast<size_t>(start) * kBlock,
                                               static_cast<size_t>(end - start) * kBlock);
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected) << "the sound differs";
    }
}

// A song the list converted is kept in the project as the user's file: reopened once the
// program's temporary files went, as at the next start, the track names that file with its
// length and burns the very sound the conversion gave.
TEST_F(AudioBurnEndToEndTest, AConvertedSongReopensAsTheUsersFileAndBurnsTheSame) {
    recorder = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    // The name carries a non-ASCII letter, written as its two UTF-8 bytes, so the path must
    // survive being saved and read back. At 48 kHz and in AAC, the song needs converting before it
    // can be burnt.
    const fs::path song =
        audiotest::Sine(dir.Path() / "Caf\xC3\xA9 song.m4a", 4.4, 48000, 2, {"-c:a", "aac"});
    auto* document = dynamic_cast<gui::AudioDoc*>(NewDocument(QStringLiteral("Audio CD")));
    ASSERT_NE(document, nullptr);
    // This reference and the node taken from the list below belong to the document, so they must
    // not be used once the documents are closed.
    gui::AudioLayoutCtlr& list = *document->layoutWindow()->audioList();
    ASSERT_TRUE(Drop(list, *FilesDrag({QString::fromStdString(song.string())}), -1));
    // Both conditions are needed: the track has to be in the list and the queue has to have
    // finished with it.
    Until([&] { return SizeOfList(list.listData()) == 1 &&
                       !list.workers().conversionQueue().isConverting(); },
          "the conversion");
    FS_Node* converted = NodeAtIndex(list.listData(), 0);
    const fs::path aiff = GetFullPathNameNode(converted);
    // Makes sure that the track really plays from a converted temporary file; without that the
    // rest of the test would prove nothing.
    ASSERT_TRUE(gui::tmpFolderMgr->isInsideTempFolder(QString::fromStdString(aiff.string())));
    const uint32_t seconds = gui::TrackRecord(converted)->seconds;
    // The song of 4.4 s is recorded as 4 whole seconds.
    EXPECT_EQ(seconds, 4u);
    // The expected sound is decoded now, while the converted file still exists; it is deleted
    // below.
    const std::string sound = Padded(ProgramDecode(aiff));
    const QString project = QString::fromStdString((dir.Path() / "mixtape.qmaudio").string());
    ASSERT_TRUE(document->writeToFile(project, QStringLiteral("Audio CD")));
    // The order matters: the documents are closed, then their workers are waited for, and the
    // temporary files go last, so no worker is still using a file when it is removed.
    platform::kit::DocumentController::shared().closeAllDocuments();
    Until([] { return platform::kit::liveWorkers() == 0; }, "workers ended");
    gui::tmpFolderMgr->removeAllTempFolders();
    // With the converted file gone, the reopened project cannot fall back on it and has to convert
    // the song again.
    ASSERT_FALSE(fs::exists(aiff));

    auto* reopened = dynamic_cast<gui::AudioDoc*>(OpenDocument(project));
    ASSERT_NE(reopened, nullptr);
    gui::AudioWinCtlr& w = *reopened->layoutWindow();
    FS_List* tracks = w.ALgetAudioListRef();
    ASSERT_EQ(SizeOfList(tracks), 1u);
    FS_Node* track = NodeAtIndex(tracks, 0);
    // The project has to name the song the user dropped and not the deleted temporary file.
    EXPECT_EQ(fs::path(GetFullPathNameNode(track)), song);
    EXPECT_EQ(gui::TrackRecord(track)->seconds, seconds);
    BurnToRecorder(w);
    const fs::path out = dir.Path() / "disc";
    ASSERT_EQ(ExportedDiscInfo(out).exitCode, 0);
    const CueIndexes cue = IndexesOf(testsupport::ReadFile(out / "disc.cue"));
    ASSERT_EQ(cue.index1.size(), 1u);
    const std::string bin = testsupport::ReadFile(out / "disc.bin");
    // With a single track the sound runs from INDEX 01 to the end of the bin, so no end position
    // is needed.
    const std::string written = bin.substr(static_cast<size_t>(cue.index1[0]) * kBlock);
    EXPECT_EQ(written.size(), sound.size());
    EXPECT_TRUE(written == sound) << "the sound differs";
}

TEST_F(AudioBurnEndToEndTest, TheSameProjectAsAnOwnImageReadsBack) {
    recorder = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    MakeProject();
    const std::string image = (dir.Path() / "songs.qrz").string();
    ChooseDestination(kImageFileDeviceRef);
    // The path is set before the burn, which for an image file goes straight to the result without
    // an options sheet.
    window->cdImageWriterPath = QString::fromStdString(image);
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    EXPECT_EQ(window->outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->text(), "No Errors");
    Button("ASOkButton")->click();
    Until([&] { return !window->isBusy(); }, "idle");

    CDImageFile file(false);
    ASSERT_EQ(file.Open(image.c_str(), false), 0);
    uint16_t sessions = 0;
    uint16_t tracks = 0;
    file.CDImageInfo(&sessions, &tracks);
    ASSERT_EQ(tracks, 4u);
    void* text = nullptr;
    unsigned long textSize = 0;
    // The text arrives in a buffer that the caller has to release, which is done with std::free
    // below; freeing a null pointer is harmless if there was no text.
    file.GetCDTextRawData(&text, &textSize);
    EXPECT_NE(text, nullptr) << "the CD-Text went into the image";
    std::free(text);
    for (uint16_t n = 0; n < tracks; ++n) {
        SCOPED_TRACE(kTracks[n].title);
        QRZTRACK track;
        // Tracks in the image count from 1, while kTracks and sources count from 0.
        ASSERT_EQ(file.GetTrackInfo(n + 1, &track), 0);
        EXPECT_EQ(track.modeCode, 0);
        unsigned long blockSize = 0;
        // Opening a track selects it for ReadData and gives its length in blocks, so it has to
        // come before the read.
        const uint32_t blocks = file.OpenTrack(n + 1, &blockSize);
        ASSERT_EQ(blockSize, kBlock);
        std::string data(blocks * kBlock, '\0');
        ASSERT_EQ(file.ReadData(data.data(), blocks), blocks);
        const std::string pcm =
            n == 1 ? ProgramDecode(sources[n]) : audiotest::FfmpegPcm(sources[n]);
        // The track's sound, in the image's byte order, then silence.
        const std::string swapped = audiotest::Swapped(pcm);
        // Whatever stands before the sound is skipped by counting back from the end. If track 3 is
        // stored with its pause, that is 375 blocks of silence and 375 of sound, and the cut
        // starts at block 375. The length is that of the unpadded sound, so the filling at the end
        // is left out.
        const std::string head = data.substr(data.size() - Padded(pcm).size(), pcm.size());
        EXPECT_TRUE(head == pcm || head == swapped) << "the sound differs";
    }
    file.Close();
}

}  // namespace audioburnendtoend
}  // namespace audiowindowtest
