// A layout larger than one disc burnt over two emulated CD-Rs from the data window: the
// volumes, the files and their disc numbers read back, the wait between the discs with its
// refusals, a cancelled set, and a layout that fits one disc.

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QPushButton>

#include <filesystem>

#include "Engine/Burn/BurnHandle.h"
#include "GUI/BurnLog/BurnLogPath.h"
#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/DataWindow/DataSpanRules.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "tests/GUI/DataSpanning/DataSpanningFixture.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"
#include "tests/support/TempDir.h"

namespace dataspanningtest {
namespace spanningburn {

using namespace platform::emulator;
namespace fs = std::filesystem;

constexpr uint64_t kMiB = 1024 * 1024;

QString Tool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("isoinfo"), arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromLatin1(process.readAllStandardOutput());
}

// The volume name of the image's Joliet descriptor (UCS-2, big-endian), as typed.
QString JolietVolumeName(const fs::path& iso) {
    const std::string bytes = testsupport::ReadFile(iso);
    for (size_t sector = 16; (sector + 1) * 2048 <= bytes.size(); ++sector) {
        const char* d = bytes.data() + sector * 2048;
        if (static_cast<uint8_t>(d[0]) == 255)
            break;
        if (d[0] != 2 || d[88] != '%' || d[89] != '/')
            continue;
        QString name;
        for (int i = 0; i < 32; i += 2)
            name += QChar(static_cast<char16_t>((static_cast<uint8_t>(d[40 + i]) << 8) |
                                                static_cast<uint8_t>(d[41 + i])));
        return name.trimmed();
    }
    return {};
}

class DataSpanningBurnTest : public DataSpanningFixture {
  protected:
    // Three files of 80 MiB in "Vol" on a recorder holding a CD-R of 94,720 blocks; spanning
    // on with the smallest size.
    void PrepareThreeFiles() {
        recorder = PlugAndLaunch(CdRecorderModel(), ShortCdR(kSmallDisc));
        for (const char* name : {"big/one.bin", "big/two.bin", "big/three.bin"})
            SparseFile(name, 80 * kMiB);
        NewWindow();
        window->DLloadNewDataTree(projectwindowtest::TreeOfFolder(dir.Path() / "big", "Vol"));
        ChooseFormat(512);
        ChooseDestination(recorder);
        TurnSpanning(true);
        ASSERT_TRUE(Switch()->isChecked());
        ASSERT_EQ(Text("discSpanNumber"), "2");
    }
    std::shared_ptr<EmulatedRecorder> Drive() { return registry->Recorder(IdOf(recorder)); }
    // Burn, Burn Disc on the options sheet, until the first disc ends and the next-disc
    // sheet is up.
    void BurnFirstDisc() {
        window->BSburnDisc(nullptr);
        Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
        EXPECT_FALSE(window->outlet<QWidget>(QStringLiteral("BSverifyDataSwitch"))->isVisible());
        TakeUnderrunProtection(*window);
        Button("BSburnDiscButton")->click();
        Until([&] { return Attached("insertDiscPanel") || Attached("alertSheet"); },
              "the first disc written");
        ASSERT_TRUE(Attached("insertDiscPanel"));
    }
    fs::path Export(const std::shared_ptr<Medium>& medium, const char* name) {
        const fs::path out = dir.Path() / name;
        fs::create_directories(out);
        std::string error;
        EXPECT_TRUE(ExportMedium(*medium, out.string(), &error)) << error;
        return out / "disc.iso";
    }
    // Puts `medium` in once the tray is open, as a person does, and lets the one-second wait
    // look at it. The sheet may be up before the disk service has ejected the last disc; a
    // disc put in before would go out with that eject.
    void InsertAndWait(std::shared_ptr<Medium> medium) {
        Until([&] { return Drive()->TrayOpen(); }, "the tray open for the next disc");
        ASSERT_TRUE(registry->Insert(IdOf(recorder), std::move(medium)));
        Until([] { return gui::updatedDeviceList()->pendingRefreshes() == 0; }, "disc read");
        Settle(60);
    }

