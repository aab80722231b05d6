// A data disc burnt from a project window: to the ISO image writer and to emulated recorders,
// read back by independent tools; a write error, a cancel, and the progress poll's figures.

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/GUI/ProjectWindow/BurnRun/BurnRunFixture.h"

#include <iterator>

#include "tests/support/ScopedDiskRoom.h"

namespace projectwindowtest {
namespace burnrun {

// Runs whole data-disc burns through a project window, to an image file and to emulated recorders,
// and holds the result sheet, the burn log and the medium against each other. The usual path is:
// plug recorders, launch, wait for discs, open the window, BurnTo, WaitForResult, read the sheet's
// fields, press OK, read the log. Faults, pauses and listeners are armed on the emulated recorder
// before the burn starts. The engine's figures are read through window->runTimeSharedData while
// the result sheet is still up, before OK. The poll's test puts a record of its own in that
// pointer and calls the poll by hand.
TEST_F(BurnRunTest, ADataDiscBurnsToTheIsoImageWriterAndReadsBack) {
    Launch();
    OpenDataWindow();
    const fs::path iso = dir.Path() / "x.iso";
    window->ISOImageWriterPath = QString::fromStdString(iso.string());
    BurnTo(kIsoWriterDeviceRef);
    // The wait is still pending when BurnTo returns and gone once the progress sheet is up, so
    // this check and the next one on the timer bracket the handover from waiting to burning.
    EXPECT_NE(window->waitForThreadTimer, nullptr);
    Until([&] { return Attached("progressSheet"); }, "progress sheet");
    EXPECT_EQ(window->waitForThreadTimer, nullptr);
    EXPECT_TRUE(window->windowIsSmall);
    EXPECT_EQ(Text("PSburnSpeedField"), QStringLiteral("Max Speed"));
    EXPECT_EQ(Text("PSburnDstDriveField"), QStringLiteral("ISO Image Writer"));
    EXPECT_FALSE(window->window()->close()) << "a burning window refuses to close";
    // Taken while the burn runs, so that the file can still be looked up by its name after OK,
    // when it must be gone.
    const QString perBurnLog = window->tempLogFile;
    EXPECT_FALSE(perBurnLog.isEmpty());
    WaitForResult();
    EXPECT_EQ(Text("PSburnSpeedField"), QStringLiteral("Max Speed"));
    EXPECT_TRUE(Text("ASMsgField").startsWith(QStringLiteral("Burn Complete Time Elapsed: ")));
    EXPECT_TRUE(window->window()->isVisible()) << "the shrunk window stays behind its sheet";
    // The size the window holds for the image must match the finished file to the byte, so a
    // padded or truncated image fails here.
    EXPECT_EQ(window->sizedImageBytes, fs::file_size(iso));
    // The result sheet alone does not bring the maximize button back; pressing OK does, together
    // with the window's full size.
    EXPECT_FALSE(window->window()->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    Press("ASOkButton");
    EXPECT_FALSE(window->windowIsSmall);
    EXPECT_TRUE(window->window()->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(window->BPRef, 0u);
    ExpectRising();
    // The image is read back after the last worker has ended, so no thread of the burn still runs
    // while the tree is compared.
    Until([] { return platform::kit::liveWorkers() == 0; }, "no worker after OK");
    ExpectTreeIn(iso);

    const QString log = BurnLog();
    EXPECT_TRUE(log.contains(QStringLiteral("BEGIN OF LOG")));
    EXPECT_TRUE(log.contains(QStringLiteral("\nSuccessful")) ||
                log.contains(QStringLiteral("Successful")));
    EXPECT_TRUE(log.contains(QLatin1Char('\n')));
    EXPECT_FALSE(QFile::exists(perBurnLog)) << "the per-burn log is appended and removed";
}

TEST_F(BurnRunTest, ADataDiscBurnsToAnEmulatedCdR) {
    BurnAndReadBack(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
}

// The host stalls mid-track, the drive's buffer runs dry: the protected stream goes on where
// it stopped.
TEST_F(BurnRunTest, ACdRBurnOutlastsAHostThatStallsMidTrack) {
    BurnAndReadBack(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR), 40);  // second WRITE
}

TEST_F(BurnRunTest, ADataDiscBurnsToAnEmulatedDvdPlusRw) {
    BurnAndReadBack(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusRw, true));
}

// Formatted for restricted overwrite, its one track spanning the disc: burnt as a DVD+RW is.
TEST_F(BurnRunTest, ADataDiscBurnsToAnEmulatedRestrictedOverwriteDvdRw) {
    BurnAndReadBack(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdMinusRw, true));
}

// A session appended to an overwritable disc whose first write fails leaves the disc as it
// was, and the result says so.
TEST_F(BurnRunTest, AnAppendThatWritesNothingSaysSo) {
    // The append needs a disc that already holds data. An image of the source tree is made, loaded
    // as a pressed disc, and its extents are then given to the overwritable medium.
    const fs::path iso = dir.Path() / "first.iso";
    RunTool(QStringLiteral("genisoimage"),
            {QStringLiteral("-quiet"), QStringLiteral("-J"), QStringLiteral("-o"),
             QString::fromStdString(iso.string()), QString::fromStdString(source.string())});
    std::string error;
    const auto first = MakePressedMedium(iso.string(), PressedKind::DvdRom, &error);
    ASSERT_NE(first, nullptr) << error;
    auto disc = MakeBlankMedium(BlankKind::DvdMinusRw, true);
    // The content comes in without a burn, so no earlier write through the drive blurs the later
    // check that writtenEnd is 0.
    disc->extents = first->extents;
    const uint32_t recorder = Plug(DvdRecorderModel(), disc);
    Launch();
    WaitForDiscs();
    OpenDataWindow();
    const gui::SharedDiscInfo before = gui::updatedDeviceList()->DDI_getDiscInfo(recorder);
    ASSERT_NE(before, nullptr);
    // A figure above 0 shows that the disc was recognised as holding data. With 0 the fault below
    // would sit at block 0 and the burn would not be an append.
    ASSERT_GT(before->usedBlocks, 0u);
    EmulatedRecorder& drive = *registry->Recorder(IdOf(recorder));
    // The fault lies at the first block past the existing data. With 300 used blocks, 0 to 299
    // hold the old session and 300 fails, so the append gets nothing onto the disc.
    drive.InjectWriteError(before->usedBlocks,
                           Sense{0x03, 0x0C, 0x00, std::nullopt, std::nullopt});
    BurnTo(recorder);
    WaitForResult();
    EXPECT_EQ(window->runTimeSharedData->writers[0].sectorsWritten.load(), 0u);
    EXPECT_TRUE(Text("ASMsgField").startsWith(QStringLiteral("Burn Error")))
        << Text("ASMsgField").toStdString();
    const QString text = Text("ASErrorMsgField");
    EXPECT_TRUE(text.endsWith(
        QStringLiteral("Nothing was written: the disc is as it was before the burn.")))
        << text.toStdString();
    EXPECT_EQ(drive.CurrentMedium()->writtenEnd, 0u) << "no block written";
    Press("ASOkButton");
    const QString log = BurnLog();
    // Searching from the last result line on ties the text to this burn's entry; an earlier
    // mention in the log would not pass.
    EXPECT_TRUE(log.mid(log.lastIndexOf(QStringLiteral("Burn Result: "))).contains(text));
}

TEST_F(BurnRunTest, AWriteErrorEndsWithItsTitleSenseAndLog) {
    const uint32_t recorder = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    WaitForDiscs();
    OpenDataWindow();
    // The fault has to be in place before the burn starts, or the writer could be past block 40 by
    // the time it is set.
    registry->Recorder(IdOf(recorder))
        ->InjectWriteError(40, Sense{0x03, 0x0C, 0x00, std::nullopt, std::nullopt});
    BurnTo(recorder);
    WaitForResult();
    EXPECT_EQ(Text("ASMsgField"), QStringLiteral("Burn Error"));
    // Read before OK is pressed, because OK gives up the burn's handle and the record should not
    // be relied on after that.
    const int32_t code = window->runTimeSharedData->writers[0].errorCode.load();
    EXPECT_NE(code, 0);
    // A medium error refused nothing: the title says the disc could not be written.
    EXPECT_EQ(Text("ASErrorTitleField"), QStringLiteral("Recorder Could Not Write Title"));
    EXPECT_FALSE(Text("ASErrorMsgField").isEmpty());
    // Title and message are copied while the sheet is up, so that the log can be held to the very
    // words that were shown.
    const QString title = Text("ASErrorTitleField");
    const QString message = Text("ASErrorMsgField");
    Press("ASOkButton");
    const QString log = BurnLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Error(s) Occurred")));
    EXPECT_TRUE(log.contains(title));
    EXPECT_TRUE(log.contains(message));
}

// A write that fails is told by what the recorder reported and the block of the disc, on the
// result sheet and in the burn log; an address refused on a retry never stands in for it.
// Medium and hardware errors at the first block, midway and in the lead-out, burnt one after
// the other from the same window, each onto its own recorder.
TEST_F(BurnRunTest, AWriteFailureIsToldByTheRecordersSenseAndTheBlock) {
    // Loads the English strings, so the checks below compare full sentences. Without them the
    // headline reads "Burn Error", as the test above expects; with them it is "The burn ended with
    // an error."
    texts.set(QStringLiteral("GUIMsgs"),
              QByteArray::fromStdString(testsupport::ReadFile(
                  testsupport::SourceDir() / "Resources/Strings/en/GUIMsgs.strings")));
    // At 2048 bytes a block this file alone takes 1954 blocks (4,000,000 / 2048 = 1953.1, rounded
    // up), so the layout is longer than that and block 1500 is neither its first nor its last.
    dir.WriteFile("source/big.bin", std::string(4'000'000, 'b'));  // block 1500 lies midway
    const QString kMediumError = QStringLiteral("((03h, 0ch, 00h), Medium Error, Write error)");
    const QString kHardwareError =
        QStringLiteral("((04h, 44h, 00h), Hardware Error, Internal target failure)");
    // Operation code of the command that flushes the drive's buffer. Failing it lets the WRITE
    // commands succeed and puts the error after the last block.
    constexpr uint8_t kSynchronizeCache = 0x35;
    const struct {
        const char* what;
        Sense sense;
        std::optional<uint32_t> writeErrorAt;  // else SYNCHRONIZE CACHE fails
        QString senseLine;
    } rows[] = {
        {"medium error, first block", {0x03, 0x0C, 0x00, {}, {}}, 0, kMediumError},
        {"medium error, midway", {0x03, 0x0C, 0x00, {}, {}}, 1500, kMediumError},
        {"medium error, lead-out", {0x03, 0x0C, 0x00, {}, {}}, {}, kMediumError},
        {"hardware error, first block", {0x04, 0x44, 0x00, {}, {}}, 0, kHardwareError},
        {"hardware error, midway", {0x04, 0x44, 0x00, {}, {}}, 1500, kHardwareError},
        {"hardware error, lead-out", {0x04, 0x44, 0x00, {}, {}}, {}, kHardwareError},
    };
    // Each row gets a recorder with its own blank CD-R, because a CD-R whose burn broke off midway
    // cannot be burnt again.
    const std::vector<uint32_t> recorders = OpenOverBlankCdRs(std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.what);
        EmulatedRecorder& drive = *registry->Recorder(IdOf(recorders[i]));
        // Asks whether the optional holds a value, not what the value is: 0 is a real block here,
        // the first one.
        if (row.writeErrorAt)
            drive.InjectWriteError(*row.writeErrorAt, row.sense);
        else
            drive.InjectCheckCondition(row.sense, 1, kSynchronizeCache);
        BurnTo(recorders[i]);
        WaitForResult();
        EXPECT_EQ(Text("ASMsgField"), QStringLiteral("The burn ended with an error."));
        // A failed WRITE is told by the block it failed at, a failed flush by the last block
        // written. Blocks count from 0, so a layout of 2300 blocks gives "after block 2299".
        const QString block = QString::number(
            row.writeErrorAt ? *row.writeErrorAt : window->runTimeSharedData->totalBlocks - 1);
        const QString sentence =
            row.writeErrorAt
                ? QStringLiteral("The recorder failed at block %1 of the disc (WRITE(10)).")
                      .arg(block)
                : QStringLiteral(
                      "The recorder failed after block %1 of the disc, the last one "
                      "written (SYNCHRONIZE CACHE).")
                      .arg(block);
        EXPECT_EQ(Text("ASErrorTitleField"),
                  QStringLiteral("The recorder could not write the disc"));
        // The closing line is matched no further than "The disc is", since its rest differs with
        // the row: a fault at block 0 leaves another disc than one at block 1500.
        const QString message = Text("ASErrorMsgField");
        // Then what the disc now holds.
        EXPECT_TRUE(message.startsWith(row.senseLine + QLatin1Char('\n') + sentence +
                                       QStringLiteral("\nThe disc is")))
            << message.toStdString();
        Press("ASOkButton");
        const QString log = BurnLog();
        EXPECT_TRUE(log.contains(message)) << log.toStdString();
        const QString engineLine =
            QStringLiteral("?? Recorder: %1 failed %2 block %3: %4")
                .arg(QLatin1String(row.writeErrorAt ? "WRITE(10)" : "SYNCHRONIZE CACHE"),
                     QLatin1String(row.writeErrorAt ? "at" : "after"), block, row.senseLine);
        EXPECT_TRUE(log.contains(engineLine)) << engineLine.toStdString() << "\n"
                                              << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("Invalid address for write")));
    }
}

