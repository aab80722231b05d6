// Layouts burnt from the data disc window to emulated recorders, the written disc exported as
// an image and read back by independent readers: a CD-R in ISO 9660 + Joliet, a DVD+RW in
// Joliet + HFS+, a DVD-RW formatted for restricted overwrite in ISO 9660 + Joliet, and a
// DVD-Video project on a DVD-R.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include <filesystem>
#include <fstream>

#include "Platform/Emulator/Export/DiscExport.h"
#include "tests/Engine/DPMs/AppleVolume/RoundTripFixture.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/DataWindow/DataWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/ReadBack.h"
#include "tests/support/TempDir.h"

namespace datawindowtest {
namespace datarecorderburn {

using namespace platform::emulator;
using isotest::RunTool;
using testsupport::ReadFile;
namespace fs = std::filesystem;

using projectwindowtest::FilesBelow;

class DataRecorderBurnTest : public DataWindowFixture {
  protected:
    // Burns the window's layout to the recorder holding `medium` with Burn Disc (Burn Session
    // where the disc cannot be closed); the written disc's exported image.
    fs::path BurnDisc(uint32_t recorder, const std::shared_ptr<Medium>& medium) {
        ChooseDestination(recorder);
        window->BSburnDisc(nullptr);
        Until([&] { return Attached("burnOptionSheet") || !alerts.shown().empty(); },
              "options sheet");
        EXPECT_TRUE(alerts.shown().empty()) << alerts.shown().back().title.toStdString();
        if (!Attached("burnOptionSheet"))
            return {};
        TakeUnderrunProtection(*window);
        if (auto* verify = window->outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"));
            verify->isChecked())
            verify->click();
        // A DVD+RW is never closed: only Burn Session is offered there.
        QPushButton* burn = Button("BSburnDiscButton");
        if (!burn->isEnabled())
            burn = Button("BSburnSessionButton");
        burn->click();
        Until([&] { return Attached("alertSheet"); }, "result sheet");
        EXPECT_EQ(window->outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->text(),
                  "No Errors");
        Button("ASOkButton")->click();
        Until([&] { return !window->isBusy(); }, "idle");
        const fs::path exported = dir.Path() / "exported";
        fs::create_directories(exported);
        std::string error;
        EXPECT_TRUE(ExportMedium(*medium, exported.string(), &error)) << error;
        return exported / "disc.iso";
    }
    // The files of `image` extracted by xorriso equal those below `folder`.
    void ExpectXorrisoGivesBack(const fs::path& image, const fs::path& folder) {
        const fs::path out = dir.Path() / "extracted";
        const auto r = RunTool({"xorriso", "-osirrox", "on", "-indev", "stdio:" + image.string(),
                                "-extract", "/", out.string()});
        ASSERT_EQ(r.exitCode, 0) << r.errors;
        const std::vector<fs::path> expected = FilesBelow(folder);
        EXPECT_EQ(FilesBelow(out), expected);
        for (const fs::path& file : expected)
            EXPECT_TRUE(ReadFile(out / file) == ReadFile(folder / file)) << file;
    }

