// The picture CD window over emulated recorders: the chooser's "Picture CD" document, the
// discs it refuses, its start keys, a new burn handle for every start, the project fields,
// and a layout of JPEG files burnt to a CD-R and read back as a Joliet disc.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QProcess>

#include <filesystem>
#include <map>

#include "Engine/Burn/BurnHandle.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "tests/GUI/PictureWindow/PictureWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"
#include "tests/GUI/ProjectWindow/support/ReadBack.h"
#include "tests/support/TempDir.h"
#include "tests/support/PictureBytes.h"

namespace picturewindowtest {
namespace picturewindowcases {

using namespace platform::emulator;
namespace fs = std::filesystem;

using projectwindowtest::Tool;

// Works on the members of the base fixture: window, refs, dir and registry. Tests call PlugDiscs
// first where they need discs in several states; the first test uses none of this and goes through
// the chooser and a document instead.
class PictureWindowTest : public PictureWindowFixture {
  protected:
    using Disc = projectwindowtest::BurnCheckDisc;

    // One recorder per disc, launched; the used ones get a session of an earlier burn.
    void PlugDiscs(std::initializer_list<Disc> discs) {
        // refs then maps each disc's name to its device ref, which the tests pass to ExpectIdle
        // and IdOf.
        refs = PlugRecorders(discs, "session/old.jpg");
        NewPictureWindow();
        // The two files differ in length, so a disc that swapped or cut them would fail the
        // read-back. The subfolder and the upper-case suffix are there for the Joliet listing,
        // which must keep both.
        dir.WriteFile("pictures/one.jpg", testsupport::JpegBytes(5000));
        dir.WriteFile("pictures/Trip/two.JPG", testsupport::JpegBytes(7000));
        LoadFolder("pictures");
    }
    // Reads the type from the pack behind the window's current handle. Without a valid pack it
    // gives 0, so an expectation for a real type fails instead of reading through null.
    BurnType StartedBurnType() {
        const myBP_Pack* pack = getValidBP_Pack(window->BPRef);
        return pack != nullptr ? pack->burnType : 0;
    }
};

TEST_F(PictureWindowTest, TheChooserOpensAJolietPictureProjectThatSavesAndReopens) {
    PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    dir.WriteFile("pictures/one.jpg", testsupport::JpegBytes());
    gui::ProjectDocument* document = NewDocument(QStringLiteral("Picture CD"));
    ASSERT_NE(document, nullptr);
    auto* picture = dynamic_cast<gui::PictureWinCtlr*>(document->projectWindow());
    ASSERT_NE(picture, nullptr);
    // The same number goes through SetFileFormat in the XA test and comes out there as the pack's
    // dataDiscFormat.
    EXPECT_EQ(picture->formatType, 512u);
    EXPECT_FALSE(picture->useCDXAFormat);
    EXPECT_FALSE(picture->useAppleExt);
    EXPECT_FALSE(picture->outlet<QWidget>(QStringLiteral("formatButton"))->isVisible());
    // The lookup gives null because this window has no such switch, unlike formatButton above,
    // which exists but is hidden.
    EXPECT_EQ(picture->outlet<QCheckBox>(QStringLiteral("discSpanSwitch")), nullptr);
    EXPECT_TRUE(picture->windowTitleForDocumentDisplayName(QStringLiteral("Trip"))
                    .endsWith(QStringLiteral(" - Trip")));
    picture->DLloadNewDataTree(projectwindowtest::TreeOfFolder(dir.Path() / "pictures", "TRIP"));
    const QString path = QString::fromStdString((dir.Path() / "trip.qmpicture").string());
    ASSERT_TRUE(document->writeToFile(path, QStringLiteral("Picture CD")));
    // The stored bytes are parsed on their own, so this checks what reached the file and not what
    // the window still holds.
    LayoutFileIO saved(
        QByteArray::fromStdString(testsupport::ReadFile(dir.Path() / "trip.qmpicture")));
    EXPECT_FALSE(saved.discSpan());
    gui::ProjectDocument* reopened = OpenDocument(path);
    ASSERT_NE(reopened, nullptr);
    auto* again = dynamic_cast<gui::PictureWinCtlr*>(reopened->projectWindow());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(Child(GetRootTreeNode(again->DLgetDataTreeRef()), "one.jpg"), nullptr);
}

TEST_F(PictureWindowTest, DvdsAndClosedCdsAreRefusedAndEjectedAnAppendableCdIsTaken) {
    PlugDiscs({{"dvd", DvdRecorderModel, BlankKind::DvdMinusR, Disc::Blank},
               {"closed", CdRecorderModel, BlankKind::CdR, Disc::Closed},
               {"appendable", CdRecorderModel, BlankKind::CdR, Disc::Appendable}});
    // Burn gives the title of the alert that refused the start, or an empty string when the start
    // went on to the options sheet.
    EXPECT_EQ(Burn("dvd"), "DVD Media Not Supported");
    ExpectIdle(refs["dvd"]);
    // The tray is polled because the window can be idle before the emulated recorder has opened
    // it.
    Until([&] { return TrayOpen("dvd"); }, "DVD ejected");

    EXPECT_EQ(Burn("closed"), "Media Is Closed");
    ExpectIdle(refs["closed"]);
    Until([&] { return TrayOpen("closed"); }, "closed CD ejected");

    EXPECT_EQ(Burn("appendable"), QString()) << "no multisession warning";
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    Button("BScancelBurnOptionsButton")->click();
    ExpectIdle(refs["appendable"]);

    // A tree of nothing but its root has no files to burn. The same disc was accepted just before,
    // so this refusal can only come from the tree.
    window->DLloadNewDataTree(initTree(initNode(nullptr, "EMPTY", nullptr, false)));
    EXPECT_EQ(Burn("appendable"), "No Data Selected");
}

TEST_F(PictureWindowTest, ReturnIsBurnDiscAndEveryStartMakesANewHandle) {
    PlugDiscs({{"cd", CdRecorderModel, BlankKind::CdR, Disc::Blank}});
    EXPECT_EQ(Burn("cd"), QString());
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    EXPECT_TRUE(Button("BSburnDiscButton")->isDefault());
    EXPECT_TRUE(Button("BSburnDiscButton")->isEnabled());
    EXPECT_FALSE(Button("BSburnSessionButton")->isDefault());
    EXPECT_EQ(Button("BSburnSessionButton")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(window->BPRef, 0u) << "the size pass keeps no handle";
    // Called directly instead of clicking, so that the handle and its pack can be examined before
    // a burn runs.
    ASSERT_TRUE(window->applyBurnSettings(Button("BSburnDiscButton")));
    const BPRef first = window->BPRef;
    EXPECT_EQ(StartedBurnType(), 0x201u);
    Button("BScancelBurnOptionsButton")->click();
    ExpectIdle(refs["cd"]);
    // Cancelling drops the handle: BPRef is back at 0 once the window is idle, and the next start
    // has to make its own.
    EXPECT_EQ(window->BPRef, 0u);
    (void)first;

    // The second start goes to an image file in place of the recorder. The same window must now
    // give type 0x101 where the recorder gave 0x201, so nothing of the first start's pack may
    // linger.
    ChooseDestination(kIsoWriterDeviceRef);
    window->ISOImageWriterPath = QString::fromStdString((dir.Path() / "out.iso").string());
    window->BSburnDisc(nullptr);
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    // Read while the result sheet is still up, because StartedBurnType gives 0 once the handle has
    // been dropped.
    EXPECT_EQ(StartedBurnType(), 0x101u);
    Button("ASOkButton")->click();
    Until([&] { return !window->isBusy(); }, "idle");
}

TEST_F(PictureWindowTest, AProjectOpenedWithXaBurnsXa) {
    PlugDiscs({{"cd", CdRecorderModel, BlankKind::CdR, Disc::Blank}});
    LayoutFileIO record;
    // The opposite of what a new picture project has (the first test finds useCDXAFormat false),
    // so a true value later can only come from this record.
    record.SetWriteXA(true);
    record.SetAppendAppleExtension(false);
    record.SetFileFormat(512);
    auto opened = std::make_unique<gui::PictureWinCtlr>();
    // The record is handed over before the first window() call, so the window comes up with the
    // project's settings.
    opened->setLayoutFile(std::make_shared<LayoutFileIO>(record));
    // This replaces the window that PlugDiscs made, and the tree loaded into it goes too. That is
    // why the folder is loaded again below.
    window = std::move(opened);
    window->window();
    LoadFolder("pictures");
    EXPECT_TRUE(window->useCDXAFormat);
    EXPECT_EQ(Burn("cd"), QString());
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    ASSERT_TRUE(window->applyBurnSettings(Button("BSburnDiscButton")));
    const myBP_Pack* pack = getValidBP_Pack(window->BPRef);
    ASSERT_NE(pack, nullptr);
    // Both project fields must arrive in the pack itself, which is what the burn works from; the
    // window's own flag was checked above.
    EXPECT_TRUE(pack->bISO9660XA);
    EXPECT_EQ(pack->dataDiscFormat, 512);
    Button("BScancelBurnOptionsButton")->click();
    ExpectIdle(refs["cd"]);
}

TEST_F(PictureWindowTest, PicturesBurntToACdRReadBackAsAJolietDisc) {
    PlugDiscs({{"cd", CdRecorderModel, BlankKind::CdR, Disc::Blank}});
    EXPECT_EQ(Burn("cd"), QString());
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    // With verifying off, the result sheet reports on the write alone. The content is compared
    // further down by an outside reader.
    window->outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"))->setChecked(false);
    TakeUnderrunProtection(*window);
    Button("BSburnDiscButton")->click();
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    EXPECT_EQ(window->outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->text(), "No Errors");
    // Taken before the sheet is closed. The shared pointer keeps the written medium alive for the
    // export, whatever the recorder does with its disc afterwards.
    std::shared_ptr<Medium> written = registry->Recorder(IdOf(refs["cd"]))->CurrentMedium();
    Button("ASOkButton")->click();
    Until([&] { return !window->isBusy(); }, "idle");
    ASSERT_NE(written, nullptr);
    const fs::path exported = dir.Path() / "exported";
    fs::create_directories(exported);
    std::string error;
    ASSERT_TRUE(ExportMedium(*written, exported.string(), &error)) << error;
    const QString iso = QString::fromStdString((exported / "disc.iso").string());

    // The disc is judged by isoinfo and not by the program's own reader. With no Rock Ridge on it,
    // long or lower-case names can only come from the Joliet tree.
    const QString descriptor = Tool("isoinfo", {"-d", "-i", iso}, true);
    EXPECT_TRUE(descriptor.contains("Joliet with UCS level")) << descriptor.toStdString();
    EXPECT_TRUE(descriptor.contains("NO Rock Ridge present")) << descriptor.toStdString();
    const QString joliet = Tool("isoinfo", {"-J", "-l", "-i", iso}, true);
    for (const char* name : {"one.jpg", "two.JPG", "/Trip"})
        EXPECT_TRUE(joliet.contains(QLatin1String(name))) << name << "\n" << joliet.toStdString();
    for (const char* file : {"one.jpg", "Trip/two.JPG"}) {
        // The process is read directly because Tool returns text in a QString, and JPEG bytes
        // would not survive that conversion. If isoinfo fails or runs past 30 seconds, the output
        // is short and the comparison below fails.
        const QByteArray read = [&] {
            QProcess process;
            process.start("isoinfo", {"-J", "-i", iso, "-x", QStringLiteral("/") + file});
            process.waitForFinished(30000);
            return process.readAllStandardOutput();
        }();
        EXPECT_EQ(read.toStdString(), testsupport::ReadFile(dir.Path() / "pictures" / file))
            << file;
    }
}

}  // namespace picturewindowcases
}  // namespace picturewindowtest
