// Movies burnt from the two windows, read back by other tools: the image writer's file
// without any medium check, and discs written to an emulated CD-R, exported as bin/cue and
// read by vcd-info and vcdxrip.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include <filesystem>
#include <string>

#include "Engine/Burn/BurnHandle.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/VideoWindow/VideoWindowFixture.h"
#include "tests/support/TempDir.h"

namespace videowindowtest {
namespace videoburnendtoend {

using namespace platform::emulator;
namespace fs = std::filesystem;

void ExpectHas(const std::string& text, const std::string& part) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
}

class VideoBurnEndToEndTest : public VideoWindowFixture {
  protected:
    // Burn Disc on the options sheet with the menus `menus`, the result, the disc exported.
    fs::path BurnAndExport(uint32_t recorder, bool menus, const char* folder) {
        window->outlet<platform::kit::TextField>(QStringLiteral("videoTitleField"))
            ->setStringValue(QStringLiteral("HOLIDAY"));
        window->outlet<QCheckBox>(QStringLiteral("vcdMenuEnableSwitch"))->setChecked(menus);
        ChooseDestination(recorder);
        window->BSburnDisc(nullptr);
        Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
        TakeUnderrunProtection(*window);
        Button("BSburnDiscButton")->click();
        Until([&] { return Attached("alertSheet"); }, "result sheet");
        EXPECT_EQ(window->outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->text(),
                  "No Errors");
        const fs::path out = dir.Path() / folder;
        fs::create_directories(out);
        std::string error;
        const auto medium = registry->Recorder(IdOf(recorder))->CurrentMedium();
        EXPECT_NE(medium, nullptr);
        if (medium != nullptr)
            EXPECT_TRUE(ExportMedium(*medium, out.string(), &error)) << error;
        Button("ASOkButton")->click();
        Until([&] { return !window->isBusy(); }, "idle");
        return out;
    }
    static std::string VcdInfo(const fs::path& disc) {
        const auto info = isotest::RunTool(
            {"vcd-info", "-B", "-c", (disc / "disc.cue").string(), "--show-format", "--show-info-all",
             "--show-entries-all", "--show-psd", "--show-lot"});
        EXPECT_EQ(info.exitCode, 0) << info.errors;
        return info.output;
    }
};

TEST_F(VideoBurnEndToEndTest, TwoVideoCdMoviesWithMenusReadBackWhole) {
    const uint32_t cd = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    NewWindow();
    const QString movie = VideoCDMovie(3);
    AddMovies({movie, movie});
    const fs::path disc = BurnAndExport(cd, true, "vcd");
    const std::string info = VcdInfo(disc);
    ExpectHas(info, "VCD 2.0 detected");
    ExpectHas(info, "entries: 2");
    ExpectHas(info, "psd size: 144");
    ExpectHas(info, "LID[1]: offset = 0");
    ExpectHas(info, "number of segments: 4");

    const fs::path rip = dir.Path() / "rip";
    fs::create_directory(rip);
    const auto r = isotest::RunTool(
        {"env", "-C", rip.string(), "vcdxrip", "-q", "-c", (disc / "disc.cue").string()});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    const std::string source = testsupport::ReadFile(movie.toStdString());
    for (const char* file : {"avseq01.mpg", "avseq02.mpg"})
        EXPECT_TRUE(testsupport::ReadFile(rip / file) == source) << file;
}

TEST_F(VideoBurnEndToEndTest, MenusOffGiveNoSelectionLists) {
    const uint32_t cd = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    NewWindow();
    AddMovies({VideoCDMovie(3), VideoCDMovie(3)});
    const std::string info = VcdInfo(BurnAndExport(cd, false, "plain"));
    ExpectHas(info, "VCD 2.0 detected");
    ExpectHas(info, "entries: 2");
    ExpectHas(info, "psd size: 0");
}

TEST_F(VideoBurnEndToEndTest, TwoSuperVideoCdMoviesGiveASuperVideoCd) {
    const uint32_t cd = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    NewWindow(true);
    AddMovies({SuperVideoCDMovie(3), SuperVideoCDMovie(3)});
    const std::string info = VcdInfo(BurnAndExport(cd, true, "svcd"));
    ExpectHas(info, "SVCD detected");
    ExpectHas(info, "entries: 2");
}

TEST_F(VideoBurnEndToEndTest, TheImageWriterSkipsTheMediumAndTheOptionsAndNeverSimulates) {
    const uint32_t dvd = PlugAndLaunch(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdMinusR));
    NewWindow();
    AddMovies({VideoCDMovie()});
    ChooseDestination(kImageFileDeviceRef);
    window->cdImageWriterPath = QString::fromStdString((dir.Path() / "movie.qrz").string());
    window->simulateWrite = true;
    window->closeDiscMethod = 2;
    window->BSburnDisc(nullptr);
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    EXPECT_FALSE(registry->Recorder(IdOf(dvd))->TrayOpen());
    // Read on the handle the finished burn keeps until its result is dismissed.
    const myBP_Pack* pack = getValidBP_Pack(window->BPRef);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->burnType, 0x106u);
    EXPECT_EQ(pack->dstImageKind, 1u);
    EXPECT_FALSE(pack->bSimulate);
    EXPECT_FALSE(pack->bCloseDisc);
    EXPECT_EQ(window->closeDiscMethod, 2);
    EXPECT_EQ(window->outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->text(), "No Errors");
    Button("ASOkButton")->click();
    Until([&] { return !window->isBusy(); }, "idle");
    EXPECT_GT(std::filesystem::file_size(dir.Path() / "movie.qrz"), 1'000'000u);
}

}  // namespace videoburnendtoend
}  // namespace videowindowtest
