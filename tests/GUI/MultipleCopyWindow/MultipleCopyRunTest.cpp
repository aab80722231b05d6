// Multiple copies over emulated recorders: a disc and an image copied to three CD-Rs, one
// recorder cancelled at the pause gate, all cancelled, and a write error on one recorder.

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QPushButton>
#include <QRegularExpression>

#include <cstdlib>
#include <fstream>

#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/MultipleCopyWindow/MultipleCopyFixture.h"
#include "tests/support/Kit/KitTesting.h"

namespace multiplecopyruntest {

namespace fs = std::filesystem;
using namespace platform::emulator;
using multiplecopytest::MultipleCopyFixture;

class MultipleCopyRunTest : public MultipleCopyFixture {
  protected:
    std::vector<deviceRef> ThreeTicked(const fs::path& iso) {
        const auto recorders = NewWindowOver(DataCd(iso), 3);
        for (deviceRef r : recorders)
            Tick(r);
        return recorders;
    }
    void ExpectCopied(const std::vector<deviceRef>& recorders, const fs::path& iso) {
        const std::string want = copywindowtest::Bytes(iso);
        for (deviceRef r : recorders)
            EXPECT_TRUE(ExportedBytes(r, want.size()) == want) << r;
    }
    void WaitForEveryEntryDone() {
        Until([&] {
            for (auto& e : multiple->driveProgressListArray)
                if (e->statusString() != "Phase Done")
                    return false;
            return true;
        }, "every entry done");
    }
    // `image` chosen as the source of a window over three ticked recorders and copied: every
    // entry done, the result complete with its time. The recorders.
    std::vector<deviceRef> ImageCopiedToThree(const fs::path& image) {
        const auto recorders = TickedWindowFromImage(image, 3);
        EXPECT_EQ(multiple->cdImageReaderPath, copywindowtest::QPath(image));
        CopyAgain();
        return recorders;
    }
    // `image` chosen as the source of a window over `count` ticked recorders, and checked.
    std::vector<deviceRef> TickedWindowFromImage(const fs::path& image, int count) {
        const auto recorders = NewWindowOver(DataCd(MakeIso("other")), count);
        for (deviceRef r : recorders)
            Tick(r);
        ChooseSource(kImageFileDeviceRef);
        multiple->toggleSource(nullptr);
        multiple->openImagePanelDidEndReturnCode(1, copywindowtest::QPath(image));
        Until([&] { return !multiple->diskImageCheckRunning(); }, "image checked");
        return recorders;
    }
    // Burn in the window as it stands, every entry done, the result complete; then OK.
    void CopyAgain() {
        multiple->outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton"))->click();
        Until([&] { return Attached("customProgressWindow"); }, "progress sheet");
        WaitForEveryEntryDone();
        Until([&] { return Attached("alertSheet"); }, "result sheet");
        EXPECT_TRUE(Text("ASMsgField").startsWith("Burn Complete Time Elapsed: "))
            << Text("ASMsgField").toStdString();
        EXPECT_EQ(Text("ASErrorTitleField"), "No Errors");
        PressOk();
    }
};

TEST_F(MultipleCopyRunTest, ADiscCopiedToThreeRecordersEqualsItsIsoOnEach) {
    const fs::path iso = MakeIso("three");
    const auto recorders = ThreeTicked(iso);
    EXPECT_EQ(Text("dstNumDrivesField"), "3");
    multiple->outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton"))->click();
    Until([&] { return Attached("customProgressWindow"); }, "progress sheet");
    ASSERT_EQ(multiple->driveProgressListArray.size(), 3u);
    for (deviceRef r : recorders)
        EXPECT_EQ(DriveStatus(r), gui::kDriveBurning);
    WaitForEveryEntryDone();
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    EXPECT_TRUE(Text("ASMsgField").startsWith("Burn Complete Time Elapsed: "))
        << Text("ASMsgField").toStdString();
    EXPECT_EQ(Text("ASErrorTitleField"), "No Errors");
    EXPECT_TRUE(multiple->driveProgressListArray.empty());
    PressOk();
    for (deviceRef r : recorders)
        EXPECT_EQ(DriveStatus(r), gui::kDriveReady);
    ExpectCopied(recorders, iso);
}

// An audio CD written at once whose drive cannot read the last two blocks of track 1 (gapless:
// no run-out can be there, and only a disc written at once has no pause between audio tracks)
// and of track 2 (at the session's end, sound too), copied to two recorders: the result names
// them as blocks copied as silence and track 2's index 0, which no readable block holds, as
// lost; never "No Errors".
TEST_F(MultipleCopyRunTest, UnreadLastBlocksAreNamedInTheResult) {
    MixedModeCue(MakeIso("audio"));
    std::string error;
    std::shared_ptr<Medium> audio = MakeAudioMedium(
        {(dir.Path() / "mixed" / "one.wav").string(), (dir.Path() / "mixed" / "two.wav").string()},
        &error);
    ASSERT_TRUE(audio) << error;
    const auto recorders = NewWindowOver(audio, 2);
    RecorderOf(sourceDrive).AddUnreadableBlocks(audio->tracks[1].start - 2, 2);
    RecorderOf(sourceDrive).AddUnreadableBlocks(audio->sessions[0].leadOut - 2, 2);
    for (deviceRef r : recorders)
        Tick(r);
    multiple->outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton"))->click();
    Until([&] { return Attached("customProgressWindow"); }, "progress sheet");
    WaitForEveryEntryDone();
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    EXPECT_TRUE(Text("ASMsgField").startsWith("Burn Complete Time Elapsed: "))
        << Text("ASMsgField").toStdString();
    EXPECT_EQ(Text("ASErrorTitleField"), "Source Blocks Unreadable Title");
    EXPECT_EQ(Text("ASErrorMsgField"), "Source Blocks Unreadable\nSource Index Lost");
    PressOk();
}

TEST_F(MultipleCopyRunTest, AnIsoImageCopiedToThreeRecordersEqualsItOnEach) {
    const fs::path iso = MakeIso("image");
    const auto recorders = ImageCopiedToThree(iso);
    ExpectCopied(recorders, iso);
}

TEST_F(MultipleCopyRunTest, AQrzImageCopiedToThreeRecordersEqualsItsDiscOnEach) {
    // The own image of a disc, as imagetool writes it from the ISO.
    const fs::path iso = MakeIso("own");
    const fs::path qrz = dir.Path() / "own.qrz";
    const isotest::ToolResult made = isotest::RunTool(
        {isotest::ImagetoolPath().string(), "burn", "--copy", "iso:" + iso.string(), "--to",
         "image:" + qrz.string()});
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    const auto recorders = ImageCopiedToThree(qrz);
    EXPECT_EQ(multiple->fileImageType, 1u);
    ExpectCopied(recorders, iso);
}

// A compressed disk image stays the source after a copy: the second copy in the same window
// gets its decoded disc again, never the container.
TEST_F(MultipleCopyRunTest, AUdifImageCopiedTwiceGivesItsDecodedDiscBothTimes) {
    const fs::path iso = MakeIso("udif");
    const fs::path dmg = MakeUdif(iso, "disk.dmg");
    const auto recorders = ImageCopiedToThree(dmg);
    ExpectCopied(recorders, iso);
    ASSERT_EQ(TemporaryImages().size(), 1u);  // the decoded disk stays for the next copy
    NewBlanksIn(recorders);
    CopyAgain();
    ExpectCopied(recorders, iso);
    // A new source lets the decoded disk go.
    multiple->openImagePanelDidEndReturnCode(1, copywindowtest::QPath(iso));
    Until([&] { return !multiple->diskImageCheckRunning(); }, "plain image checked");
    Until([&] { return TemporaryImages().empty(); }, "decoded disk deleted");
}

// A disk image whose decoded disc went away is refused with its cause; nothing is burnt.
TEST_F(MultipleCopyRunTest, AUdifImageWithoutItsDecodedDiscIsRefused) {
    const auto recorders = TickedWindowFromImage(MakeUdif(MakeIso("lost"), "lost.dmg"), 2);
    ASSERT_EQ(TemporaryImages().size(), 1u);
    fs::remove(TemporaryImages().front());
    const size_t before = alerts.shown().size();
    multiple->outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton"))->click();
    Until([&] { return alerts.shown().size() > before; }, "refusal");
    EXPECT_EQ(alerts.shown().back().message, "Decoded Disk Missing");
    EXPECT_FALSE(Attached("customProgressWindow"));
    for (deviceRef r : recorders) {
        EXPECT_EQ(DriveStatus(r), gui::kDriveReady);
        EXPECT_EQ(RecorderOf(r).CurrentMedium()->status, DiscStatus::Blank);
    }
}

// An encrypted image is refused when it is chosen, with a message that says why.
TEST_F(MultipleCopyRunTest, AnEncryptedImageIsRefusedWhenChosen) {
    const fs::path image = dir.WriteFile("secret.dmg", "encrcdsa" + std::string(8192, 'e'));
    NewWindowOver(DataCd(MakeIso("other")), 1);
    ChooseSource(kImageFileDeviceRef);
    multiple->toggleSource(nullptr);
    const size_t before = alerts.shown().size();
    multiple->openImagePanelDidEndReturnCode(1, copywindowtest::QPath(image));
    ASSERT_EQ(alerts.shown().size(), before + 1);
    EXPECT_EQ(alerts.shown().back().message, "Encrypted Image");
    EXPECT_FALSE(Attached("dmgPasswordWindow"));
    EXPECT_TRUE(multiple->cdImageReaderPath.isEmpty());
}

// A cue sheet whose data file is missing is refused when chosen or dropped, the alert naming
// the file its FILE line gives.
TEST_F(MultipleCopyRunTest, ACueSheetWithoutItsDataFileIsRefusedNamingIt) {
    const QString cue = copywindowtest::QPath(dir.WriteFile(
        "sheet.cue", "FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"));
    NewWindowOver(DataCd(MakeIso("other")), 1);
    ChooseSource(kImageFileDeviceRef);
    multiple->toggleSource(nullptr);
    auto* table = multiple->outlet<platform::kit::TableView>(QStringLiteral("cdCopyLayoutView"));
    ASSERT_NE(table, nullptr);
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "chosen");
        const size_t before = alerts.shown().size();
        if (dropped) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(cue)});
            const platform::kit::DraggingInfo info(data);
            ASSERT_NE(multiple->tableViewValidateDropProposedRowProposedDropOperation(
                          *table, info, 0, platform::kit::DropOperation::On),
                      platform::kit::kDragOperationNone);
            EXPECT_FALSE(multiple->tableViewAcceptDropRowDropOperation(
                *table, info, -1, platform::kit::DropOperation::On));
        } else {
            multiple->openImagePanelDidEndReturnCode(1, cue);
        }
        ASSERT_EQ(alerts.shown().size(), before + 1);
        const QString message = alerts.shown().back().message;
        EXPECT_TRUE(message.startsWith("-1391")) << message.toStdString();
        EXPECT_TRUE(message.contains("gone.bin")) << message.toStdString();
        EXPECT_TRUE(multiple->cdImageReaderPath.isEmpty());
    }
}

