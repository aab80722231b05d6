// The Convert button of an audio window: the panels' proposals, the names in a folder, the
// AIFF/WAV run with its sheet, Cancel and failures, and the MP3 run's result.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Engine/Audio/AudioBMP_Mgr.h"
#include "GUI/ProjectWindow/Audio/ConversionNames.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/GUI/ProjectWindow/support/AudioWindowTesting.h"
#include "tests/Platform/Media/Mp3Checks.h"
#include "tests/support/TempDir.h"

namespace projectwindowtest {
namespace audioconversiontest {

namespace fs = std::filesystem;
using platform::kit::kCancelButton;
using platform::kit::kOKButton;
using platform::kit::PanelResponder;
using platform::kit::PopUpButton;
using platform::kit::Sheet;
using platform::kit::TableView;
using Work = gui::BaseLayoutWinCtlr::Work;

// Converts real sound files through an audio window and checks the files, sheets and alerts that
// come out. A test adds tracks and selects rows, sets up a PanelResponder with the answer the file
// panel will get, and then calls convert. A test that wants another format changes the accessory
// pop-up after convert returns, which counts on the run not having begun yet. WaitForTheRun then
// pumps through the run, whichever of the two converters does it. The temp folder, its out folder
// and the window are shared through the fixture.
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Gives the first line of soxi's answer to one option. A failed run is recorded without stopping
// the test, so the caller's comparison still follows. With no newline in the output, find gives
// npos and substr keeps the whole text.
std::string Soxi(const fs::path& file, const char* option) {
    const isotest::ToolResult r = isotest::RunTool({"soxi", option, file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    return r.output.substr(0, r.output.find('\n'));
}

// The numbers are compared as the text soxi prints: rate, bits per sample and channels. The trace
// puts the file's path into a failure, which matters as callers run this in loops.
void ExpectCdAudio(const fs::path& file) {
    SCOPED_TRACE(file.string());
    EXPECT_EQ(Soxi(file, "-r"), "44100");
    EXPECT_EQ(Soxi(file, "-b"), "16");
    EXPECT_EQ(Soxi(file, "-c"), "2");
}

class AudioConversionTest : public ProjectWindowFixture {
  protected:
    AudioConversionTest() : w(OpenWindow<ReferenceAudioWinCtlr>()) { fs::create_directories(out); }
    // Members are destroyed after this body, so the window and the temp folder still exist while
    // the last workers finish with them.
    ~AudioConversionTest() override {
        Until([] { return platform::kit::liveWorkers() == 0; }, "workers ended");
    }

    // Sources that are not WAV take two steps: "in/a.aif" first becomes "in/a.aif.wav", and sox
    // converts that by the suffix of the target. The helper WAV stays beside the result, so a test
    // that lists a folder must not put its tones there.
    fs::path Tone(const fs::path& path, double seconds = 0.5) {
        if (path.extension() == ".wav")
            return SoxSine(path, seconds, 0.5);
        const fs::path wav = SoxSine(path.string() + ".wav", seconds, 0.5);
        EXPECT_EQ(isotest::RunTool({"sox", wav.string(), path.string()}).exitCode, 0);
        return path;
    }
    // The true keeps the rows picked before. Rows selected earlier stay selected too, so the call
    // counts on a table with no selection.
    void Select(std::initializer_list<int> rows) {
        auto* table = w->outlet<TableView>("audioLayoutView");
        for (int row : rows)
            table->selectRow(row, true);
    }
    QDialog* ResultSheet() { return w->outlet<QDialog>("alertSheet"); }
    // The AIFF/WAV run is tracked as work of the window and the MP3 run by its encoder, so both
    // are asked and one wait serves either format.
    bool Converting() { return w->isWorking(Work::Conversion) || w->mp3EncoderCtrl->isEncoding(); }
    // Two waits are needed because the run begins after convert has returned. The second wait
    // alone would find nothing running and pass before the work had started.
    void WaitForTheRun() {
        Until([&] { return Converting(); }, "the run starts");
        Until([&] { return !Converting(); }, "the run ends");
    }

    // The order of these members counts: out is built from dir, and the window, declared last, is
    // destroyed before the folder is removed.
    testsupport::TempDir dir;
    fs::path out = dir.Path() / "out";
    std::unique_ptr<ReferenceAudioWinCtlr> w;
};

// An AIFF source proposes WAV, and the other three sources propose AIFF with the short suffix
// ".aif". One letter is enough as file content, since the panel is cancelled before anything has
// to be decoded.
TEST_F(AudioConversionTest, OneTrackProposesTheOtherFormat) {
    struct Case {
        const char* file;
        const char* proposed;
        const char* popUp;
    } const cases[] = {{"song.aiff", "song.wav", ".wav"},
                       {"song.mp3", "song.aif", ".aif"},
                       {"track.wav", "track.aif", ".aif"},
                       {"x.flac", "x.aif", ".aif"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = dir.Path() / c.file;
        std::ofstream(file) << "x";
        AddTracks(*w, {file});
        // Tracks pile up in the one window over the cases, so the new one is the last row: row 0
        // for the first case, row 3 for the fourth.
        const int row = static_cast<int>(SizeOfList(w->ALgetAudioListRef())) - 1;
        Select({row});
        PanelResponder answers({{kCancelButton, {}}});
        w->convert(nullptr);
        ASSERT_EQ(answers.shown().size(), 1u);
        EXPECT_TRUE(answers.shown()[0].save);
        EXPECT_EQ(answers.shown()[0].defaultName, c.proposed);
        EXPECT_EQ(w->outlet<PopUpButton>("accessoryButton")->titleOfSelectedItem(), c.popUp);
        // The selection is dropped before the answer arrives. The next case depends on it, since
        // Select adds to what is selected.
        EXPECT_EQ(w->outlet<TableView>("audioLayoutView")->numberOfSelectedRows(), 0);
        // The condition is never true, so events are pumped for the whole limit. This lets the
        // Cancel answer arrive before this round's responder is destroyed.
        testsupport::pumpUntil([] { return false; }, 20);
    }
}

// The number goes up until the name is free both on disk and among those already given out in this
// call. With a.wav and a1.wav on disk, the first a.aif gets a2.wav and the second a3.wav. The
// suffix is cut off in capitals too, so b.AIFF meets b.wav and becomes b1.wav.
TEST_F(AudioConversionTest, NamesInAFolderAvoidFilesOnDiskAndEachOther) {
    std::ofstream(out / "a.wav") << "old";
    std::ofstream(out / "a1.wav") << "old";
    const auto named = gui::conversionDestinations(
        {"/x/a.aif", "/x/b.aif", "/x/c.wav", "/y/a.aif", "/z/b.AIFF"}, Q(out), "wav");
    const QString o = Q(out);
    const std::vector<std::pair<QString, QString>> want{{"/x/a.aif", o + "/a2.wav"},
                                                        {"/x/b.aif", o + "/b.wav"},
                                                        {"/x/c.wav", o + "/c.wav"},
                                                        {"/y/a.aif", o + "/a3.wav"},
                                                        {"/z/b.AIFF", o + "/b1.wav"}};
    EXPECT_EQ(named, want);

    // Two sources of one name from different folders into an empty folder.
    const QString empty = Q(dir.Path() / "empty");
    fs::create_directories(dir.Path() / "empty");
    // Nothing is on disk here, so the 1 of the second name can come only from the first name given
    // out.
    const std::vector<std::pair<QString, QString>> twins{{"/x/a.aif", empty + "/a.wav"},
                                                         {"/y/a.aif", empty + "/a1.wav"}};
    EXPECT_EQ(gui::conversionDestinations({"/x/a.aif", "/y/a.aif"}, empty, "wav"), twins);

    // Names are taken as they are, also with "%" in them.
    const std::vector<std::pair<QString, QString>> percent{{"/x/100%1.aif", empty + "/100%1.wav"},
                                                           {"/y/100%1.aif", empty + "/100%11.wav"}};
    // A name passed through QString's arg would lose its "%1". Here it stays, and the number is
    // put behind it: "100%1" with 1 added is "100%11".
    EXPECT_EQ(gui::conversionDestinations({"/x/100%1.aif", "/y/100%1.aif"}, empty, "wav"), percent);
}

// Three tracks into a folder as WAV: new names beside the old files, CD audio that soxi
// reads, the header as the converter writes it, and the result sheet whose OK only closes it.
TEST_F(AudioConversionTest, SeveralTracksIntoAFolderAsWav) {
    std::ofstream(out / "a.wav") << "old";
    std::ofstream(out / "a1.wav") << "old";
    AddTracks(*w, {Tone(dir.Path() / "in" / "a.aif"), Tone(dir.Path() / "in" / "b.aif"),
                   Tone(dir.Path() / "in" / "c.wav")});
    Select({0, 1, 2});
    PanelResponder answers({{kOKButton, {Q(out)}}});
    w->convert(nullptr);
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_FALSE(answers.shown()[0].save);
    // Several tracks use the folder panel's own pop-up and action, not those of the one-track save
    // panel. Selecting an item by index is followed by the action by hand, with the pop-up as its
    // sender.
    auto* popUp = w->outlet<PopUpButton>("accessoryOpenButton");
    popUp->selectItemAtIndex(1);
    w->saveFilesAsType(popUp);
    WaitForTheRun();
    for (const char* name : {"a2.wav", "b.wav", "c.wav"}) {
        ExpectCdAudio(out / name);
        WaveHeader header;
        // The size passed is that of the whole file, with the 44 header bytes included. The same
        // call must give the bytes the converter wrote.
        AudioBMP_Mgr::createWaveHeader(&header, static_cast<uint32_t>(fs::file_size(out / name)));
        std::ifstream in(out / name, std::ios::binary);
        std::string first(44, '\0');
        in.read(first.data(), 44);
        EXPECT_EQ(first, std::string(reinterpret_cast<const char*>(header.bytes), 44)) << name;
    }
    EXPECT_TRUE(Sheet::isAttached(ResultSheet()));
    EXPECT_EQ(w->outlet<QLabel>("ASMsgField")->text(), "Audio Convert Success");
    // The sheet a burn's result shares says what it tells of.
    EXPECT_EQ(ResultSheet()->windowTitle(), "Conversion Result Title");
    EXPECT_EQ(w->outlet<TableView>("audioLayoutView")->numberOfSelectedRows(), 0);
    // The frame is taken while the sheet is still up, to show that OK closes the sheet without
    // resizing or moving the window.
    const QRect frame = w->window()->geometry();
    w->outlet<QPushButton>("ASOkButton")->click();
    EXPECT_FALSE(Sheet::isAttached(ResultSheet()));
    EXPECT_EQ(w->window()->geometry(), frame);
    EXPECT_TRUE(w->outlet<QWidget>("layoutDstDriveButton")->isEnabled());
}

// No pop-up action is sent, so the run takes its default. Both sources are WAV, so a plain copy
// would fail the type check.
TEST_F(AudioConversionTest, AnUntouchedFolderPopUpConvertsToAiff) {
    AddTracks(*w, {Tone(dir.Path() / "in" / "a.wav"), Tone(dir.Path() / "in" / "b.wav")});
    Select({0, 1});
    PanelResponder answers({{kOKButton, {Q(out)}}});
    w->convert(nullptr);
    WaitForTheRun();
    for (const char* name : {"a.aif", "b.aif"}) {
        ExpectCdAudio(out / name);
        EXPECT_EQ(Soxi(out / name, "-t"), "aiff");
    }
}

// The second tone lasts 150 seconds, which leaves time to press Cancel while it is being
// converted.
TEST_F(AudioConversionTest, CancelDuringTheSecondOfThreeKeepsTheFirstOnly) {
    AddTracks(*w, {Tone(dir.Path() / "in" / "1.wav"), Tone(dir.Path() / "in" / "2.wav", 150),
                   Tone(dir.Path() / "in" / "3.wav")});
    Select({0, 1, 2});
    PanelResponder answers({{kOKButton, {Q(out)}}});
    w->convert(nullptr);
    Until([&] { return w->outlet<QLabel>("PStextField")->text() == "2.wav"; },
          "the second file shows");
    w->outlet<QPushButton>("PSImageCancelButton")->click();
    // The sheet goes at the click itself, while the run may still be winding down, so the folder
    // is not read before the wait below.
    EXPECT_EQ(w->window()->attachedSheet(), nullptr);
    Until([&] { return !Converting(); }, "the run ends");
    std::vector<std::string> names;
    // Listing the whole folder also catches a half-written 2.aif or a leftover under another name.
    for (const auto& entry : fs::directory_iterator(out))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"1.aif"});
    EXPECT_FALSE(Sheet::isAttached(ResultSheet()));
    EXPECT_TRUE(alerts.shown().empty());
}

// Source and target are one path. Output written straight over the track would destroy the sound
// still to be read, so the length is checked too: one second at 44100 frames per second is 44100.
TEST_F(AudioConversionTest, ATrackConvertedOntoItsOwnFileStaysGood) {
    const fs::path track = Tone(dir.Path() / "in" / "self.wav", 1);
    AddTracks(*w, {track});
    Select({0});
    PanelResponder answers({{kOKButton, {Q(track)}}});
    w->convert(nullptr);
    auto* popUp = w->outlet<PopUpButton>("accessoryButton");
    popUp->selectItemAtIndex(1);
    w->saveAsFileType(popUp);
    WaitForTheRun();
    ExpectCdAudio(track);
    EXPECT_EQ(Soxi(track, "-s"), "44100");
    EXPECT_TRUE(Sheet::isAttached(ResultSheet()));
}

TEST_F(AudioConversionTest, AnUndecodableSourceShowsTheFailure) {
    const fs::path junk = dir.Path() / "in" / "junk.ogg";
    fs::create_directories(junk.parent_path());
    std::ofstream(junk) << std::string(4000, 'j');
    AddTracks(*w, {junk});
    Select({0});
    PanelResponder answers({{kOKButton, {Q(out / "junk.aif")}}});
    w->convert(nullptr);
    WaitForTheRun();
    // The alert may come after the run has stopped counting as work, so it has a wait of its own.
    Until([&] { return !alerts.shown().empty(); }, "the alert");
    EXPECT_EQ(alerts.shown().back().title, "Audio Convert Failed");
    EXPECT_EQ(alerts.shown().back().message, "Failed Audio Convert");
    EXPECT_FALSE(Sheet::isAttached(ResultSheet()));
    EXPECT_FALSE(fs::exists(out / "junk.aif"));
}

// The panel answers "song" with no suffix and the file is looked for as song.mp3, so the chosen
// type supplies the ending.
TEST_F(AudioConversionTest, AnMp3ConversionEndsWithTheResultSheet) {
    AddTracks(*w, {Tone(dir.Path() / "in" / "song.aiff")});
    Select({0});
    PanelResponder answers({{kOKButton, {Q(out / "song")}}});
    w->convert(nullptr);
    auto* popUp = w->outlet<PopUpButton>("accessoryButton");
    popUp->selectItemAtIndex(2);
    w->saveAsFileType(popUp);
    WaitForTheRun();
    EXPECT_EQ(audiotest::Probe(out / "song.mp3").codec, "mp3");
    // The encoder can stop counting as encoding before the sheet is attached, hence one more wait.
    Until([&] { return Sheet::isAttached(ResultSheet()); }, "the result sheet");
    EXPECT_EQ(w->outlet<QLabel>("ASMsgField")->text(), "Audio Convert Success");
    w->outlet<QPushButton>("ASOkButton")->click();
    EXPECT_EQ(w->window()->attachedSheet(), nullptr);
}

}  // namespace audioconversiontest
}  // namespace projectwindowtest
