// What an adding leaves out, over every way into the audio window: a drop of files, a drop of
// their folder, the Add panel, a play list's entries and the import of a text or XML export.
// Each file is named once with its true reason, in one alert for one adding, whatever its
// conversions and the track limit add; a file the user may not read is named so, also as an
// ordinary user (a suite of its own: the process stays that user).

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
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "tests/GUI/AudioWindow/AudioWindowFixture.h"
#include "tests/Platform/Media/AudioFixtures.h"
#include "tests/support/GrowingFile.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/PlayListExports.h"
#include "tests/support/SoundBytes.h"

namespace audiowindowtest {
namespace leftoutroutes {

namespace fs = std::filesystem;
using gui::LeftOutReason;

enum class Route { kDrop, kFolderDrop, kAddPanel, kPlayList, kImportText, kImportXml };

std::string RouteName(const ::testing::TestParamInfo<Route>& info) {
    const char* names[] = {"Drop", "FolderDrop", "AddPanel", "PlayList", "ImportText", "ImportXml"};
    return names[static_cast<int>(info.param)];
}

const Route kRoutes[] = {Route::kDrop,     Route::kFolderDrop, Route::kAddPanel,
                         Route::kPlayList, Route::kImportText, Route::kImportXml};

bool IntoTheWindowsList(Route route) {
    return route != Route::kImportText && route != Route::kImportXml;
}

class LeftOutRoutes : public AudioWindowFixture, public ::testing::WithParamInterface<Route> {
  protected:
    // Adds the files of the folder "in" (named in their order) the route's way, and waits
    // until the adding ended.
    void AddByRoute(const QStringList& names) {
        QStringList files;
        for (const QString& name : names)
            files << PathOf("in/" + name.toStdString());
        switch (GetParam()) {
            case Route::kDrop:
                EXPECT_TRUE(Drop(List(), *FilesDrag(files), -1));
                break;
            case Route::kFolderDrop:
                EXPECT_TRUE(Drop(List(), *FilesDrag({PathOf("in")}), -1));
                break;
            case Route::kAddPanel:
                window->openAudioPanelDidEndLayout(platform::kit::kOKButton, files);
                Until([&] { return !List().isAdding(); }, "the adding ended");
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
                Import(files, GetParam() == Route::kImportXml);
                break;
        }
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
};

// One adding meets a file without sound, an AAC file that decodes to nothing, one that is no
// AAC file at all and the track limit: one alert names all four, each with its reason.
class OneAddingOneAlertTest : public LeftOutRoutes {
  protected:
    void SetUp() override { NewWindow(); }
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
    const bool intoList = IntoTheWindowsList(GetParam());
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

INSTANTIATE_TEST_SUITE_P(Routes, OneAddingOneAlertTest, ::testing::ValuesIn(kRoutes), RouteName);

// FLAC, Ogg (Vorbis and Opus), CAF, Sun audio and Wave64 files, which the decoder reads, are
// tracks on every way in, named nowhere; in a folder beside them, an empty folder and a
// folder of no sound are each named, on the ways that read folders.
class SoundOfOtherKindsRoutesTest : public LeftOutRoutes {
  protected:
    void SetUp() override { NewWindow(); }
};

TEST_P(SoundOfOtherKindsRoutesTest, SoundTheDecoderReadsIsATrackAndNestedFoldersWithoutOneAreNamed) {
    Tone("in/good.wav", 0.2);
    const QStringList kinds{"tone.flac", "tone.ogg", "tone.opus", "tone.caf", "tone.au",
                            "tone.w64"};
    for (const QString& kind : kinds)
        audiotest::Sine(dir.Path() / "in" / kind.toStdString(), 0.3, 48000, 2);
    fs::create_directories(dir.Path() / "in" / "empty");
    dir.WriteFile("in/words/readme.txt", "words");
    const size_t before = alerts.shown().size();
    AddByRoute(kinds + QStringList{"good.wav"});
    Until([] { return platform::kit::liveWorkers() == 0; }, "the workers");
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents();
    if (GetParam() != Route::kFolderDrop) {
        EXPECT_EQ(alerts.shown().size(), before);
    } else {
        ASSERT_EQ(alerts.shown().size(), before + 1);
        const QString message = alerts.shown()[before].message;
        for (const char* folder : {"in/empty", "in/words"})
            EXPECT_EQ(message.count(PathOf(folder) + ": Left Out No Tracks"), 1)
                << message.toStdString();
        EXPECT_FALSE(message.contains("tone.")) << message.toStdString();
    }
    if (IntoTheWindowsList(GetParam()))
        EXPECT_EQ(SizeOfList(List().listData()), 7u) << Titles().join(u',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Routes, SoundOfOtherKindsRoutesTest, ::testing::ValuesIn(kRoutes),
                         RouteName);

// Files that are not what their names say, on every way in: a whole WAV followed by bytes of
// no chunk and one growing while it is read are tracks of the length their headers give; a pipe
// and a link to a device are named without being opened, a name with nothing behind it as not
// found. No track of 0:00 is made.
class NotWhatTheySeemRoutesTest : public LeftOutRoutes {
  protected:
    void SetUp() override { NewWindow(); }
};

TEST_P(NotWhatTheySeemRoutesTest, EachIsDecidedByWhatItHoldsAndNamedAtAdd) {
    const std::string wav = testsupport::WavBytes(2 * 44100);
    dir.WriteFile("in/a-trailing.wav", wav + std::string(size_t{1} << 20, '\0') +
                                            std::string(4096, '\x7F'));
    dir.WriteFile("in/b-growing.wav", wav);
    ASSERT_EQ(::mkfifo(PathOf("in/c-pipe.wav").toUtf8().constData(), 0600), 0);
    fs::create_symlink("/dev/zero", dir.Path() / "in" / "d-zero.wav");
    testsupport::GrowingFile growing(dir.Path() / "in" / "b-growing.wav",
                                     std::string(size_t{1} << 16, '\0'));
    QStringList names{"a-trailing.wav", "b-growing.wav", "c-pipe.wav", "d-zero.wav"};
    std::vector<std::pair<const char*, const char*>> named{{"c-pipe.wav", "Not A Regular File"},
                                                           {"d-zero.wav", "Not A Regular File"}};
    // A folder holds only what is in it.
    if (GetParam() != Route::kFolderDrop) {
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
    EXPECT_FALSE(message.contains("a-trailing")) << message.toStdString();
    EXPECT_FALSE(message.contains("b-growing")) << message.toStdString();
    if (IntoTheWindowsList(GetParam())) {
        ASSERT_EQ(SizeOfList(List().listData()), 2u) << Titles().join(u',').toStdString();
        for (uint32_t i = 0; i < 2; ++i) {
            const AudioTrackInfo* record = gui::TrackRecord(NodeAtIndex(List().listData(), i));
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->seconds, 2u);
            EXPECT_EQ(record->timeScale, 44100u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, NotWhatTheySeemRoutesTest, ::testing::ValuesIn(kRoutes),
                         RouteName);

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
        NewWindow();
    }
};

TEST_P(UnreadableAudioRoutesTest, AGoodWavTheUserMayNotReadIsNamedSo) {
    const size_t before = alerts.shown().size();
    AddByRoute({"locked.wav", "good.wav"});
    const QString message = TheOneAlert(before);
    EXPECT_EQ(message.count(PathOf("in/locked.wav") + ": Left Out No Read Permission"), 1)
        << message.toStdString();
    EXPECT_FALSE(message.contains("Left Out Not Sound")) << message.toStdString();
    if (IntoTheWindowsList(GetParam()))
        EXPECT_EQ(SizeOfList(List().listData()), 1u);
}

INSTANTIATE_TEST_SUITE_P(Routes, UnreadableAudioRoutesTest, ::testing::ValuesIn(kRoutes),
                         RouteName);

}  // namespace leftoutroutes
}  // namespace audiowindowtest