TEST_F(MultipleCopyRunTest, RecorderTwoCancelledAtThePauseGateWhileTheOthersFinish) {
    const fs::path iso = MakeIso("cancel-one");
    const auto recorders = ThreeTicked(iso);
    // The others wait too, so that the cancelled entry's end shows before the job's.
    for (deviceRef r : recorders)
        RecorderOf(r).PauseWritesAt(100);
    multiple->outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton"))->click();
    for (deviceRef r : recorders)
        ASSERT_TRUE(RecorderOf(r).WaitUntilPaused(std::chrono::seconds(60)));
    Until([&] { return multiple->driveProgressListArray.size() == 3; }, "entries");
    // Entry i stands for writer i: the recorders in drive-list order.
    Entry(1).cancelButton()->click();
    EXPECT_FALSE(Entry(1).isCancelEnabled());
    Entry(1).cancelButton()->click();
    EXPECT_TRUE(Entry(1).isCancelled());
    Until([&] { return Entry(1).statusString() == "Burn Cancelling"; }, "cancelling");
    RecorderOf(recorders[1]).ResumeWrites();
    Until([&] { return !multiple->driveProgressListArray.empty() &&
                       Entry(1).statusString() == "Burn Finished Cancelling"; },
          "finished cancelling");
    RecorderOf(recorders[0]).ResumeWrites();
    RecorderOf(recorders[2]).ResumeWrites();
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    // The others' copies stand; the result and the log name the cancelled recorder alone.
    EXPECT_TRUE(Text("ASMsgField").startsWith(QStringLiteral("Burn Complete")))
        << Text("ASMsgField").toStdString();
    EXPECT_EQ(Text("ASErrorTitleField"), "Recorders Cancelled");
    EXPECT_FALSE(Text("ASErrorMsgField").isEmpty());
    QFile log(multiple->tempLogFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("Device \\d+: "))), 1)
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Device %1: Cancelled\n").arg(recorders[1])))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Burn Result: Successful"))) << text.toStdString();
    PressOk();
    const std::string want = copywindowtest::Bytes(iso);
    EXPECT_TRUE(ExportedBytes(recorders[0], want.size()) == want);
    EXPECT_TRUE(ExportedBytes(recorders[2], want.size()) == want);
}