// Every way a burn to a recorder ends short: the headline, the text, the log's result line and
// the disc in the recorder agree on what the disc now is. Cancel is pressed as a person does
// while the writer waits before its first command of the stage.
TEST_F(BurnRunTest, EveryEndOfABurnSaysWhatTheDiscHolds) {
    texts.set(QStringLiteral("GUIMsgs"),
              QByteArray::fromStdString(testsupport::ReadFile(
                  testsupport::SourceDir() / "Resources/Strings/en/GUIMsgs.strings")));
    dir.WriteFile("source/big.bin", std::string(4'000'000, 'b'));
    // The point at which the writer is held while Cancel is pressed. kNone sets no listener and no
    // cancel; those rows end through their write error.
    enum Stage { kNone, kPreparing, kLeadIn, kWriting, kClosing };
    // Stands in the table for a block number that is not known until a burn has completed; the
    // loop replaces it with lastBlock.
    constexpr uint32_t kLast = ~0u;  // the layout's last block
    // What a cancel leaves depends on how far the writer got. Before the first block the CD-R
    // stays blank, mid-track it is closed with a short track, and while closing it comes too late,
    // so that row expects a successful burn.
    const struct {
        const char* what;
        std::optional<uint32_t> writeErrorAt;
        Stage cancel;
        const char* headline;
        const char* title;    // empty: the recorder's failure title
        const char* logLine;  // the log's result line
        DiscStatus status;    // of the disc afterwards
        bool cut;             // its one track ends where the text says it was cut
    } rows[] = {
        // First: the complete disc tells the last block of the layout.
        {"cancel while closing",
         {},
         kClosing,
         "Burn complete.",
         "No errors",
         "Burn Result: Successful",
         DiscStatus::Complete,
         false},
        {"write error, first block", 0, kNone, "The burn ended with an error.", "",
         "Burn Result: Error(s) Occurred", DiscStatus::Blank, false},
        {"write error, middle block", 1500, kNone, "The burn ended with an error.", "",
         "Burn Result: Error(s) Occurred", DiscStatus::Complete, true},
        {"write error, last block", kLast, kNone, "The burn ended with an error.", "",
         "Burn Result: Error(s) Occurred", DiscStatus::Complete, true},
        {"cancel while preparing",
         {},
         kPreparing,
         "The burn was cancelled.",
         "The disc is not complete",
         "Burn Result: Cancelled",
         DiscStatus::Blank,
         false},
        {"cancel before the first block",
         {},
         kLeadIn,
         "The burn was cancelled.",
         "The disc is not complete",
         "Burn Result: Cancelled",
         DiscStatus::Blank,
         false},
        {"cancel mid-track",
         {},
         kWriting,
         "The burn was cancelled.",
         "The disc is not complete",
         "Burn Result: Cancelled",
         DiscStatus::Complete,
         true},
    };
    const std::vector<uint32_t> recorders = OpenOverBlankCdRs(std::size(rows));
    // Stays 0 until the first row has burnt. Were the kLast row moved ahead of that one, its fault
    // would land on block 0 and the expected complete, cut disc would not come about.
    uint32_t lastBlock = 0;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.what);
        EmulatedRecorder& drive = *registry->Recorder(IdOf(recorders[i]));
        if (row.writeErrorAt)
            drive.InjectWriteError(*row.writeErrorAt == kLast ? lastBlock : *row.writeErrorAt,
                                   Sense{0x03, 0x0C, 0x00, std::nullopt, std::nullopt});
        // A handshake between two threads: the listener sets reached and sleeps, the test presses
        // Cancel and sets released. Both live inside the loop, so each row starts with them false.
        std::atomic<bool> reached{false}, released{false};
        const std::thread::id mainThread = std::this_thread::get_id();
        if (row.cancel != kNone)
            drive.SetCommandListener([&, stage = row.cancel] {
                const BP_RuntimeSharedData* shared = window->runTimeSharedData;
                // Commands sent from the main thread must pass, since holding one would block the
                // very thread that has to set released. Commands also pass once the stage has been
                // caught, and as long as the engine's record or its writers do not exist yet.
                if (std::this_thread::get_id() == mainThread || reached.load() ||
                    shared == nullptr || shared->writers == nullptr)
                    return;
                const BP_WriterRTInfo& w = shared->writers[0];
                const int16_t phase = w.phase.load();
                const uint32_t written = w.sectorsWritten.load();
                // Filling the cache still counts as preparing, and kLeadIn means the writing phase
                // with 0 sectors out. Mid-track starts at half: of 2300 blocks, 1149 written gives
                // 2298 and passes on, 1150 gives 2300 and holds. The last branch serves kClosing;
                // kNone does not get here, having no listener.
                const bool at = stage == kPreparing
                                    ? phase == kPhasePreparing || phase == kPhaseFillingCache
                                : stage == kLeadIn ? phase == kPhaseWriting && written == 0
                                : stage == kWriting
                                    ? phase == kPhaseWriting && written * 2 >= shared->totalBlocks
                                    : phase == kPhaseClosingSession;
                if (!at)
                    return;
                // Set before the wait begins: the test presses Cancel after seeing it, so the
                // other order would leave both threads waiting for each other.
                reached = true;
                while (!released.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        BurnTo(recorders[i]);
        if (row.cancel != kNone) {
            // Both conditions are needed, because the writer can reach its stage before the sheet
            // that carries the Cancel button is up.
            Until([&] { return reached.load() && Attached("progressSheet"); }, "the stage");
            Press("PSburnProgressCancelButton");
            released = true;
        }
        WaitForResult();
        // The listener refers to reached and released, which end with this pass of the loop, so it
        // is taken off the drive before they go.
        drive.SetCommandListener({});
        const std::shared_ptr<Medium> disc = drive.CurrentMedium();
        ASSERT_NE(disc, nullptr);
        EXPECT_EQ(disc->status, row.status);
        QString text = Text("ASErrorMsgField");
        EXPECT_TRUE(Text("ASMsgField").startsWith(QString::fromLatin1(row.headline)))
            << Text("ASMsgField").toStdString();
        // An empty title in the table marks the write error rows, where the title is left
        // unchecked.
        if (*row.title != '\0')
            EXPECT_EQ(Text("ASErrorTitleField"), QString::fromLatin1(row.title));
        if (row.status == DiscStatus::Blank)
            EXPECT_TRUE(
                text.endsWith(QStringLiteral("The disc is still blank: it can be burnt again.")))
                << text.toStdString();
        if (row.cut) {
            ASSERT_EQ(disc->tracks.size(), 1u);
            // A track that starts at 0 and holds 1500 blocks ends at 1500, the first block it does
            // not hold, and that is the number the text must name. It is taken from the medium, so
            // the sheet is checked against the disc itself.
            const uint32_t end = disc->tracks[0].start + disc->tracks[0].length;
            EXPECT_TRUE(text.endsWith(QStringLiteral("The disc is closed with track 1 cut short at "
                                                     "block %1: it holds only what came before. "
                                                     "It cannot be written again.")
                                          .arg(end)))
                << text.toStdString();
        }
        if (row.cancel == kClosing) {
            EXPECT_EQ(text, QString());
            ASSERT_EQ(disc->tracks.size(), 1u);
            // A track of 2300 blocks has block 2299 as its last. The length is compared with
            // totalBlocks as well, so the number handed on is that of a whole layout.
            lastBlock = disc->tracks[0].length - 1;  // the next rows' last block
            EXPECT_EQ(disc->tracks[0].length, window->runTimeSharedData->totalBlocks.load());
        }
        Press("ASOkButton");
        const QString log = BurnLog();
        // The log runs on from row to row, so the part from the last result line is the one that
        // belongs to this burn.
        const QString end = log.mid(log.lastIndexOf(QStringLiteral("Burn Result: ")));
        EXPECT_TRUE(end.startsWith(QString::fromLatin1(row.logLine))) << end.toStdString();
        if (!text.isEmpty())
            EXPECT_TRUE(end.contains(text)) << end.toStdString();
    }
}

// The disk filling under an image file, plain ISO and own image: the result and the log say
// the disk filled and where, and the image's name keeps what stood there.
TEST_F(BurnRunTest, ADiskThatFillsUnderAnImageIsToldAndTakesNoName) {
    texts.set(QStringLiteral("GUIMsgs"),
              QByteArray::fromStdString(testsupport::ReadFile(
                  testsupport::SourceDir() / "Resources/Strings/en/GUIMsgs.strings")));
    Launch();
    OpenDataWindow();
    const fs::path folder = dir.Path() / "small disk";
    fs::create_directories(folder);
    for (const deviceRef destination : {kIsoWriterDeviceRef, kImageFileDeviceRef}) {
        SCOPED_TRACE(destination == kIsoWriterDeviceRef ? "plain ISO" : "own image");
        const fs::path image = folder / "disc.img";
        // Writes a file under the image's name anew for each destination, so that afterwards an
        // untouched file can be told from a replaced or emptied one.
        dir.WriteFile("small disk/disc.img", "earlier");
        const QString path = QString::fromStdString(image.string());
        // Both writers get the same path; the destination passed to BurnTo decides which of the
        // two is used.
        window->ISOImageWriterPath = window->cdImageWriterPath = path;
        {
            // The shortage lasts as long as this block. It covers the whole burn up to the result
            // sheet and is lifted before the log and the folder are read.
            const testsupport::ScopedDiskRoom full(folder, 300'000);
            BurnTo(destination);
            WaitForResult();
        }
        EXPECT_EQ(Text("ASMsgField"), QStringLiteral("The burn ended with an error."));
        EXPECT_EQ(Text("ASErrorTitleField"), QStringLiteral("The disk is full"));
        const QString sentence =
            QStringLiteral(
                "The disk holding \u201c%1\u201d filled while the image \u201c%2\u201d "
                "was written; no image was stored under that name.")
                .arg(QString::fromStdString(folder.string()), path);
        const QString message = Text("ASErrorMsgField");
        EXPECT_TRUE(message.endsWith(sentence)) << message.toStdString();
        Press("ASOkButton");
        const QString log = BurnLog();
        EXPECT_TRUE(log.contains(sentence)) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("?? Image file: writing %1 failed: No space left "
                                                "on device (the disk holding %2 is full)")
                                     .arg(path, QString::fromStdString(folder.string()))))
            << log.toStdString();
        // The failed image must neither replace nor shorten the file that stood there, for either
        // destination.
        EXPECT_EQ(testsupport::ReadFile(image), "earlier");
        // The one entry is disc.img itself; a partial image left behind under another name would
        // make it 2.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
}

// A file that changes after the checks (here while the options sheet waits) is found by the
// burn itself: the result says a file changed, names it and what changed, in the window and
// in the burn log.
TEST_F(BurnRunTest, AFileChangedAfterTheChecksIsNamedInTheResult) {
    texts.set(QStringLiteral("GUIMsgs"),
              QByteArray::fromStdString(testsupport::ReadFile(
                  testsupport::SourceDir() / "Resources/Strings/en/GUIMsgs.strings")));
    const uint32_t recorder = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    WaitForDiscs();
    OpenDataWindow();
    // Takes the steps to the options sheet one by one instead of calling BurnTo, because the file
    // has to change between the checks and the Burn button.
    window->dstDriveRef = recorder;
    window->discInfo = gui::updatedDeviceList()->DDI_getDiscInfo(recorder);
    window->startBurnChecks();
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    const fs::path grown = source / "top.txt";
    // The layout was planned with 16 bytes for this file and now meets 60000. As the checks are
    // already over, the difference comes to light when the burn reads the file.
    dir.WriteFile("source/top.txt", std::string(60000, 'g'));
    TakeUnderrunProtection(*window);
    Press("BSburnDiscButton");
    WaitForResult();
    // Said to have changed, not to be missing (the engine's -1322).
    EXPECT_EQ(Text("ASErrorTitleField"), QStringLiteral("A source file changed during the burn"));
    const QString message = Text("ASErrorMsgField");
    EXPECT_TRUE(message.startsWith(QString::fromStdString(grown.string()) +
                                   QStringLiteral(" grew after it was added: 16 bytes planned, "
                                                  "60000 found")))
        << message.toStdString();
    Press("ASOkButton");
    EXPECT_TRUE(BurnLog().contains(message));
}

TEST_F(BurnRunTest, CancelWaitsForTheEngineAndEndsCancelled) {
    const uint32_t recorder = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    WaitForDiscs();
    OpenDataWindow();
    // Holding the drive at block 20 keeps the burn from finishing before Cancel is pressed. The
    // wait below is an ASSERT because everything after it relies on that hold.
    registry->Recorder(IdOf(recorder))->PauseWritesAt(20);
    BurnTo(recorder);
    ASSERT_TRUE(registry->Recorder(IdOf(recorder))->WaitUntilPaused(std::chrono::seconds(60)));
    Until([&] { return Attached("progressSheet"); }, "progress sheet");
    Press("PSburnProgressCancelButton");
    EXPECT_EQ(Text("PSburnModeField"), QStringLiteral("Burn Cancelling"));
    // Cancel stops the progress poll at once, even though the engine has not ended yet; otherwise
    // the poll could write over the cancelling text.
    EXPECT_EQ(window->burnTimer, nullptr);
    // Writes go on after the cancelling state has been checked: as long as the drive is held, the
    // engine cannot end and the sheet stays as it is.
    registry->Recorder(IdOf(recorder))->ResumeWrites();
    WaitForResult();
    EXPECT_EQ(Text("ASMsgField"), QStringLiteral("Burn Cancelled"));
    EXPECT_EQ(window->cancelTimer, nullptr);
    Press("ASOkButton");
    // A cancelled burn must also give the drive back, not just close the sheet.
    EXPECT_EQ(gui::updatedDeviceList()->statusOfDevice(recorder), gui::kDriveReady);
}

// The poll's figures, from a run-time record the test writes.
TEST_F(BurnRunTest, ThePollShowsCappedCacheBarsAndASafePercentage) {
    Launch();
    OpenDataWindow();
    // Lives on the test's stack while the window holds a bare pointer to it, so that pointer has
    // to be cleared before the test ends.
    BP_RuntimeSharedData shared;
    shared.maxWriters = 1;
    shared.writers = std::make_unique<BP_WriterRTInfo[]>(1);
    window->runTimeSharedData = &shared;
    window->dstDriveRef = kIsoWriterDeviceRef;
    // The qualified name calls the base class's start and not an override of it, so the figures
    // come from the record above.
    window->gui::BaseLayoutWinCtlr::BSstartDiscBurn(window->window());
    auto* bar = window->outlet<QProgressBar>(QStringLiteral("PSrecorderCacheProgBar"));
    auto* ring = window->outlet<gui::BurnCustomProgress>(QStringLiteral("PSburnProgBar"));
    // The poll takes a timer as its argument. This one has an empty action and serves as that
    // argument, so the test decides when each poll below happens.
    QPointer<platform::kit::Timer> timer = platform::kit::Timer::scheduled(1000, false, {});
    struct Step {
        uint16_t cache;
        int bar;
    };
    // 95 shows as a full bar and 89 as it is, so the step up to 100 lies above 89 and no higher
    // than 95; 120 is capped at 100.
    for (const Step step : {Step{100, 100}, Step{95, 100}, Step{89, 89}, Step{120, 100}}) {
        shared.writers[0].driveCacheUsage = step.cache;
        window->burnProgressFunction(*timer);
        EXPECT_EQ(bar->value(), step.bar) << step.cache;
    }
    // 500 sectors are written while totalBlocks is still 0. The percentage must come out as 0 here
    // and not divide by that total.
    shared.writers[0].sectorsWritten = 500;
    window->burnProgressFunction(*timer);
    EXPECT_EQ(ring->percentage(), 0) << "nothing planned yet";
    // With a total of 1000, the 500 sectors already written make 50 percent.
    shared.totalBlocks = 1000;
    shared.writers[0].actualBurnSpeed = 24;
    window->burnProgressFunction(*timer);
    EXPECT_EQ(ring->percentage(), 50);
    EXPECT_EQ(Text("PSburnSpeedField"), QStringLiteral("Max Speed"));
    // 5000 of 1000 blocks would be 500 percent; the ring has to stop at 100.
    shared.writers[0].sectorsWritten = 5000;
    window->burnProgressFunction(*timer);
    EXPECT_EQ(ring->percentage(), 100);
    timer->invalidate();
    window->PSburnCancel(nullptr);
    EXPECT_TRUE(shared.bAbort.load());
    EXPECT_TRUE(shared.writers[0].bForceQuit.load());
    // No engine threads work on this record, so the test reports the reader and the writer as
    // finished itself; the result sheet is awaited after that.
    shared.bReadDone = true;
    shared.writers[0].bWriteThreadDone = true;
    Until([&] { return Attached("alertSheet"); }, "result");
    EXPECT_EQ(Text("ASMsgField"), QStringLiteral("Burn Cancelled"));
    // The record belongs to this test, so the window lets go of it before OK ends the burn and
    // clears up.
    window->runTimeSharedData = nullptr;
    Press("ASOkButton");
}

// The sheets as a person sees them: the progress sheet mid-burn, the result, the missing files.
TEST_F(BurnRunTest, TheSheetsLookRight) {
    // The English texts a person reads.
    const fs::path strings = testsupport::SourceDir() / "Resources/Strings/en/GUIMsgs.strings";
    texts.set(QStringLiteral("GUIMsgs"), QByteArray::fromStdString(testsupport::ReadFile(strings)));
    const uint32_t first = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    const uint32_t second = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    WaitForDiscs();
    OpenDataWindow();
    const QString folder = QStringLiteral(QM_BURN_SHEETS_DIR);
    auto save = [&](const char* sheet, const char* file) {
        QWidget* widget = Sheet(sheet);
        widget->adjustSize();
        EXPECT_TRUE(widget->grab().save(folder + QLatin1Char('/') + QLatin1String(file)));
    };
    // Missing files: one file gone.
    fs::rename(source / "top.txt", dir.Path() / "top.txt");
    window->dstDriveRef = first;
    window->discInfo = gui::updatedDeviceList()->DDI_getDiscInfo(first);
    window->startBurnChecks();
    Until([&] { return Attached("missingFilesSheet"); }, "missing files");
    save("missingFilesSheet", "missing-files-sheet.png");
    Press("missingFilesCancelButton");
    // The file goes back once the abandoned run has ended, so that run cannot see it return, and
    // the next burn finds the source tree whole.
    Until([&] { return !window->isBusy(); }, "abandoned");
    fs::rename(dir.Path() / "top.txt", source / "top.txt");

    // The result of a good burn.
    BurnTo(first);
    WaitForResult();
    save("alertSheet", "result-sheet.png");
    Press("ASOkButton");

    // Progress, held part-way through the disc; then cancelled.
    registry->Recorder(IdOf(second))->PauseWritesAt(400);
    BurnTo(second);
    ASSERT_TRUE(registry->Recorder(IdOf(second))->WaitUntilPaused(std::chrono::seconds(60)));
    auto* ring = window->outlet<gui::BurnCustomProgress>(QStringLiteral("PSburnProgBar"));
    // The drive can reach its pause before the poll has shown a figure; waiting for more than 0
    // percent keeps an empty ring out of the picture.
    Until([&] { return Attached("progressSheet") && ring->percentage() > 0; }, "writing");
    save("progressSheet", "progress-sheet.png");
    // Pressed while the drive is still held, so the burn cannot complete ahead of the cancel.
    Press("PSburnProgressCancelButton");
    registry->Recorder(IdOf(second))->ResumeWrites();
    WaitForResult();
    Press("ASOkButton");
}

}  // namespace burnrun
}  // namespace projectwindowtest
