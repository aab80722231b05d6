// Mixed-mode and CD-Extra layouts burnt from their windows to an emulated CD-R, exported and
// read back by cd-info and isoinfo: the track order, the sessions, the data files and the
// audio samples.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <regex>
#include <utility>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Burn/ThreadCreation.h"
#include "Engine/BurnThreads/BurnStart.h"
#include "Engine/Planning/CopyPlan.h"
#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/AudioLayout/AudioTrackWorkers.h"
#include "GUI/AudioWorkers/AacConversionQueue.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Tables/DropTarget.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/MixedWindow/MixedWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"
#include "tests/Platform/Media/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace mixedwindowtest {
namespace dataaudioburnendtoend {

namespace fs = std::filesystem;
using namespace platform::emulator;

// The bin file is made of raw sectors of this size, so a sector number from the cue sheet times
// 2352 is a byte offset.
constexpr size_t kRawSector = 2352;

struct CueTrack {
    int number;
    std::string mode;
    uint32_t start;  // INDEX 01, in sectors of the bin file
};

// The tracks of an exported cue sheet (one bin file).
std::vector<CueTrack> CueTracks(const std::string& cue) {
    std::vector<CueTrack> tracks;
    const std::regex track(R"(TRACK (\d+) (\S+))"), index(R"(INDEX 01 (\d+):(\d+):(\d+))");
    std::smatch m;
    std::string::const_iterator at = cue.begin();
    // Each turn finds a TRACK line and then the first INDEX 01 after it, which relies on each
    // track having one before the next TRACK. An INDEX 00, the start of a pre-gap, does not match
    // and is passed over.
    while (std::regex_search(at, cue.end(), m, track)) {
        CueTrack t{std::stoi(m[1]), m[2], 0};
        at = m.suffix().first;
        std::smatch i;
        // The time is minutes, seconds and frames at 75 frames a second: 00:04:10 becomes 4 * 75 +
        // 10, sector 310. Without a match the start stays 0.
        if (std::regex_search(at, cue.end(), i, index))
            t.start = static_cast<uint32_t>((std::stoi(i[1]) * 60 + std::stoi(i[2])) * 75 +
                                            std::stoi(i[3]));
        tracks.push_back(t);
    }
    return tracks;
}

// The checks lean on the base fixture's state: pcm holds the expected samples in track order, and
// dir holds both the source data files and the exports.
class DataAudioBurnEndToEndTest : public MixedWindowFixture {
  protected:
    // Burn Disc on the options sheet; then the written disc as files in "disc": in the test's
    // window, or in a document's.
    fs::path BurnAndExport(deviceRef drive, bool sao = false) {
        return BurnAndExport(*window, drive, sao);
    }
    // Drives the window as a user would, waiting for each sheet before touching its controls,
    // because the sheets come up only while events are pumped. The export always goes to the same
    // folder, so a test that burns twice has to move the first result away.
    fs::path BurnAndExport(gui::DataAudioWinCtlr& w, deviceRef drive, bool sao = false) {
        const auto attached = [&w](const char* sheet) {
            return platform::kit::Sheet::isAttached(w.outlet<QDialog>(QString::fromLatin1(sheet)));
        };
        const auto button = [&w](const char* name) {
            return w.outlet<QPushButton>(QString::fromLatin1(name));
        };
        ProjectWindowFixture::ChooseDestination(w, drive);
        w.BSburnDisc(nullptr);
        Until([&] { return attached("burnOptionSheet"); }, "the options sheet");
        // With verifying off the burn ends after the writing; the exported disc is what the tests
        // check.
        w.outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"))->setChecked(false);
        TakeUnderrunProtection(w);
        // Setting the box from code sends no click, so the window's handler for the switch is
        // called by hand.
        if (sao) {
            w.outlet<QCheckBox>(QStringLiteral("BSsaoSwitch"))->setChecked(true);
            w.BStoggleUseSAO(nullptr);
        }
        button("BSburnDiscButton")->click();
        Until([&] { return attached("alertSheet"); }, "the result sheet");
        // This check does not stop the run, so a failed burn is still exported and its sheet is
        // still closed.
        EXPECT_EQ(w.outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->text(), "No Errors");
        const fs::path out = dir.Path() / "disc";
        fs::create_directories(out);
        std::string error;
        // The medium is taken straight from the emulated recorder. The null test comes first in
        // the condition, so an empty drive fails the check instead of being dereferenced.
        const auto medium = registry->Recorder(IdOf(drive))->CurrentMedium();
        EXPECT_TRUE(medium != nullptr && ExportMedium(*medium, out.string(), &error)) << error;
        button("ASOkButton")->click();
        // The window stays busy for a while after the sheet's OK. Waiting for idle lets the caller
        // burn again from the same window or close it.
        Until([&] { return !w.isBusy(); }, "idle");
        // Setting this variable to a folder keeps a copy of the disc after the test's own folder
        // is gone. Each later burn overwrites files of the same name there, so it is best used
        // with a single test.
        if (qEnvironmentVariableIsSet("QM_KEEP_DISC"))
            fs::copy(out, qEnvironmentVariable("QM_KEEP_DISC").toStdString(),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return out;
    }
    // Each audio track's samples as the bin file holds them equal the source's.
    void ExpectAudio(const std::string& bin, const std::vector<CueTrack>& audio) {
        // The counts must agree before pcm is indexed by track. The caller passes audio tracks
        // only, in disc order, which has to be the order of pcm.
        ASSERT_EQ(audio.size(), pcm.size());
        for (size_t i = 0; i < audio.size(); ++i) {
            // For a start at sector 310 the samples begin at byte 729120.
            const size_t at = size_t{audio[i].start} * kRawSector;
            // Comparing from an offset beyond the end of the string would throw, so the range is
            // checked first.
            ASSERT_LE(at + pcm[i].size(), bin.size());
            // Only the source's own length is compared, so padding up to the end of the last
            // sector does not matter. Comparing inside EXPECT_TRUE keeps megabytes of samples out
            // of a failure message.
            EXPECT_TRUE(bin.compare(at, pcm[i].size(), pcm[i]) == 0) << "track " << audio[i].number;
        }
    }
    // The data files read back from an ISO image by isoinfo's Joliet names.
    void ExpectDataFiles(const fs::path& iso, const std::vector<std::string>& extra = {}) {
        // -J reads the Joliet tree, where the names keep their case and length; the paths below
        // would not match the plain ISO 9660 names.
        std::vector<std::string> args{"isoinfo", "-J", "-i", iso.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        for (const char* file : {"/readme.txt", "/Folder/numbers.bin"}) {
            std::vector<std::string> read = args;
            read.insert(read.end(), {"-x", file});
            // With -x, isoinfo writes the file's contents to its standard output, which is then
            // compared byte for byte with the source under "data".
            const auto got = isotest::RunTool(read);
            EXPECT_EQ(got.exitCode, 0) << got.errors;
            EXPECT_TRUE(got.output ==
                        testsupport::ReadFile(dir.Path() / ("data" + std::string(file))))
                << file;
        }
    }
};

TEST_F(DataAudioBurnEndToEndTest, AMixedModeDiscHoldsTheDataTrackFirstThenTheAudioTracks) {
    const deviceRef drive = PlugAndLaunch(MakeBlankMedium(BlankKind::CdR));
    NewWindow<gui::MixedModeWinCtlr>();
    LoadData();
    AddTracks(2);
    const fs::path out = BurnAndExport(drive);

    // cd-info is an outside reader of the cue sheet: its exit code shows that the exported layout
    // makes sense to a program other than this one.
    const auto info = isotest::RunTool(
        {"cd-info", "--no-device-info", "--no-cddb", "--cue-file", (out / "disc.cue").string()});
    ASSERT_EQ(info.exitCode, 0) << info.errors;
    const std::vector<CueTrack> tracks = CueTracks(testsupport::ReadFile(out / "disc.cue"));
    ASSERT_EQ(tracks.size(), 3u) << info.output;
    // Any data mode will do here, while the CD Extra test below insists on MODE2.
    EXPECT_NE(tracks[0].mode.find("MODE"), std::string::npos);
    EXPECT_EQ(tracks[1].mode, "AUDIO");
    EXPECT_EQ(tracks[2].mode, "AUDIO");
    EXPECT_NE(info.output.find("data"), std::string::npos) << info.output;
    ExpectDataFiles(out / "disc.iso");
    // The data track is left out, so that the first audio track meets pcm[0].
    ExpectAudio(testsupport::ReadFile(out / "disc.bin"), {tracks[1], tracks[2]});
}

// Track at once (the window's default) and session at once: the data session lies where the
// engine planned its file system, behind the audio tracks and their run-out.
class CDExtraBurnTest : public DataAudioBurnEndToEndTest, public testing::WithParamInterface<bool> {};

TEST_P(CDExtraBurnTest, ACDExtraDiscHoldsTheAudioSessionFirstThenTheDataSession) {
    const deviceRef drive = PlugAndLaunch(MakeBlankMedium(BlankKind::CdR));
    NewWindow<gui::CDExtraWinCtlr>();
    LoadData();
    AddTracks(2);
    const fs::path out = BurnAndExport(drive, GetParam());

    const std::string cue = testsupport::ReadFile(out / "disc.cue");
    const std::vector<CueTrack> tracks = CueTracks(cue);
    ASSERT_EQ(tracks.size(), 3u) << cue;
    EXPECT_EQ(tracks[0].mode, "AUDIO");
    EXPECT_EQ(tracks[1].mode, "AUDIO");
    EXPECT_NE(tracks[2].mode.find("MODE2"), std::string::npos) << cue;
    const auto info = isotest::RunTool(
        {"cd-info", "--no-device-info", "--no-cddb", "--cue-file", (out / "disc.cue").string()});
    ASSERT_EQ(info.exitCode, 0) << info.errors;
    // cd-info works this name out from the disc's layout and file system, so it checks the order
    // of the sessions as well as the track modes.
    EXPECT_NE(info.output.find("CD-Plus/Extra"), std::string::npos) << info.output;
    ExpectAudio(testsupport::ReadFile(out / "disc.bin"), {tracks[0], tracks[1]});
    // The second session's file system, read from the session's start on.
    const auto medium = registry->Recorder(IdOf(drive))->CurrentMedium();
    ASSERT_EQ(medium->tracks.size(), 3u);
    EXPECT_EQ(medium->tracks[2].session, 2);
    // The file system of a later session holds addresses counted from the start of the disc. -T
    // tells isoinfo where the session begins, so that it finds the volume descriptors there and
    // not near sector 0.
    ExpectDataFiles(out / "disc.iso", {"-T", std::to_string(medium->tracks[2].start)});
}

// Bool() runs each test of the suite twice, with false for track at once and true for session at
// once.
INSTANTIATE_TEST_SUITE_P(WriteModes, CDExtraBurnTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "SessionAtOnce" : "TrackAtOnce";
                         });

// An image destination needs no disc: the press goes straight to the checks, and the wait for
// them starts the burn into the image file.
TEST_F(DataAudioBurnEndToEndTest, ABothPartsLayoutBurnsIntoAnImageFile) {
    PlugAndLaunch(MakeBlankMedium(BlankKind::CdR));
    NewWindow<gui::CDExtraWinCtlr>();
    LoadData();
    AddTracks(2);
    ChooseDestination(kImageFileDeviceRef);
    const fs::path image = dir.Path() / "both.qrz";
    // The path has to be set before the press, as this route shows no options sheet on which to
    // wait.
    window->cdImageWriterPath = QString::fromStdString(image.string());
    window->BSburnDisc(nullptr);
    Until([&] { return Attached("alertSheet"); }, "the result sheet");
    EXPECT_EQ(window->outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->text(), "No Errors");
    Button("ASOkButton")->click();
    Until([&] { return !window->isBusy(); }, "idle");
    ASSERT_TRUE(fs::exists(image));
    // One second of CD audio is 176400 bytes, so the image must hold more than two seconds' worth;
    // an empty file or a bare header fails.
    EXPECT_GT(fs::file_size(image), 2 * 176400u);
}

// The window's own image of a CD Extra burnt to a blank is the disc the window burns
// directly: the same tracks, pre-gaps and sessions in the table of contents.
class CDExtraImageTest : public DataAudioBurnEndToEndTest,
                         public testing::WithParamInterface<bool> {};

TEST_P(CDExtraImageTest, ACDExtraImageBurnsTheDirectBurnsDisc) {
    const bool sao = GetParam();
    // The second recorder is plugged in before the launch, so both drives are there when the
    // program starts.
    const deviceRef copyDrive = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    const deviceRef drive = PlugAndLaunch(MakeBlankMedium(BlankKind::CdR));
    NewWindow<gui::CDExtraWinCtlr>();
    LoadData();
    AddTracks(2);
    const fs::path direct = dir.Path() / "direct";
    // The image's disc is compared with this export at the end, so it is moved out of the shared
    // "disc" folder under a name of its own.
    fs::rename(BurnAndExport(drive, sao), direct);

    ChooseDestination(kImageFileDeviceRef);
    const fs::path image = dir.Path() / "extra.qrz";
    window->cdImageWriterPath = QString::fromStdString(image.string());
    window->BSburnDisc(nullptr);
    Until([&] { return Attached("alertSheet"); }, "the image's result sheet");
    Button("ASOkButton")->click();
    Until([&] { return !window->isBusy(); }, "idle");

    BP_RuntimeSharedData* shared = nullptr;
    // The route sits above the low eight bits, which hold the layout. The call also fills in
    // shared, through which the progress and the result are read below.
    const BPRef ref = BP_Create(kRouteImageFileToRecorders << 8 | kLayoutDeviceCopy, &shared, 1);
    ASSERT_NE(ref, 0u);
    BP_SetSrcDevice(ref, kImageFileDeviceRef);
    BP_SetSrcImageFilePath(ref, image.c_str(), kSourceOwnImage, 0);
    BP_SetDstDevice(ref, copyDrive);
    // The copy uses the same write mode as the direct burn; with different modes the two tables of
    // contents could not be expected to agree.
    BP_SetSAO(ref, sao);
    BP_SetThreadCreatorCallback(ref, TC_ThreadCreateCB);
    ASSERT_EQ(BP_Burn(ref), 0);
    // BP_Burn only starts the work, so its 0 says nothing about the result. The wait is for the
    // end of the burn and for the last thread to go, because BP_Delete must not take the handle
    // from under a running thread.
    Until([&] { return BP_HasBurnEnded(shared) && TC_RunningThreadCount() == 0; }, "the copy");
    // The writer's error is read while the handle still exists.
    EXPECT_EQ(shared->writers[0].errorCode.load(), 0);
    BP_Delete(ref);

    const auto want = registry->Recorder(IdOf(drive))->CurrentMedium();
    const auto got = registry->Recorder(IdOf(copyDrive))->CurrentMedium();
    ASSERT_TRUE(want != nullptr && got != nullptr);
    // Equal counts are required first, since the loop indexes both discs by the same number.
    ASSERT_EQ(got->tracks.size(), want->tracks.size());
    for (size_t t = 0; t < want->tracks.size(); ++t) {
        SCOPED_TRACE("track " + std::to_string(t + 1));
        EXPECT_EQ(got->tracks[t].start, want->tracks[t].start);
        EXPECT_EQ(got->tracks[t].pregap, want->tracks[t].pregap);
        EXPECT_EQ(got->tracks[t].session, want->tracks[t].session);
    }
    ASSERT_EQ(got->sessions.size(), want->sessions.size());
    for (size_t s = 0; s < want->sessions.size(); ++s)
        EXPECT_EQ(got->sessions[s].leadOut, want->sessions[s].leadOut) << "session " << s + 1;
    const fs::path copied = dir.Path() / "copied";
    fs::create_directories(copied);
    std::string error;
    ASSERT_TRUE(ExportMedium(*got, copied.string(), &error)) << error;
    // Both exports name their files alike in separate folders, so even the text of the two cue
    // sheets has to be identical.
    EXPECT_EQ(testsupport::ReadFile(copied / "disc.cue"),
              testsupport::ReadFile(direct / "disc.cue"));
}

INSTANTIATE_TEST_SUITE_P(WriteModes, CDExtraImageTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "SessionAtOnce" : "TrackAtOnce";
                         });

// Songs the list converted are kept in the project as the user's files: reopened once the
// program's temporary files went, as at the next start, each track names its file with its
// length, and burns the very sound the conversion gave (read by sox from the conversion).
class ConvertedSongsReopenTest
    : public DataAudioBurnEndToEndTest,
      public testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(ConvertedSongsReopenTest, ReopenAsTheUsersFilesAndBurnTheSame) {
    const deviceRef drive = PlugAndLaunch(MakeBlankMedium(BlankKind::CdR));
    // The songs cover a name with a non-ASCII letter, a source at 48 kHz that needs a new rate,
    // and a bare AAC stream without a container.
    const std::vector<fs::path> songs = {
        audiotest::Sine(dir.Path() / "Caf\xC3\xA9 song.m4a", 4.4, 48000, 2, {"-c:a", "aac"}),
        audiotest::Sine(dir.Path() / "raw song.aac", 2.6, 44100, 2, {"-c:a", "aac"}),
    };
    const QString type = QString::fromLatin1(GetParam().first);
    auto* document = NewDocument(type);
    ASSERT_NE(document, nullptr);
    auto* made = dynamic_cast<gui::DataAudioWinCtlr*>(document->projectWindow());
    ASSERT_NE(made, nullptr);
    dir.WriteFile("data/readme.txt", "the data part\n");
    made->DLloadNewDataTree(projectwindowtest::TreeOfFolder(dir.Path() / "data", "MIXED"));
    gui::AudioLayoutCtlr& list = *made->audioList();
    platform::kit::Pasteboard drag;
    drag.setFilenames(
        {QString::fromStdString(songs[0].string()), QString::fromStdString(songs[1].string())});
    const std::unique_ptr<QMimeData> data = drag.mimeData();
    ASSERT_TRUE(list.tableViewAcceptDropRowDropOperation(*list.tableView(),
                                                         platform::kit::DraggingInfo(*data), -1,
                                                         platform::kit::DropOperation::Above));
    // Both conditions are needed: the queue is also idle before the first conversion starts, and
    // the songs may be listed while they are still being converted.
    Until(
        [&] {
            return SizeOfList(list.listData()) == songs.size() &&
                   !list.workers().conversionQueue().isConverting();
        },
        "the conversions");
    std::vector<uint32_t> seconds;
    std::vector<fs::path> conversions;
    // From here on pcm holds the sound of the conversions, so that ExpectAudio can compare the
    // later burn with it.
    pcm.clear();
    for (uint32_t i = 0; i < songs.size(); ++i) {
        FS_Node* node = NodeAtIndex(list.listData(), i);
        // While the project is open the node's path leads to the converted file in the temporary
        // folder, not to the song that was dropped.
        conversions.emplace_back(GetFullPathNameNode(node));
        ASSERT_TRUE(gui::tmpFolderMgr->isInsideTempFolder(
            QString::fromStdString(conversions.back().string())));
        seconds.push_back(gui::TrackRecord(node)->seconds);
        // The samples have to be read now, because the conversions are deleted before the burn.
        pcm.push_back(audiotest::SoxPcm(conversions.back()));
    }
    // Lengths are whole seconds rounded down: 4.4 gives 4, and 2.6 gives 2, not 3.
    EXPECT_EQ(seconds, (std::vector<uint32_t>{4, 2}));
    const QString project = QString::fromStdString(
        (dir.Path() / "mixtape").replace_extension(GetParam().second).string());
    ASSERT_TRUE(document->writeToFile(project, type));
    // This ends the first window, so document, made and list must not be used after it.
    platform::kit::DocumentController::shared().closeAllDocuments();
    // A worker could still be using the temporary files, so they are removed only when none is
    // left.
    Until([] { return platform::kit::liveWorkers() == 0; }, "workers ended");
    gui::tmpFolderMgr->removeAllTempFolders();
    // If a conversion survived, the reopened project could burn the old file and the test would
    // prove nothing.
    for (const fs::path& conversion : conversions)
        ASSERT_FALSE(fs::exists(conversion));

    gui::ProjectDocument* reopened = OpenDocument(project);
    ASSERT_NE(reopened, nullptr);
    auto* w = dynamic_cast<gui::DataAudioWinCtlr*>(reopened->projectWindow());
    ASSERT_NE(w, nullptr);
    FS_List* tracks = w->ALgetAudioListRef();
    ASSERT_EQ(SizeOfList(tracks), songs.size());
    for (uint32_t i = 0; i < songs.size(); ++i) {
        FS_Node* track = NodeAtIndex(tracks, i);
        // The saved project leads back to the dropped song; the path of the conversion is not what
        // was kept.
        EXPECT_EQ(fs::path(GetFullPathNameNode(track)), songs[i]);
        EXPECT_EQ(gui::TrackRecord(track)->seconds, seconds[i]) << songs[i];
    }
    // With the first conversions gone, the sound burnt here has to come from the songs again and
    // still equal the samples read earlier.
    const fs::path out = BurnAndExport(*w, drive);
    const std::vector<CueTrack> cue = CueTracks(testsupport::ReadFile(out / "disc.cue"));
    std::vector<CueTrack> audio;
    // The data track comes first on a Mixed CD and last on a CD Extra; picking by mode serves both
    // and keeps the disc order.
    std::copy_if(cue.begin(), cue.end(), std::back_inserter(audio),
                 [](const CueTrack& t) { return t.mode == "AUDIO"; });
    ExpectAudio(testsupport::ReadFile(out / "disc.bin"), audio);
    platform::kit::DocumentController::shared().closeAllDocuments();
}

// Each pair is a document type and its file extension. The test name skips the first three
// characters of the extension, so ".qmmixed" gives "mixed".
INSTANTIATE_TEST_SUITE_P(Kinds, ConvertedSongsReopenTest,
                         testing::Values(std::pair{"Mixed CD", ".qmmixed"},
                                         std::pair{"CD Extra", ".qmextra"}),
                         [](const auto& info) { return std::string(info.param.second + 3); });

}  // namespace dataaudioburnendtoend
}  // namespace mixedwindowtest