TEST_F(MultipleCopyRunTest, CancelAllWithTwoRecordersEndsCancelledAfterBoth) {
    const fs::path iso = MakeIso("cancel-all");
    const auto recorders = NewWindowOver(DataCd(iso), 2);
    for (deviceRef r : recorders) {
        Tick(r);
        RecorderOf(r).PauseWritesAt(50);
    }
    multiple->outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton"))->click();
    for (deviceRef r : recorders)
        ASSERT_TRUE(RecorderOf(r).WaitUntilPaused(std::chrono::seconds(60)));
    Button("customProgressCancelAllButton")->click();
    Until([&] { return Entry(0).statusString() == "Burn Cancelling" &&
                       Entry(1).statusString() == "Burn Cancelling"; },
          "both cancelling");
    EXPECT_FALSE(Attached("alertSheet"));
    for (deviceRef r : recorders)
        RecorderOf(r).ResumeWrites();
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    EXPECT_EQ(Text("ASMsgField"), "Burn Cancelled");
    PressOk();
}

TEST_F(MultipleCopyRunTest, AWriteErrorOnRecorderTwoFailsItAloneAndIsLogged) {
    const fs::path iso = MakeIso("error");
    const auto recorders = ThreeTicked(iso);
    RecorderOf(recorders[1]).InjectWriteError(100, Sense{3, 0x0C, 0x00, {}, {}});
    // The others wait at the same block, so the copy cannot end, and its entries go, before
    // the failed entry has been seen.
    RecorderOf(recorders[0]).PauseWritesAt(100);
    RecorderOf(recorders[2]).PauseWritesAt(100);
    multiple->outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton"))->click();
    Until([&] { return !multiple->driveProgressListArray.empty() &&
                       Entry(1).statusString() == "Phase ErrorOut"; },
          "error out");
    EXPECT_FALSE(Entry(1).isCancelEnabled());
    RecorderOf(recorders[0]).ResumeWrites();
    RecorderOf(recorders[2]).ResumeWrites();
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    EXPECT_EQ(Text("ASMsgField"), "Multiple Burn Error");
    EXPECT_EQ(Text("ASErrorTitleField"), "Errors Occurred");
    // The sheet names the failed recorder itself (each line of the key's form).
    EXPECT_EQ(Text("ASErrorMsgField"), "Recorder Failed");
    QFile log(multiple->tempLogFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("Device \\d+: Error = "))), 1)
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Device %1: Error = ").arg(recorders[1])))
        << text.toStdString();
    // It names the recorder's sense and the command that failed at the block.
    EXPECT_TRUE(text.contains(QStringLiteral("((03h, 0ch, 00h), Medium Error, Write error) "
                                             "Recorder Failed At Block")))
        << text.toStdString();
    // Each recorder's line ends with its line end.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("Device \\d+: Error = [^\n]*\n"))), 1)
        << text.toStdString();
    PressOk();
    const std::string want = copywindowtest::Bytes(iso);
    EXPECT_TRUE(ExportedBytes(recorders[0], want.size()) == want);
    EXPECT_TRUE(ExportedBytes(recorders[2], want.size()) == want);
}

}  // namespace multiplecopyruntest