    // The log as it is once the appends asked for so far are done.
    static QString BurnLog() {
        Until([] { return platform::kit::liveWorkers() == 0; }, "the burn log appended");
        QFile log(gui::burnLogPath());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    uint32_t recorder = 0;
};

TEST_F(DataSpanningBurnTest, ThreeFilesSpanTwoDiscsThatReadBackAsTheLayout) {
    const qsizetype logsBefore = BurnLog().count(QStringLiteral("BEGIN OF LOG"));
    PrepareThreeFiles();
    BurnFirstDisc();
    EXPECT_EQ(DriveStatus(recorder), gui::kDriveBusy);
    // The written disc is ejected through the disk service, which answers later than the
    // panel may show.
    Until([&] { return Drive()->TrayOpen(); }, "the written disc ejected");
    EXPECT_EQ(Text("insertDiscCurrentDiscTextField"), "2");
    EXPECT_EQ(Text("insertDiscItemsTextField"), "1");
    EXPECT_EQ(Text("insertDiscSizeTextField"), "80");
    EXPECT_EQ(Text("insertDiscMinDiscSizeTextField"), "80");
    Settle(30);  // the wait's first look fills the status line
    EXPECT_TRUE(SaveLook("insertDiscPanel", "spanning-next-disc-sheet"));
    EXPECT_EQ(window->BPRef, 0u) << "each disc's handle goes before the next";
    std::shared_ptr<Medium> first = Drive()->CurrentMedium();
    ASSERT_NE(first, nullptr);

    InsertAndWait(ShortCdR(kSmallDisc));
    Until([&] { return Attached("alertSheet"); }, "the second disc written");
    EXPECT_EQ(window->outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->text(), "No Errors");
    std::shared_ptr<Medium> second = Drive()->CurrentMedium();
    Button("ASOkButton")->click();
    Until([&] { return !window->isBusy(); }, "idle");
    // Each disc's run log is in the burn log, the first one's too.
    EXPECT_EQ(BurnLog().count(QStringLiteral("BEGIN OF LOG")), logsBefore + 2);
    auto* log = Button("discSpanSaveLogButton");
    EXPECT_TRUE(log->isEnabled());
    EXPECT_FALSE(log->isHidden());

    const fs::path isos[] = {Export(first, "disc1"), Export(second, "disc2")};
    const char* volumes[] = {"Vol-1", "Vol-2"};
    const char* primaries[] = {"Volume id: VOL_1", "Volume id: VOL_2"};
    std::map<std::string, uint32_t> discOf;
    for (int disc = 0; disc < 2; ++disc) {
        const QString iso = QString::fromStdString(isos[disc].string());
        const QString descriptor = Tool({"-d", "-i", iso});
        EXPECT_TRUE(descriptor.contains(primaries[disc])) << descriptor.toStdString();
        EXPECT_EQ(JolietVolumeName(isos[disc]), volumes[disc]);
        for (const char* name : {"one.bin", "two.bin", "three.bin"}) {
            if (!Tool({"-J", "-l", "-i", iso}).contains(name))
                continue;
            EXPECT_EQ(discOf.count(name), 0u) << name << " on two discs";
            discOf[name] = static_cast<uint32_t>(disc + 1);
            QProcess read;
            read.start("isoinfo", {"-J", "-i", iso, "-x", QStringLiteral("/") + name});
            read.waitForFinished(30000);
            const QByteArray bytes = read.readAllStandardOutput();
            EXPECT_EQ(static_cast<uint64_t>(bytes.size()), 80 * kMiB) << name;
            EXPECT_EQ(bytes.count('\0'), bytes.size()) << name;
        }
    }
    ASSERT_EQ(discOf.size(), 3u) << "the union of the discs is the layout";
    for (const auto& [name, disc] : discOf)
        EXPECT_EQ(NodeDiscID(Child(Root(), name.c_str())), disc) << name;
}

// The sheet tells what the drive holds now, in the program's words: the drive the first disc
// left empty is waited for at every look (never called a disc that is not blank), and a blank
// disc put in late is burnt; the set ejects once between its discs.
TEST_F(DataSpanningBurnTest, AnEmptyDriveIsWaitedForAndALateBlankIsBurnt) {
    texts.set(QStringLiteral("GUIMsgs"),
              QByteArray::fromStdString(testsupport::ReadFile(
                  testsupport::SourceDir() / "Resources/Strings/en/GUIMsgs.strings")));
    const QString waiting = gui::GuiString(gui::GuiKey("Insert Blank Media"));
    ASSERT_NE(waiting, gui::GuiString(gui::GuiKey("Inserted Media Not Blank")));
    PrepareThreeFiles();
    BurnFirstDisc();
    const auto ejects = [&] {
        int count = 0;
        for (const LoggedCommand& command : Drive()->CommandLog())
            count += command.Opcode() == 0x1B && command.cdb.size() > 4 &&
                     (command.cdb[4] & 0x03) == 0x02;
        return count;
    };
    Until([&] { return !Text("insertDiscSizeStatusTextField").isEmpty(); }, "the first look");
    for (int look = 0; look < 3; ++look) {
        const size_t commands = Drive()->CommandLog().size();
        Until([&] { return Drive()->CommandLog().size() > commands; }, "the drive asked again");
        EXPECT_EQ(Text("insertDiscSizeStatusTextField"), waiting) << look;
        EXPECT_EQ(window->insertDiscStatus, 0) << look;
    }
    EXPECT_EQ(ejects(), 1);
    InsertAndWait(ShortCdR(kSmallDisc));
    Until([&] { return Attached("alertSheet"); }, "the late disc written");
    EXPECT_EQ(window->outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->text(),
              gui::GuiString(gui::GuiKey("No Errors")));
    EXPECT_EQ(ejects(), 1);
    Button("ASOkButton")->click();
    Until([&] { return !window->isBusy(); }, "idle");
}

TEST_F(DataSpanningBurnTest, TheWaitRefusesUsedAndSmallDiscsAndCancelEndsTheSet) {
    PrepareThreeFiles();
    BurnFirstDisc();
    const uint32_t largest = window->biggestFileSize;
    ASSERT_EQ(largest, 40'960u);

    // A written disc (the rules' table has the closed one): ejected; an empty drive then
    // keeps the message.
    auto used = ShortCdR(kSmallDisc);
    used->status = DiscStatus::Appendable;
    InsertAndWait(used);
    Until([&] { return Drive()->TrayOpen(); }, "the appendable disc ejected");
    EXPECT_EQ(Text("insertDiscSizeStatusTextField"), "Inserted Media Not Blank");
    EXPECT_EQ(window->insertDiscStatus, 1);
    Settle(60);
    EXPECT_EQ(Text("insertDiscSizeStatusTextField"), "Inserted Media Not Blank");

    // Blank with exactly the largest item's blocks free, or one more (no room for its file
    // system): too small, ejected.
    for (uint32_t blocks : {largest, largest + 1}) {
        auto small = MakeBlankMedium(BlankKind::CdR);
        ASSERT_TRUE(LimitBlankCapacity(*small, blocks));
        window->insertDiscStatus = 0;
        InsertAndWait(small);
        Until([&] { return window->insertDiscStatus == 2; }, "too small");
        Until([&] { return Drive()->TrayOpen(); }, "the small disc ejected");
        EXPECT_TRUE(Text("insertDiscSizeStatusTextField").contains("Please Insert Size Disc"))
            << blocks;
        EXPECT_TRUE(Attached("insertDiscPanel"));
    }

    Button("insertDiscCancelButton")->click();
    EXPECT_FALSE(Attached("insertDiscPanel"));
    ExpectIdle(recorder);
    EXPECT_EQ(window->waitForDiscSpanTimer, nullptr);
    EXPECT_EQ(NodeDiscID(Child(Root(), "one.bin")) + NodeDiscID(Child(Root(), "two.bin")) +
                  NodeDiscID(Child(Root(), "three.bin")),
              2u)
        << "the first disc's numbers stay for the log";
}

// Five files of 80 MiB over three discs. The wait for disc 2 refuses a written disc, then
// burns a blank one; the wait for disc 3 opens asking for a blank disc, as nothing was put in.
// Given up there, the set names the file on no disc and offers its log, which says so.
TEST_F(DataSpanningBurnTest, EachWaitOpensAskingForABlankAndAGivenUpSetNamesWhatIsOnNoDisc) {
    texts.set(QStringLiteral("GUIMsgs"),
              QByteArray::fromStdString(testsupport::ReadFile(
                  testsupport::SourceDir() / "Resources/Strings/en/GUIMsgs.strings")));
    recorder = PlugAndLaunch(CdRecorderModel(), ShortCdR(kSmallDisc));
    const char* names[] = {"one.bin", "two.bin", "three.bin", "four.bin", "five.bin"};
    for (const char* name : names)
        SparseFile(std::string("big/") + name, 80 * kMiB);
    NewWindow();
    window->DLloadNewDataTree(projectwindowtest::TreeOfFolder(dir.Path() / "big", "Vol"));
    ChooseFormat(512);
    ChooseDestination(recorder);
    TurnSpanning(true);
    ASSERT_EQ(Text("discSpanNumber"), "3");
    BurnFirstDisc();
    const QString waiting = gui::GuiString(gui::GuiKey("Insert Blank Media"));
    EXPECT_EQ(Text("insertDiscSizeStatusTextField"), waiting);

    auto used = ShortCdR(kSmallDisc);
    used->status = DiscStatus::Appendable;
    InsertAndWait(used);
    Until([&] { return window->insertDiscStatus == 1 && Drive()->TrayOpen(); },
          "the written disc refused and ejected");
    InsertAndWait(ShortCdR(kSmallDisc));
    Until([&] { return window->discID == 3 && Attached("insertDiscPanel"); },
          "the second disc written");
    EXPECT_EQ(Text("insertDiscSizeStatusTextField"), waiting);
    EXPECT_EQ(window->insertDiscStatus, 0);

    Button("insertDiscCancelButton")->click();
    Until([&] { return !alerts.shown().empty(); }, "the set's end told");
    ExpectIdle(recorder);
    QStringList onNoDisc;
    for (const char* name : names)
        if (NodeDiscID(Child(Root(), name)) == 0)
            onNoDisc << QString::fromLatin1(name);
    ASSERT_EQ(onNoDisc.size(), 1);
    const platform::kit::ShownAlert& told = alerts.shown().back();
    EXPECT_EQ(told.title, gui::GuiString(gui::GuiKey("Spanned Set Not Finished")));
    EXPECT_TRUE(told.message.split(u'\n').contains(onNoDisc.front())) << told.message.toStdString();
    EXPECT_EQ(told.message.count(u'\n'), 1) << "only the file on no disc";
    auto* log = Button("discSpanSaveLogButton");
    EXPECT_TRUE(log->isEnabled());
    EXPECT_FALSE(log->isHidden());

    const QString path = QString::fromStdString((dir.Path() / "span.txt").string());
    platform::kit::PanelResponder answers({{platform::kit::kOKButton, {path}}});
    log->click();
    Until([&] { return QFile::exists(path); }, "the log written");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains(gui::spanLogLine(onNoDisc.front(), QStringLiteral("Vol"), 0)));
    EXPECT_EQ(bytes.count(QByteArray("\xFE\xFF", 2)), 5);
}

// The second disc fails: the result tells the error and which file is on no disc, and the
// log of the first disc is offered.
TEST_F(DataSpanningBurnTest, ALaterDiscThatFailsNamesTheFileOnNoDiscInTheResult) {
    PrepareThreeFiles();
    BurnFirstDisc();
    Drive()->InjectWriteError(1000, Sense{0x03, 0x0C, 0x00, std::nullopt, std::nullopt});
    InsertAndWait(ShortCdR(kSmallDisc));
    Until([&] { return Attached("alertSheet"); }, "the second disc's result");
    QString onNoDisc;
    for (const char* name : {"one.bin", "two.bin", "three.bin"})
        if (NodeDiscID(Child(Root(), name)) == 2)
            onNoDisc = QString::fromLatin1(name);
    ASSERT_FALSE(onNoDisc.isEmpty());
    const QStringList message =
        window->outlet<QLabel>(QStringLiteral("ASErrorMsgField"))->text().split(u'\n');
    EXPECT_TRUE(message.contains(onNoDisc)) << message.join(u'|').toStdString();
    EXPECT_TRUE(message.contains(gui::GuiString(gui::GuiKey("Items On No Disc"))));
    EXPECT_GT(message.size(), 2) << "the error's own text stays";
    Button("ASOkButton")->click();
    Until([&] { return !window->isBusy(); }, "idle");
    auto* log = Button("discSpanSaveLogButton");
    EXPECT_TRUE(log->isEnabled());
    EXPECT_FALSE(log->isHidden());
}

// The next-disc sheet as a person sees it, in the program's own words, after a disc that
// is too small was ejected.
TEST_F(DataSpanningBurnTest, TheNextDiscSheetInTheProgramsWords) {
    texts.set(QStringLiteral("GUIMsgs"),
              QByteArray::fromStdString(testsupport::ReadFile(
                  testsupport::SourceDir() / "Resources/Strings/en/GUIMsgs.strings")));
    PrepareThreeFiles();
    BurnFirstDisc();
    auto small = MakeBlankMedium(BlankKind::CdR);
    ASSERT_TRUE(LimitBlankCapacity(*small, 1000));
    InsertAndWait(small);
    Until([&] { return window->insertDiscStatus == 2; }, "too small");
    EXPECT_TRUE(Text("insertDiscSizeStatusTextField").contains(QStringLiteral("80 MB")))
        << Text("insertDiscSizeStatusTextField").toStdString();
    EXPECT_TRUE(SaveLook("insertDiscPanel", "spanning-next-disc-sheet-words"));
    Button("insertDiscCancelButton")->click();
    ExpectIdle(recorder);
}

TEST_F(DataSpanningBurnTest, ALayoutThatFitsOneDiscBurnsWholeUnderItsOwnTitle) {
    recorder = PlugAndLaunch(CdRecorderModel(), ShortCdR(kSmallDisc));
    SparseFile("small/one.bin", 10 * kMiB);
    NewWindow();
    window->DLloadNewDataTree(projectwindowtest::TreeOfFolder(dir.Path() / "small", "Whole"));
    ChooseFormat(512);
    ChooseDestination(recorder);
    TurnSpanning(true);
    window->BSburnDisc(nullptr);
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    TakeUnderrunProtection(*window);
    Button("BSburnDiscButton")->click();
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    std::shared_ptr<Medium> written = Drive()->CurrentMedium();
    Button("ASOkButton")->click();
    Until([&] { return !window->isBusy(); }, "idle");
    EXPECT_TRUE(Button("discSpanSaveLogButton")->isHidden());
    EXPECT_EQ(NodeDiscID(Child(Root(), "one.bin")), 0u);
    const QString iso = QString::fromStdString(Export(written, "whole").string());
    // The Joliet descriptor keeps the name as typed; the primary one has it in d-characters.
    EXPECT_TRUE(Tool({"-d", "-i", iso}).contains("Volume id: WHOLE"));
    EXPECT_EQ(JolietVolumeName(iso.toStdString()), "Whole");
}

}  // namespace spanningburn
}  // namespace dataspanningtest
