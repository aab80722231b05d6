// An MP3 CD made from the chooser's "MP3 CD" document: two WAVs and an MP3 with the autorun
// files, encoded by LAME and burnt to an emulated CD-R, read back by independent tools.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QProcess>

#include <filesystem>
#include <string>

#include "Engine/FileTree/FS_Node.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/Mp3Window/Mp3WindowFixture.h"
#include "tests/support/TempDir.h"

namespace mp3windowtest {
namespace mp3burnendtoend {

using namespace platform::emulator;
namespace fs = std::filesystem;

// The tool's output; the test fails when it does not end well.
QString Tool(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const isotest::ToolResult result = isotest::RunTool(argv);
    EXPECT_EQ(result.exitCode, 0) << program << ": " << result.errors;
    return QString::fromStdString(result.output);
}

class Mp3BurnEndToEndTest : public Mp3WindowFixture {
  protected:
    // A window of the chooser's "MP3 CD" document over a blank CD-R; its recorder.
    uint32_t NewDocumentWindow() {
        const uint32_t drive = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
        gui::ProjectDocument* document = NewDocument(QStringLiteral("MP3 CD"));
        EXPECT_NE(document, nullptr);
        documentWindow = dynamic_cast<gui::Mp3WinCtlr*>(document->projectWindow());
        EXPECT_NE(documentWindow, nullptr);
        return drive;
    }
    // The written disc, exported as an image file.
    std::string Exported(const std::shared_ptr<Medium>& written) {
        EXPECT_NE(written, nullptr);
        const fs::path exported = dir.Path() / "exported";
        fs::create_directories(exported);
        std::string error;
        EXPECT_TRUE(ExportMedium(*written, exported.string(), &error)) << error;
        return (exported / "disc.iso").string();
    }
    // The disc's file at the root, extracted by isoinfo from its Joliet tree.
    fs::path Extract(const std::string& iso, const char* name) {
        const fs::path out = dir.Path() / "out";
        fs::create_directories(out);
        const fs::path file = out / name;
        QProcess isoinfo;
        isoinfo.setStandardOutputFile(QString::fromStdString(file.string()));
        isoinfo.start("isoinfo",
                      {"-J", "-i", QString::fromStdString(iso), "-x", QString("/") + name});
        EXPECT_TRUE(isoinfo.waitForFinished(30000));
        return file;
    }
};

TEST_F(Mp3BurnEndToEndTest, TwoWavsAndAnMp3BurnWithTheAutorunFilesToACdR) {
    const uint32_t drive = NewDocumentWindow();
    ASSERT_NE(documentWindow, nullptr);
    Tone("in/a.wav", 2.0);
    Tone("in/b.wav", 1.0);
    Tool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=660:duration=1", "-c:a",
                    "libmp3lame", "-b:a", "128k", PathOf("in/c.mp3").toStdString()});
    ASSERT_TRUE(DropFiles({"in/a.wav", "in/b.wav", "in/c.mp3"}));
    auto* autorun = Win().outlet<QCheckBox>(QStringLiteral("createAutorunMP3CD"));
    if (!autorun->isChecked())
        autorun->click();
    ChooseDestination(drive);

    Win().BSburnDisc(Button("layoutBurnOptionsButton"));
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet after the encoding");
    EXPECT_EQ(DriveStatus(drive), gui::kDriveBurning);
    const QString playListFile = Model().playListPath();
    EXPECT_TRUE(QFile::exists(playListFile));
    TakeUnderrunProtection(Win());
    Win().outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"))->setChecked(false);
    Button("BSburnDiscButton")->click();
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    EXPECT_EQ(Win().outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->text(), "No Errors");
    std::shared_ptr<Medium> written = registry->Recorder(IdOf(drive))->CurrentMedium();
    Button("ASOkButton")->click();
    Until([&] { return !Win().isBusy(); }, "idle");