namespace multiplecopyruntest {

// Under xvfb-run with QM_SCREENSHOT_DIR set: the progress sheet with three entries while
// every recorder is held at the pause gate.
TEST_F(MultipleCopyRunTest, ScreenshotOfThreeEntriesMidCopy) {
    const char* folder = std::getenv("QM_SCREENSHOT_DIR");
    if (folder == nullptr)
        GTEST_SKIP() << "screenshots only under xvfb-run";
    const fs::path iso = MakeIso("shot");
    const auto recorders = ThreeTicked(iso);
    for (deviceRef r : recorders)
        RecorderOf(r).PauseWritesAt(200);
    multiple->window()->move(20, 20);
    multiple->outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton"))->click();
    for (deviceRef r : recorders)
        ASSERT_TRUE(RecorderOf(r).WaitUntilPaused(std::chrono::seconds(60)));
    Until([&] { return Entry(2).hasDriveString() && Entry(2).currentStatus() == 3; },
          "entries writing");
    testsupport::pumpUntil([] { return false; }, 1500);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(screen.save(QString::fromUtf8(folder) + "/multiple-copy-progress.png"));
    for (deviceRef r : recorders)
        RecorderOf(r).ResumeWrites();
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    PressOk();
}

}  // namespace multiplecopyruntest
