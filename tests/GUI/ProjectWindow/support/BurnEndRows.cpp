/*
 * Drives a project window through burns that end badly and checks that the result sheet, the log
 * and the medium tell the same story. ExpectEveryBurnEnd gives each row its own recorder or image
 * folder, RunBurnEndRow provokes the end and has ReadEnd collect the texts, and
 * ExpectBurnEndAgrees compares them with the disc or the image file. The end is forced by a nearly
 * full disk, or by MidTrack, which listens to the recorder's commands on the burning thread while
 * the main thread pumps events. The two threads meet through the atomics reached_ and released_.
 */
#include "tests/GUI/ProjectWindow/support/BurnEndRows.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "Engine/Burn/RuntimeSharedData.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/ScopedDiskRoom.h"
#include "tests/support/TempDir.h"

namespace projectwindowtest {

namespace fs = std::filesystem;
using platform::emulator::DiscStatus;
using platform::emulator::EmulatedRecorder;
using platform::emulator::Medium;
using platform::emulator::Sense;

namespace {

// Content of the image file that stands under the chosen name before the burn; finding it
// unchanged afterwards shows that the failed burn did not replace it.
const char kEarlier[] = "earlier";
const uint64_t kRoom = 300'000;  // less than any window's smallest image

// A folder of its own lets the room be limited for it alone, and lets its entries be counted after
// the burn.
fs::path ImageFolder(const fs::path& scratch) { return scratch / "small disk"; }
fs::path ImageIn(const fs::path& scratch) { return ImageFolder(scratch) / "disc.img"; }

bool Attached(gui::BaseLayoutWinCtlr& window, const char* sheet) {
    return platform::kit::Sheet::isAttached(window.outlet<QDialog>(QString::fromLatin1(sheet)));
}
// Qt's click() does nothing on a disabled button, so callers wait until the button can be used.
void Press(gui::BaseLayoutWinCtlr& window, const char* button) {
    window.outlet<QPushButton>(QString::fromLatin1(button))->click();
}
QString Text(gui::BaseLayoutWinCtlr& window, const char* label) {
    return window.outlet<QLabel>(QString::fromLatin1(label))->text();
}
// A wait that runs out is recorded as a failure under the name `what`, and the caller carries on.
void Until(const std::function<bool()>& done, const char* what) {
    EXPECT_TRUE(testsupport::pumpUntil(done)) << what;
}

void PressBurnDisc(gui::BaseLayoutWinCtlr& window) {
    window.BSburnDisc(nullptr);
    Until([&] { return Attached(window, "burnOptionSheet"); }, "options sheet");
    PressStartInSheet(window, false);
}

}  // namespace

// Presses the wanted button if the window offers it, and the other one if not. With `session` true
// and the session button missing, disabled or hidden, the disc button is pressed.
void PressStartInSheet(gui::BaseLayoutWinCtlr& window, bool session) {
    ProjectWindowFixture::TakeUnderrunProtection(window);
    const char* preferred = session ? "BSburnSessionButton" : "BSburnDiscButton";
    // isHidden() asks whether the button itself was hidden, so a button whose window is not on
    // screen still counts as offered.
    auto* button = window.outlet<QPushButton>(QString::fromLatin1(preferred));
    Press(window, button != nullptr && button->isEnabled() && !button->isHidden()
                      ? preferred
                      : (session ? "BSburnDiscButton" : "BSburnSessionButton"));
}

// The order matters: the sheet's texts are read while it is still up, then OK is pressed, and the
// log is read only after the window is idle.
BurnEndSeen ReadEnd(gui::BaseLayoutWinCtlr& window, const std::function<QString()>& burnLog) {
    Until([&] { return Attached(window, "alertSheet"); }, "result sheet");
    // A verify after the burn keeps OK disabled until it ends.
    Until([&] { return window.outlet<QPushButton>(QStringLiteral("ASOkButton"))->isEnabled(); },
          "OK enabled");
    BurnEndSeen seen{Text(window, "ASMsgField"), Text(window, "ASErrorTitleField"),
                     Text(window, "ASErrorMsgField"), {}};
    Press(window, "ASOkButton");
    Until([&] { return !window.isBusy(); }, "window idle");
    const QString log = burnLog();
    // The last result line counts, because a log may hold earlier burns of the same window.
    seen.logResult = log.mid(log.lastIndexOf(QStringLiteral("Burn Result: ")));
    return seen;
}

namespace {

// Where what was written of the disc's last track ends: on a CD the track's end; a DVD's
// track keeps the length set aside for it, its blocks after the written ones read as zeros.
uint32_t EndOfLastTrack(const Medium& disc) {
    // Without a track the end is 0.
    if (disc.tracks.empty())
        return 0;
    // The end is the first block after the track: a start of 0 and a length of 300 give 300.
    if (!disc.IsDvd())
        return disc.tracks.back().start + disc.tracks.back().length;
    // The highest end of any written extent counts, whatever their order: blocks 0 to 31 and 32 to
    // 47 give 48, and a disc without extents gives 0.
    uint32_t end = 0;
    for (const platform::emulator::DataExtent& extent : disc.extents)
        end = std::max(end, extent.lba + extent.blocks);
    return end;
}

}  // namespace

// Reads the state of the disc out of the sentence shown to the user and compares it with the
// medium. The wording picks the case, so a changed text has to be changed here too.
void ExpectDiscAsTold(const QString& sentence, const Medium& disc) {
    // Capture 1 tells closed from appendable, 2 is the track, and 4 is the block, which is filled
    // only by the "cut short" wording.
    static const QRegularExpression cut(QStringLiteral(
        "The disc is (closed with|appendable after a damaged session,) track (\\d+) "
        "(cut short at block (-?\\d+)|missing|and the tracks after it missing)"));
    // A disc written in place holds the blocks written before the stop, in whatever state.
    static const QRegularExpression overwritten(QStringLiteral(
        "The burn stopped with track 1 cut short at block (\\d+): the disc holds what was "
        "written before\\. It can be burnt again without being erased\\."));
    const QRegularExpressionMatch m = cut.match(sentence);
    const QRegularExpressionMatch over = overwritten.match(sentence);
    if (over.hasMatch()) {
        // A DVD-RW in restricted overwrite records whole packets of 16 blocks.
        const uint32_t stop = over.captured(1).toUInt();
        EXPECT_TRUE(disc.IsDvd()) << sentence.toStdString();
        EXPECT_LE(disc.writtenEnd, stop) << sentence.toStdString();
        // Together the two checks put the written end within one packet below the stop. For a stop
        // at 100 it may be 85 to 100: 96 passes, while 84 fails because 84 + 16 is not above 100.
        EXPECT_GT(disc.writtenEnd + 16, stop) << sentence.toStdString();
    } else if (sentence.contains(QStringLiteral("The disc is still blank"))) {
        EXPECT_EQ(disc.status, DiscStatus::Blank) << sentence.toStdString();
    } else if (sentence.contains(QStringLiteral("The disc is unfinished and unusable"))) {
        EXPECT_EQ(disc.status, DiscStatus::Appendable) << sentence.toStdString();
        // Appendable alone would also fit a usable open disc; the incomplete last session is what
        // makes it unfinished.
        EXPECT_NE(disc.lastSession, platform::emulator::SessionState::Complete);
    } else if (m.hasMatch()) {
        const bool closed = m.captured(1) == QStringLiteral("closed with");
        EXPECT_EQ(disc.status, closed ? DiscStatus::Complete : DiscStatus::Appendable)
            << sentence.toStdString();
        const size_t track = m.captured(2).toUInt();
        // Both "missing" wordings leave capture 4 empty. If track 2 is missing the disc must hold
        // 1 track; if track 2 is cut short it must hold 2.
        const bool missing = m.captured(4).isEmpty();
        // A DVD's track reserved before its first write stays on the disc, without a block.
        if (missing && disc.IsDvd() && disc.tracks.size() == track)
            EXPECT_LE(EndOfLastTrack(disc), disc.tracks.back().start) << sentence.toStdString();
        else
            EXPECT_EQ(disc.tracks.size(), missing ? track - 1 : track) << sentence.toStdString();
        // The numbers are compared as text, since the captured block may carry a minus sign.
        if (!missing)
            EXPECT_EQ(QString::number(EndOfLastTrack(disc)), m.captured(4))
                << sentence.toStdString();
    } else {
        ADD_FAILURE() << "a sentence the rows do not know: " << sentence.toStdString();
    }
}

// Installs a listener that waits for the middle of the first writer's stream. It then either
// plants a write error or holds the burning thread until Release(). It captures the window by
// reference, so the window must outlive this object.
MidTrack::MidTrack(gui::BaseLayoutWinCtlr& window, EmulatedRecorder& drive, BurnEnd end)
    : drive_(drive), mainThread_(std::this_thread::get_id()) {
    drive.SetCommandListener([this, &window, end] {
        const BP_RuntimeSharedData* shared = window.runTimeSharedData;
        // Commands from the main thread are let through, because holding that thread would also
        // stop the events that deliver the cancel. Once the middle was reached, later commands
        // pass untouched, so the error is planted once.
        if (std::this_thread::get_id() == mainThread_ || reached_.load() || shared == nullptr ||
            shared->writers == nullptr)
            return;
        const BP_WriterRTInfo& w = shared->writers[0];
        const uint32_t total = shared->totalBlocks.load();
        // Before the writing phase the total may still be 0, and half of it would say nothing.
        if (w.phase.load() != kPhaseWriting || total == 0)
            return;
        if (end == BurnEnd::kWriteErrorMidTrack) {
            reached_ = true;  // the first command of the stream: its blocks are known
            // With 1000 blocks in all the error waits at block 500. The sense codes 03h, 0Ch, 00h
            // are the ones the result text must show.
            drive_.InjectWriteError(total / 2, Sense{0x03, 0x0C, 0x00, {}, {}});
            return;
        }
        // Doubling the count avoids rounding down: of 1001 blocks at least 501 must be written.
        if (w.sectorsWritten.load() * 2 < total)
            return;
        // Set before the wait, as the main thread looks for it to know that it may press Cancel.
        reached_ = true;
        while (!released_.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
}

MidTrack::~MidTrack() {
    // Released first, so that a thread still held leaves its loop even if the test never came to
    // Release().
    released_ = true;
    drive_.SetCommandListener({});
}

// The expected sentences are the English ones, so the window's texts are taken from the project's
// own strings file.
void UseResultTexts(testsupport::ScopedStringTables& texts) {
    texts.set(QStringLiteral("GUIMsgs"),
              QByteArray::fromStdString(testsupport::ReadFile(
                  testsupport::SourceDir() / "Resources/Strings/en/GUIMsgs.strings")));
}

BurnEndSeen RunBurnEndRow(gui::BaseLayoutWinCtlr& window, const BurnEndRow& row,
                          deviceRef recorder, EmulatedRecorder* drive, const fs::path& scratch,
                          const std::function<QString()>& burnLog, const StartBurn& start) {
    if (row.end == BurnEnd::kImageDiskFull) {
        fs::create_directories(ImageFolder(scratch));
        std::ofstream(ImageIn(scratch)) << kEarlier;
        const QString path = QString::fromStdString(ImageIn(scratch).string());
        // Both image paths are set, so the row works whichever of them the window reads.
        window.cdImageWriterPath = window.ISOImageWriterPath = path;
        ProjectWindowFixture::ChooseDestination(window, kImageFileDeviceRef);
        // The limit is set after the earlier file is stored and lasts until ReadEnd has returned,
        // which covers the whole burn.
        const testsupport::ScopedDiskRoom full(ImageFolder(scratch), kRoom);
        if (start)
            start(window);
        else
            window.BSburnDisc(nullptr);
        // An image burn shows no options sheet to answer here, unlike the recorder rows, which go
        // through PressBurnDisc.
        return ReadEnd(window, burnLog);
    }
    ProjectWindowFixture::ChooseDestination(window, recorder);
    // Installed before the burn starts so that the stream's first command is seen, and kept until
    // the result is read. `drive` must not be null on this path.
    MidTrack midTrack(window, *drive, row.end);
    if (start)
        start(window);
    else
        PressBurnDisc(window);
    if (row.end == BurnEnd::kCancelMidTrack) {
        // Both conditions are needed: the writer is held in the middle, and the sheet with the
        // Cancel button is up.
        Until([&] { return midTrack.Reached() && Attached(window, "progressSheet"); },
              "the middle of the track");
        // Cancel is pressed while the writer is still held. Releasing it first would let the burn
        // run on and perhaps finish.
        Press(window, "PSburnProgressCancelButton");
        midTrack.Release();
    }
    return ReadEnd(window, burnLog);
}

void ExpectBurnEndAgrees(const BurnEndSeen& seen, const BurnEndRow& row,
                         const EmulatedRecorder* drive, const fs::path& scratch) {
    SCOPED_TRACE(seen.headline.toStdString() + " / " + seen.title.toStdString() + " / " +
                 seen.text.toStdString());
    // The log's result line says the headline's end, and the text stands in the log.
    EXPECT_TRUE(seen.logResult.startsWith(row.end == BurnEnd::kCancelMidTrack
                                              ? QStringLiteral("Burn Result: Cancelled")
                                              : QStringLiteral("Burn Result: Error(s) Occurred")))
        << seen.logResult.toStdString();
    EXPECT_TRUE(seen.logResult.contains(seen.text)) << seen.logResult.toStdString();
    if (row.end == BurnEnd::kImageDiskFull) {
        EXPECT_EQ(seen.headline, QStringLiteral("The burn ended with an error."));
        EXPECT_EQ(seen.title, QStringLiteral("The disk is full"));
        const QString sentence =
            QStringLiteral(
                "The disk holding \u201c%1\u201d filled while the image \u201c%2\u201d was "
                "written; no image was stored under that name.")
                .arg(QString::fromStdString(ImageFolder(scratch).string()),
                     QString::fromStdString(ImageIn(scratch).string()));
        // Only the end is compared, so other text may stand before the sentence.
        EXPECT_TRUE(seen.text.endsWith(sentence));
        EXPECT_EQ(testsupport::ReadFile(ImageIn(scratch)), kEarlier);
        // Exactly one entry, the earlier image, may remain; a leftover partial file would make it
        // two.
        EXPECT_EQ(std::distance(fs::directory_iterator(ImageFolder(scratch)),
                                fs::directory_iterator()),
                  1)
            << "nothing left beside the name";
        return;
    }
    if (row.end == BurnEnd::kCancelMidTrack) {
        EXPECT_TRUE(seen.headline.startsWith(QStringLiteral("The burn was cancelled.")));
        EXPECT_EQ(seen.title, QStringLiteral("The disc is not complete"));
    } else {
        EXPECT_EQ(seen.headline, QStringLiteral("The burn ended with an error."));
        EXPECT_EQ(seen.title, QStringLiteral("The recorder could not write the disc"));
        // The sense codes are those MidTrack planted, which ties the message to that error and not
        // to some other failure.
        EXPECT_TRUE(seen.text.startsWith(
            QStringLiteral("((03h, 0ch, 00h), Medium Error, Write error)\n")));
    }
    // Image rows have returned by now, so a recorder is required. These are ASSERTs because both
    // pointers are used below.
    ASSERT_NE(drive, nullptr);
    const std::shared_ptr<Medium> disc = drive->CurrentMedium();
    ASSERT_NE(disc, nullptr);
    // Mid-track: something of the layout is on the disc, and the text says where it ends.
    EXPECT_NE(disc->status, DiscStatus::Blank);
    ExpectDiscAsTold(seen.text, *disc);
}

void ExpectEveryBurnEnd(gui::BaseLayoutWinCtlr& window, const std::vector<BurnEndDrive>& drives,
                        const fs::path& scratch, const std::function<QString()>& burnLog,
                        std::span<const BurnEndRow> rows, const StartBurn& start) {
    // Advances on recorder rows only: for the rows recorder, image, recorder it hands out drives 0
    // and 1. Each recorder row thus gets a disc that no other row has written.
    size_t next = 0;
    for (const BurnEndRow& row : rows) {
        SCOPED_TRACE(row.what);
        const bool toImage = row.end == BurnEnd::kImageDiskFull;
        // Guards the index below; rows that write an image need no drive.
        ASSERT_TRUE(toImage || next < drives.size()) << "a recorder for each recorder row";
        const BurnEndDrive recorder = toImage ? BurnEndDrive{0, nullptr} : drives[next++];
        // The row's index comes from its address in the span, which works because the loop takes
        // it by reference. A folder for each row keeps the count of leftover files exact.
        const fs::path rowScratch = scratch / ("row " + std::to_string(&row - rows.data()));
        const BurnEndSeen seen =
            RunBurnEndRow(window, row, recorder.ref, recorder.drive, rowScratch, burnLog, start);
        ExpectBurnEndAgrees(seen, row, recorder.drive, rowScratch);
    }
}

}  // namespace projectwindowtest
