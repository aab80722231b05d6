// What an adding leaves out, over every window that takes sound into a track list (the audio
// window, and the audio part of the mixed-mode and CD-Extra windows) and every way into it: a
// drop of files, a drop of their folder, the Add panel choosing the files or their folder, a
// project of the window's kind opened, and in the audio window a play list's entries and the
// import of a text or XML export. Each file is named once with its true reason, in one alert
// for one adding, whatever its conversions and the track limit add; a file the user may not
// read is named so, also as an ordinary user (a suite of its own: the process stays that user).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "GUI/AudioWorkers/AacConversionQueue.h"
#include "GUI/PlayListImport/PlayListImportAction.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "tests/GUI/AudioWindow/AudioWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"
#include "tests/Platform/Media/AudioFixtures.h"
#include "tests/support/GrowingFile.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/LeftOutItems.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/PlayListExports.h"
#include "tests/support/SoundBytes.h"

namespace audiowindowtest {
namespace leftoutroutes {

namespace fs = std::filesystem;
using gui::LeftOutReason;

enum class Route {
    kDrop,
    kFolderDrop,
    kAddPanel,
    kAddFolder,
    kPlayList,
    kImportText,
    kImportXml,
    kProjectOpen,
};

const char* RouteName(Route route) {
    const char* names[] = {"Drop",     "FolderDrop", "AddPanel",  "AddFolder",
                           "PlayList", "ImportText", "ImportXml", "ProjectOpen"};
    return names[static_cast<int>(route)];
}

// A window and a way into its track list.
struct RouteCase {
    TrackWindow window;
    Route route;
};

std::string CaseName(const ::testing::TestParamInfo<RouteCase>& info) {
    return std::string(TrackWindowName(info.param.window)) + "_" + RouteName(info.param.route);
}

// The ways into the track list of `window`: a play list goes only into an audio project.
// `project`: a project opened is one of them.
std::vector<RouteCase> RouteCases(bool project) {
    std::vector<RouteCase> cases;
    for (const TrackWindow window : kTrackWindows) {
        for (const Route route :
             {Route::kDrop, Route::kFolderDrop, Route::kAddPanel, Route::kAddFolder,
              Route::kPlayList, Route::kImportText, Route::kImportXml, Route::kProjectOpen}) {
            const bool playList = route == Route::kPlayList || route == Route::kImportText ||
                                  route == Route::kImportXml;
            if ((playList && window != TrackWindow::kAudio) ||
                (route == Route::kProjectOpen && !project))
                continue;
            cases.push_back({window, route});
        }
    }
    return cases;
}

// Whether the route reads the folder "in" rather than the files chosen.
bool ReadsTheFolder(Route route) {
    return route == Route::kFolderDrop || route == Route::kAddFolder;
}

// Whether what the route takes goes into the list of the window the test made.
bool IntoTheWindowsList(Route route) {
    return route != Route::kImportText && route != Route::kImportXml &&
           route != Route::kProjectOpen;
}

class LeftOutRoutes : public AudioWindowFixture, public ::testing::WithParamInterface<RouteCase> {
  protected:
    ~LeftOutRoutes() override {
        // The projects opened go before the temporary folders.
        platform::kit::DocumentController::shared().closeAllDocuments();
        Until([] { return platform::kit::liveWorkers() == 0; }, "the workers");
    }
    Route TheRoute() const { return GetParam().route; }
    void NewWindowOfCase() { NewWindow(GetParam().window); }
    // Adds the files of the folder "in" (named in their order) the route's way, and waits
    // until the adding ended.
    void AddByRoute(const QStringList& names) {
        QStringList files;
        for (const QString& name : names)
            files << PathOf("in/" + name.toStdString());
        switch (TheRoute()) {
            case Route::kDrop:
                EXPECT_TRUE(Drop(List(), *FilesDrag(files), -1));
                break;
            case Route::kFolderDrop:
                EXPECT_TRUE(Drop(List(), *FilesDrag({PathOf("in")}), -1));
                break;
            case Route::kAddPanel:
            case Route::kAddFolder:
                Shown().openAudioPanelDidEndLayout(
                    platform::kit::kOKButton,
                    TheRoute() == Route::kAddFolder ? QStringList{PathOf("in")} : files);
                Until([&] { return !List().isAdding(); }, "the adding ended");
                break;
            case Route::kProjectOpen:
                OpenProject(files);
                break;
            case Route::kPlayList: {
                gui::PlayList entries;
                for (const QString& file : files)
                    entries.push_back({QFileInfo(file).completeBaseName(), QString(), file});
                List().setPlayList(entries);
                break;
            }
            case Route::kImportText:
            case Route::kImportXml:
                Import(files, TheRoute() == Route::kImportXml);
                break;
        }
    }
    // A project of the window's kind whose tracks are the files, saved and opened again. A
    // save reads none of them: what each holds as the project opens decides, as when it was
    // replaced after the save.
    void OpenProject(const QStringList& files) {
        const QString type = TrackWindowDocumentType(GetParam().window);
        gui::ProjectDocument* made = NewDocument(type);
        ASSERT_NE(made, nullptr);
        gui::BaseLayoutWinCtlr* project = made->projectWindow();
        ASSERT_NE(project, nullptr);
        gui::AudioListModel* tracks = project->audioModel();
        ASSERT_NE(tracks, nullptr);
        for (const QString& file : files) {
            FS_Node* node =
                initNode(file.toUtf8().constData(), QFileInfo(file).fileName().toUtf8().constData(),
                         nullptr, false);
            AppendItem(tracks->listData(), node);
        }
        const QString path =
            PathOf("project." + gui::documentTypeExtensions(type).value(0).toStdString());
        ASSERT_TRUE(made->writeToFile(path, type));
        platform::kit::DocumentController::shared().closeAllDocuments();
        gui::ProjectDocument* opened = OpenDocument(path);
        ASSERT_NE(opened, nullptr);
        ASSERT_NE(opened->projectWindow(), nullptr);
        opened_ = opened->projectWindow()->ALgetAudioListRef();
    }
    // The tracks the route made: the window's, or the opened project's, which keeps every
    // track it names.
    FS_List* Tracks() { return TheRoute() == Route::kProjectOpen ? opened_ : List().listData(); }
    // The record of the track of the file "in/<name>"; null when there is none.
    const AudioTrackInfo* RecordOf(const char* name) {
        const QString path = PathOf(std::string("in/") + name);
        for (uint32_t i = 0; i < gui::TrackCount(Tracks()); ++i) {
            FS_Node* node = NodeAtIndex(Tracks(), i);
            if (QString::fromUtf8(GetFullPathNameNode(node)) == path)
                return gui::TrackRecord(node);
        }
        return nullptr;
    }
    // The files as an export of the kind asked for, imported into a new audio project.
    void Import(const QStringList& files, bool xml) {
        std::vector<fs::path> paths;
        for (const QString& file : files)
            paths.push_back(file.toStdString());
        const auto format =
            xml ? testsupport::PlayListExport::kXml : testsupport::PlayListExport::kText;
        const char* name = testsupport::PlayListFileName(format);
        dir.WriteFile(name, testsupport::PlayListExportOf(paths, format));
        bool done = false;
        gui::importPlayListFile(PathOf(name), [&done] { done = true; });
        Until([&] { return done; }, "the import");
    }
    // The one alert the adding gave, once its conversions ended: no second one follows.
    QString TheOneAlert(size_t before) {
        Until([&] { return alerts.shown().size() > before; }, "the alert");
        Until([] { return platform::kit::liveWorkers() == 0; }, "the workers");
        for (int i = 0; i < 30; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(alerts.shown().size(), before + 1);
        return alerts.shown()[before].message;
    }

  private:
    FS_List* opened_ = nullptr;  // the tracks of the project opened
};

// One adding meets a file without sound, an AAC file that decodes to nothing, one that is no
// AAC file at all and the track limit: one alert names all four, each with its reason.
class OneAddingOneAlertTest : public LeftOutRoutes {
  protected:
    void SetUp() override { NewWindowOfCase(); }
};

TEST_P(OneAddingOneAlertTest, EveryReasonOfOneAddingIsNamedInOneAlert) {
    List().setWorkers(std::make_unique<gui::AudioTrackWorkers>(List()));
    workers = nullptr;
    const QString tone = Tone("tone.wav", 0.2);
    dir.WriteFile("in/a-text.wav", "words, not sound");
    audiotest::AacOfAbsurdSampleSize(dir.Path() / "in" / "b-absurd.m4a");
    dir.WriteFile("in/c-broken.m4a", std::string(4000, '\x7f'));
    for (const char* name : {"d-good.wav", "e-good.wav"})
        fs::copy_file(tone.toStdString(), dir.Path() / "in" / name);
    // A list one track short of the limit: the first good file is its last track.
    const bool intoList = IntoTheWindowsList(TheRoute());
    if (intoList)
        FillTracks(std::vector<std::string>(98, "tone.wav"));
    const size_t before = alerts.shown().size();
    AddByRoute({"a-text.wav", "b-absurd.m4a", "c-broken.m4a", "d-good.wav", "e-good.wav"});
    const QString message = TheOneAlert(before);
    EXPECT_EQ(alerts.shown()[before].title, "Invalid Audio Track(s)");
    std::vector<std::pair<const char*, const char*>> named{
        {"a-text.wav", "Left Out Not Sound"},
        {"b-absurd.m4a", "Left Out No Samples"},
        {"c-broken.m4a", "Left Out Not Converted"}};
    if (intoList)
        named.push_back({"e-good.wav", "Left Out Track Limit"});
    for (const auto& [file, reason] : named)
        EXPECT_EQ(message.count(PathOf(std::string("in/") + file) + ": " + reason), 1)
            << file << "\n"
            << message.toStdString();
    EXPECT_EQ(message.count(QLatin1Char('\n')), static_cast<qsizetype>(named.size()) + 1)
        << "one line a file, after the message and a blank line:\n"
        << message.toStdString();
    if (intoList) {
        EXPECT_EQ(SizeOfList(List().listData()), 99u);
        EXPECT_FALSE(Titles().contains("b-absurd.aif"));
    }
}

// A project opened is no adding: it names what it cannot burn in an alert of its own.
INSTANTIATE_TEST_SUITE_P(Routes, OneAddingOneAlertTest, ::testing::ValuesIn(RouteCases(false)),
                         CaseName);

// FLAC, Ogg (Vorbis and Opus), CAF, Sun audio and Wave64 files, which the decoder reads, are
// tracks on every way in, named nowhere; in a folder beside them, an empty folder and a
// folder of no sound are each named, on the ways that read folders.
class SoundOfOtherKindsRoutesTest : public LeftOutRoutes {
  protected:
    void SetUp() override { NewWindowOfCase(); }
};

TEST_P(SoundOfOtherKindsRoutesTest,
       SoundTheDecoderReadsIsATrackAndNestedFoldersWithoutOneAreNamed) {
    Tone("in/good.wav", 0.2);
    const QStringList kinds{"tone.flac", "tone.ogg", "tone.opus",
                            "tone.caf",  "tone.au",  "tone.w64"};
    // Made once a run, copied into each case.
    for (const QString& kind : kinds)
        fs::copy_file(testsupport::SoundFileOf(QFileInfo(kind).suffix().toStdString()),
                      dir.Path() / "in" / kind.toStdString());
    fs::create_directories(dir.Path() / "in" / "empty");
    dir.WriteFile("in/words/readme.txt", "words");
    const size_t before = alerts.shown().size();
    AddByRoute(kinds + QStringList{"good.wav"});
    Until([] { return platform::kit::liveWorkers() == 0; }, "the workers");
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents();
    if (!ReadsTheFolder(TheRoute())) {
        EXPECT_EQ(alerts.shown().size(), before);
    } else {
        ASSERT_EQ(alerts.shown().size(), before + 1);
        const QString message = alerts.shown()[before].message;
        for (const char* folder : {"in/empty", "in/words"})
            EXPECT_EQ(message.count(PathOf(folder) + ": Left Out No Tracks"), 1)
                << message.toStdString();
        EXPECT_FALSE(message.contains("tone.")) << message.toStdString();
    }
    if (IntoTheWindowsList(TheRoute()))
        EXPECT_EQ(SizeOfList(List().listData()), 7u) << Titles().join(u',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Routes, SoundOfOtherKindsRoutesTest, ::testing::ValuesIn(RouteCases(true)),
                         CaseName);

// Files that are not what their names say, on every way in: a whole WAV followed by bytes of
// no chunk, one growing while it is read, one cut short of the sound its header tells and MP3
// frames named as an AIFF file are tracks of the length their sound gives; a pipe and a link to a
// device are named without being opened, a name with nothing behind it as not found, text, an empty
// file and a header cut short as no sound, a WAV whose sound chunk is empty as sound without
// samples, and a folder named as a WAV file as a folder (one read, as one that holds no track). No
// track of 0:00 is made.
class NotWhatTheySeemRoutesTest : public LeftOutRoutes {
  protected:
    void SetUp() override { NewWindowOfCase(); }
};

TEST_P(NotWhatTheySeemRoutesTest, EachIsDecidedByWhatItHoldsAndNamedAtAdd) {
    const std::string wav = testsupport::WavBytes(2 * 44100);
    dir.WriteFile("in/a-trailing.wav",
                  wav + std::string(size_t{1} << 20, '\0') + std::string(4096, '\x7F'));
    dir.WriteFile("in/b-growing.wav", wav);
    ASSERT_EQ(::mkfifo(PathOf("in/c-pipe.wav").toUtf8().constData(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.Path() / "in" / "d-zero.wav");
    // 2.1 s of MPEG-1 Layer III frames.
    dir.WriteFile("in/f-mp3.aiff", testsupport::Mp3Bytes(417 * 80));
    dir.WriteFile("in/g-words.wav", "words, not sound");
    dir.WriteFile("in/h-empty.wav", "");
    dir.WriteFile("in/i-header.wav", wav.substr(0, 20));
    dir.WriteFile("in/j-no-samples.wav", testsupport::WavBytes(0));
    fs::create_directories(dir.Path() / "in" / "k-folder.wav");
    // A header of 4 s before 2 s of sound.
    dir.WriteFile("in/l-cut.wav", testsupport::WavBytes(4 * 44100).substr(0, wav.size()));
    testsupport::GrowingFile growing(dir.Path() / "in" / "b-growing.wav",
                                     std::string(size_t{1} << 16, '\0'));
    QStringList names{"a-trailing.wav",   "b-growing.wav", "c-pipe.wav",  "d-zero.wav",
                      "f-mp3.aiff",       "g-words.wav",   "h-empty.wav", "i-header.wav",
                      "j-no-samples.wav", "k-folder.wav",  "l-cut.wav"};
    // A folder a route reads holds no track; one a project or a play list names as a track is
    // a folder where a file was expected.
    const bool listed = TheRoute() == Route::kPlayList || TheRoute() == Route::kImportText ||
                        TheRoute() == Route::kImportXml || TheRoute() == Route::kProjectOpen;
    std::vector<std::pair<const char*, const char*>> named{
        {"c-pipe.wav", "Not A Regular File"},
        {"d-zero.wav", "Not A Regular File"},
        {"g-words.wav", "Left Out Not Sound"},
        {"h-empty.wav", "Left Out Not Sound"},
        {"i-header.wav", "Left Out Not Sound"},
        {"j-no-samples.wav", "Left Out No Samples"},
        {"k-folder.wav", listed ? "Left Out Folder" : "Left Out No Tracks"}};
    // A folder holds only what is in it.
    if (!ReadsTheFolder(TheRoute())) {
        names << "e-gone.wav";
        named.push_back({"e-gone.wav", "Left Out Missing"});
    }
    const size_t before = alerts.shown().size();
    AddByRoute(names);
    const QString message = TheOneAlert(before);
    for (const auto& [file, reason] : named)
        EXPECT_EQ(message.count(PathOf(std::string("in/") + file) + ": " + reason), 1)
            << file << "\n"
            << message.toStdString();
    const char* const taken[] = {"a-trailing.wav", "b-growing.wav", "f-mp3.aiff", "l-cut.wav"};
    for (const char* file : taken)
        EXPECT_FALSE(message.contains(file)) << message.toStdString();
    if (IntoTheWindowsList(TheRoute()))
        EXPECT_EQ(SizeOfList(List().listData()), std::size(taken))
            << Titles().join(u',').toStdString();
    if (IntoTheWindowsList(TheRoute()) || TheRoute() == Route::kProjectOpen) {
        for (const char* file : taken) {
            const AudioTrackInfo* record = RecordOf(file);
            ASSERT_NE(record, nullptr) << file;
            EXPECT_EQ(record->seconds, 2u) << file;
            EXPECT_EQ(record->timeScale, 44100u) << file;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, NotWhatTheySeemRoutesTest, ::testing::ValuesIn(RouteCases(true)),
                         CaseName);

// A good WAV the user may not read is named as such on every way in, never as a file
// without sound (which the user would throw away).
class UnreadableAudioRoutesTest : public LeftOutRoutes {
  protected:
    void SetUp() override {
        Tone("in/good.wav", 0.2);
        Tone("in/locked.wav", 0.2);
        testsupport::OpenToEveryone(dir.Path());
        fs::permissions(dir.Path() / "in" / "locked.wav", fs::perms::none);
        // The import writes its list into the test's folder.
        fs::permissions(dir.Path(), fs::perms::all, fs::perm_options::add);
        ASSERT_TRUE(testsupport::BecomeOrdinaryUser());
        NewWindowOfCase();
    }
};

TEST_P(UnreadableAudioRoutesTest, AGoodWavTheUserMayNotReadIsNamedSo) {
    const size_t before = alerts.shown().size();
    AddByRoute({"locked.wav", "good.wav"});
    const QString message = TheOneAlert(before);
    EXPECT_EQ(message.count(PathOf("in/locked.wav") + ": Left Out No Read Permission"), 1)
        << message.toStdString();
    EXPECT_FALSE(message.contains("Left Out Not Sound")) << message.toStdString();
    if (IntoTheWindowsList(TheRoute()))
        EXPECT_EQ(SizeOfList(List().listData()), 1u);
}

INSTANTIATE_TEST_SUITE_P(Routes, UnreadableAudioRoutesTest, ::testing::ValuesIn(RouteCases(true)),
                         CaseName);

// Tracks whose files were replaced after they were added, by text, an empty file, a header cut
// short and a WAV of no samples, are named before the burn in every window with a track list;
// no image is written and the window stays editable.
class ReplacedBeforeTheBurnTest : public AudioWindowFixture,
                                  public ::testing::WithParamInterface<TrackWindow> {};

TEST_P(ReplacedBeforeTheBurnTest, EachIsNamedAndNothingIsWritten) {
    PlugAndLaunch(platform::emulator::CdRecorderModel(),
                  platform::emulator::MakeBlankMedium(platform::emulator::BlankKind::CdR));
    gui::BaseLayoutWinCtlr& shown = NewWindow(GetParam());
    if (GetParam() != TrackWindow::kAudio) {
        dir.WriteFile("data/readme.txt", "the data part\n");
        shown.DLloadNewDataTree(projectwindowtest::TreeOfFolder(dir.Path() / "data", "DATA"));
    }
    const QStringList names{"good.wav", "words.wav", "empty.wav", "header.wav", "silent.wav"};
    QStringList files;
    for (const QString& name : names)
        files << Tone("in/" + name.toStdString(), 0.5);
    EXPECT_TRUE(Drop(List(), *FilesDrag(files), -1));
    Until([&] { return !List().isAdding(); }, "the adding ended");
    ASSERT_EQ(SizeOfList(List().listData()), 5u);
    const std::string wav = testsupport::WavBytes(44100);
    dir.WriteFile("in/words.wav", "words now");
    dir.WriteFile("in/empty.wav", "");
    dir.WriteFile("in/header.wav", wav.substr(0, 20));
    dir.WriteFile("in/silent.wav", testsupport::WavBytes(0));
    ProjectWindowFixture::ChooseDestination(shown, kImageFileDeviceRef);
    const fs::path image = dir.Path() / "disc.qrz";
    shown.cdImageWriterPath = QString::fromStdString(image.string());
    const size_t before = alerts.shown().size();
    shown.BSburnDisc(nullptr);
    Until([&] { return alerts.shown().size() > before; }, "the alert");
    Until([&] { return !shown.isBusy() && platform::kit::liveWorkers() == 0; }, "idle");
    ASSERT_EQ(alerts.shown().size(), before + 1);
    EXPECT_EQ(alerts.shown().back().title, "Invalid Audio Track(s)")
        << alerts.shown().back().message.toStdString();
    // The test's string table is empty: a line a track, each its key.
    EXPECT_EQ(alerts.shown().back().message.count("Unusable Track Line"), 4)
        << alerts.shown().back().message.toStdString();
    EXPECT_FALSE(fs::exists(image));
    EXPECT_FALSE(shown.layoutsLockedForBurn());
}

INSTANTIATE_TEST_SUITE_P(Windows, ReplacedBeforeTheBurnTest, ::testing::ValuesIn(kTrackWindows),
                         [](const ::testing::TestParamInfo<TrackWindow>& info) {
                             return std::string(TrackWindowName(info.param));
                         });

}  // namespace leftoutroutes
}  // namespace audiowindowtest
