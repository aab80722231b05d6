// A data layout burnt from the data disc window to the ISO image writer and read back by
// independent readers: every item of the fixture tree listed and extracted byte for byte.

#include <gtest/gtest.h>

#include <QLabel>
#include <QProcess>

#include <filesystem>

#include "tests/GUI/DataWindow/DataWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/ReadBack.h"
#include "tests/support/TempDir.h"

namespace datawindowtest {
namespace databurnendtoend {

using namespace platform::emulator;
namespace fs = std::filesystem;

using projectwindowtest::FilesBelow;
using projectwindowtest::Tool;

class DataBurnEndToEndTest : public DataWindowFixture {};

TEST_F(DataBurnEndToEndTest, TheFixtureTreeBurntToTheIsoWriterReadsBackWhole) {
    PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    WriteFixtureTree();
    NewWindow();
    LoadFolder("fixture");
    ChooseFormat(512);
    // The image writer is the destination, so the result is a file that outside tools can open;
    // the CD-R plugged in above is not what gets read back.
    ChooseDestination(kIsoWriterDeviceRef);
    const fs::path iso = dir.Path() / "fixture.iso";
    // The path and both volume names must be set before the burn starts, since the image is
    // checked for them afterwards.
    window->ISOImageWriterPath = QString::fromStdString(iso.string());
    window->ISO9660_volumeSetNameStr = QStringLiteral("FAMILY");
    window->ISO9660_publisherNameStr = QStringLiteral("THE PUBLISHER");
    window->BSburnDisc(nullptr);
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    EXPECT_EQ(window->outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->text(), "No Errors");
    Button("ASOkButton")->click();
    // The image is opened only after the window is idle, so the tools do not read a file that is
    // still being worked on.
    Until([&] { return !window->isBusy(); }, "idle");
    ASSERT_TRUE(fs::exists(iso));
    const QString path = QString::fromStdString(iso.string());

    const QString descriptor = Tool("isoinfo", {"-d", "-i", path});
    EXPECT_TRUE(descriptor.contains("Volume set id: FAMILY")) << descriptor.toStdString();
    EXPECT_TRUE(descriptor.contains("Publisher id: THE PUBLISHER"));

    // isoinfo shows Joliet names in Latin-1: the Japanese ones are left to xorriso.
    const QString joliet = Tool("isoinfo", {"-J", "-l", "-i", path}, true);
    // The escaped bytes are the UTF-8 forms of three umlauts, hence fromUtf8 for the comparison.
    for (const char* name :
         {"Strand \xc3\xa4\xc3\xb6\xc3\xbc.txt", "letzte.txt", "gross.bin", "readme.txt"})
        EXPECT_TRUE(joliet.contains(QString::fromUtf8(name))) << name << "\n"
                                                              << joliet.toStdString();

    const QString found = Tool("xorriso", {"-indev", "stdio:" + path, "-find"});
    // These paths are relative to the fixture folder, so the same list serves for the image, the
    // extracted copy and the source.
    const std::vector<fs::path> expected = FilesBelow(dir.Path() / "fixture");
    for (const fs::path& file : expected)
        EXPECT_TRUE(found.contains(QString::fromStdString("/" + file.string())))
            << file << "\n" << found.toStdString();

    const fs::path out = dir.Path() / "extracted";
    // By default xorriso does not extract to disk; the osirrox switch allows it and has to come
    // before the extract command.
    Tool("xorriso", {"-osirrox", "on", "-indev", "stdio:" + path, "-extract", "/",
                    QString::fromStdString(out.string())});
    // The search above shows only that nothing is missing; equal lists also rule out extra files.
    // The loop below then compares contents.
    EXPECT_EQ(FilesBelow(out), expected);
    for (const fs::path& file : expected)
        EXPECT_EQ(testsupport::ReadFile(out / file),
                  testsupport::ReadFile(dir.Path() / "fixture" / file))
            << file;
}

}  // namespace databurnendtoend
}  // namespace datawindowtest