    // Afterwards: the normal layout, the autorun nodes and the temporary play list gone.
    EXPECT_FALSE(Model().isSwapped());
    EXPECT_EQ(Titles(Root()), (QStringList{"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_FALSE(QFile::exists(playListFile));
    EXPECT_TRUE(Model().nodesToEncodeArray().empty());
    EXPECT_EQ(QString::fromUtf8(GetFullPathNameNode(Child(Root(), "a.mp3"))), PathOf("in/a.wav"));
    Tone("in/d.wav");
    ASSERT_TRUE(DropFiles({"in/d.wav"}));
    EXPECT_EQ(Model().nodesToEncodeArray().size(), 1u);

    const std::string iso = Exported(written);
    const QString listing = Tool("isoinfo", {"-J", "-l", "-i", iso});
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "autorun.inf", "Play.exe", "playlist.m3u"})
        EXPECT_TRUE(listing.contains(QString(" ") + name)) << name << "\n" << listing.toStdString();

    auto extract = [&](const char* name) { return Extract(iso, name); };
    const fs::path a = extract("a.mp3");
    const QString probed =
        Tool("ffprobe", {"-v", "error", "-show_entries", "format=format_name,duration", "-of",
                         "default=noprint_wrappers=1", a.string()});
    EXPECT_TRUE(probed.contains("format_name=mp3")) << probed.toStdString();
    const double seconds = probed.section("duration=", 1).trimmed().toDouble();
    // The encoder's delay (576 samples) comes first; the rest is the source within a frame.
    EXPECT_NEAR(seconds - 576.0 / 44100, 2.0, 1152.0 / 44100) << probed.toStdString();
    EXPECT_EQ(testsupport::ReadFile(extract("playlist.m3u")), "a.mp3\r\nb.mp3\r\nc.mp3\r\n");
    EXPECT_EQ(testsupport::ReadFile(extract("autorun.inf")),
              "[autorun]\r\nopen=Play.exe\r\nicon=Play.exe,0\r\n");
    const fs::path play = extract("Play.exe");
    EXPECT_TRUE(Tool("file", {play.string()}).contains("PE32 executable (GUI) Intel 80386"));
    EXPECT_TRUE(Tool("i686-w64-mingw32-objdump", {"-p", play.string()}).contains("ShellExecuteW"));
}

// AAC files dropped among others are converted on a worker and still take their dropped
// places: on the play list and in the disc's "playlist.m3u", read back by isoinfo.
TEST_F(Mp3BurnEndToEndTest, ConvertedFilesAreOnTheDiscsPlayListInTheDroppedOrder) {
    const uint32_t drive = NewDocumentWindow();
    ASSERT_NE(documentWindow, nullptr);
    Tone("in/a.wav", 1.0);
    for (const char* name : {"x.m4a", "y.m4a"})
        Tool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a",
                        "aac", PathOf(std::string("in/") + name).toStdString()});
    ASSERT_TRUE(DropFiles({"in/x.m4a", "in/a.wav", "in/y.m4a"}));
    Until([&] { return !Model().isConvertingAAC() && PlayList().size() == 3; }, "converted");
    EXPECT_EQ(PlayList(), (QStringList{"x.mp3", "a.mp3", "y.mp3"}));
    auto* autorun = Win().outlet<QCheckBox>(QStringLiteral("createAutorunMP3CD"));
    if (!autorun->isChecked())
        autorun->click();
    ChooseDestination(drive);
    Win().BSburnDisc(Button("layoutBurnOptionsButton"));
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet after the encoding");
    TakeUnderrunProtection(Win());
    Win().outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"))->setChecked(false);
    Button("BSburnDiscButton")->click();
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    EXPECT_EQ(Win().outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->text(), "No Errors");
    std::shared_ptr<Medium> written = registry->Recorder(IdOf(drive))->CurrentMedium();
    Button("ASOkButton")->click();
    Until([&] { return !Win().isBusy(); }, "idle");
    // The burn read the encodings again: the songs still stand for the user's files, which a
    // project keeps, not for the conversions that go with the temporary folder.
    for (const char* name : {"x", "y"}) {
        FS_Node* song = Child(Root(), (std::string(name) + ".mp3").c_str());
        ASSERT_NE(song, nullptr) << name;
        EXPECT_EQ(std::string(song->SavedPath()),
                  PathOf(std::string("in/") + name + ".m4a").toStdString());
    }
    const std::string iso = Exported(written);
    EXPECT_EQ(testsupport::ReadFile(Extract(iso, "playlist.m3u")), "x.mp3\r\na.mp3\r\ny.mp3\r\n");
}

}  // namespace mp3burnendtoend
}  // namespace mp3windowtest