    // The fixture in ISO 9660 + Joliet burnt to `medium` and read back.
    void ExpectIsoAndJolietReadBack(RecorderModel model, const std::shared_ptr<Medium>& medium) {
        const uint32_t recorder = PlugAndLaunch(std::move(model), medium);
        WriteFixtureTree();
        NewWindow();
        LoadFolder("fixture");
        ChooseFormat(512);
        const fs::path iso = BurnDisc(recorder, medium);
        ASSERT_TRUE(fs::exists(iso));
        ExpectXorrisoGivesBack(iso, dir.Path() / "fixture");
    }
};

TEST_F(DataRecorderBurnTest, AnIsoAndJolietLayoutOnACdRExportsAsTheFixture) {
    ExpectIsoAndJolietReadBack(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
}

TEST_F(DataRecorderBurnTest, AJolietAndHfsPlusLayoutOnADvdPlusRwReadsOnBothSides) {
    auto medium = MakeBlankMedium(BlankKind::DvdPlusRw);
    const uint32_t recorder = PlugAndLaunch(DvdRecorderModel(), medium);
    WriteFixtureTree();
    NewWindow();
    LoadFolder("fixture");
    ChooseFormat(514);
    const fs::path iso = BurnDisc(recorder, medium);
    ASSERT_TRUE(fs::exists(iso));

    const auto joliet = RunTool({"isoinfo", "-J", "-l", "-i", iso.string()});
    ASSERT_EQ(joliet.exitCode, 0) << joliet.errors;
    for (const char* name : {"readme.txt", "gross.bin", "letzte.txt"})
        EXPECT_NE(joliet.output.find(name), std::string::npos) << name << "\n" << joliet.output;
    ExpectXorrisoGivesBack(iso, dir.Path() / "fixture");

    // The HFS+ volume, as the hfsplus tools read one without its partition map.
    const fs::path volume = dir.Path() / "hfsplus.img";
    std::ofstream(volume, std::ios::binary) << macvolumetest::VolumeForHfsplus(ReadFile(iso));
    const std::vector<std::string> env = {"HOME=" + dir.Path().string()};
    ASSERT_EQ(RunTool({"hpmount", "-r", volume.string()}, env).exitCode, 0);
    const auto listed = RunTool({"hpls", "-R"}, env);
    EXPECT_EQ(listed.exitCode, 0) << listed.errors;
    for (const char* name : {"readme.txt", "Daten", "gross.bin", "Fotos", "Sommer", "letzte.txt"})
        EXPECT_NE(listed.output.find(name), std::string::npos) << name << "\n" << listed.output;
    ASSERT_EQ(RunTool({"hpcd", "Daten"}, env).exitCode, 0);
    const fs::path copied = dir.Path() / "gross.copy";
    EXPECT_EQ(RunTool({"hpcopy", "-r", "gross.bin", copied.string()}, env).exitCode, 0);
    RunTool({"hpumount"}, env);
    EXPECT_TRUE(ReadFile(copied) == ReadFile(dir.Path() / "fixture/Daten/gross.bin"));
}

// Formatted for restricted overwrite, its one track spanning the disc: written in place from
// its start as a DVD+RW is, with Burn Session alone offered, not a track reserved at its end.
TEST_F(DataRecorderBurnTest, AnIsoAndJolietLayoutOnARestrictedOverwriteDvdRwReadsBack) {
    ExpectIsoAndJolietReadBack(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdMinusRw, true));
    EXPECT_FALSE(Button("BSburnDiscButton")->isEnabled()) << "the disc is never closed";
}

TEST_F(DataRecorderBurnTest, ADvdVideoProjectOnADvdRPlaysAsATitle) {
    // A real title: two seconds encoded and authored here.
    const fs::path movie = dir.Path() / "movie.mpg";
    const auto encoded = RunTool({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                                  "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i",
                                  "sine=frequency=440", "-t", "2", "-target", "pal-dvd", "-y",
                                  movie.string()});
    ASSERT_EQ(encoded.exitCode, 0) << encoded.errors;
    const fs::path root = dir.Path() / "movie";
    for (const auto& args :
         {std::vector<std::string>{"dvdauthor", "-o", root.string(), "-t", movie.string()},
          std::vector<std::string>{"dvdauthor", "-o", root.string(), "-T"}}) {
        const auto authored = RunTool(args, {"VIDEO_FORMAT=PAL"});
        ASSERT_EQ(authored.exitCode, 0) << authored.errors;
    }

    auto medium = MakeBlankMedium(BlankKind::DvdMinusR);
    const uint32_t recorder = PlugAndLaunch(DvdRecorderModel(), medium);
    NewWindow();
    window->setAsVideoTSDoc();
    LoadFolder("movie");
    const fs::path iso = BurnDisc(recorder, medium);
    ASSERT_TRUE(fs::exists(iso));

    const auto titles = RunTool({"lsdvd", iso.string()});
    ASSERT_EQ(titles.exitCode, 0) << titles.errors;
    EXPECT_NE(titles.output.find("Title: 01, Length: 00:00:02"), std::string::npos)
        << titles.output;
    const auto udf = RunTool({"udfinfo", iso.string()});
    ASSERT_EQ(udf.exitCode, 0) << udf.errors;
    EXPECT_NE(udf.output.find("\nudfrev=1.02\n"), std::string::npos) << udf.output;
    const auto files = RunTool({"isoinfo", "-f", "-i", iso.string()});
    EXPECT_NE(files.output.find("/VIDEO_TS/VTS_01_1.VOB"), std::string::npos) << files.output;
    EXPECT_NE(files.output.find("/AUDIO_TS"), std::string::npos) << files.output;
}

}  // namespace datarecorderburn
}  // namespace datawindowtest
