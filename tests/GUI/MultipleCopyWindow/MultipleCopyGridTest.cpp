// The copy grid through the multiple copy window: every source of the copy driver's grid,
// without a fault and with each fault of SourceFaults, copied by jobs of two recorders directly
// and through the hard disk first, each at once (two plain recorders) and track at once (one of
// them a recorder that takes WRITE CONTINUE), and from the own image the hard disk's job at
// once kept through its save panel, chosen as the source and copied both ways. Every copy is
// the source again (cdrdao read-toc, an index point moved only where the result names it;
// every block that reads; vcd-info's reading; wodim's table of contents of a disc of two
// sessions) and the result names each unread block once, "No Errors" without any. A job
// track at once that would move what the source holds is refused before writing, its blanks
// untouched. A data block of a track's own that does not read ends the reading before any
// blank is touched: the block, its track and the engine's code told (for each recorder of a
// direct job), no image left behind or offered. Each source is written and read once for its
// suite.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <deque>
#include <optional>

#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "tests/GUI/CopyWindow/GridCopies.h"
#include "tests/GUI/MultipleCopyWindow/MultipleCopyToHardDisk.h"

namespace multiplecopygridtest {

namespace fs = std::filesystem;
using copygrid::GridCell;
using copygrid::GridReading;
using copygrid::GridRow;
using copywindowtest::ExpectEndedTold;
using copywindowtest::FailedReadTold;
using multiplecopytoharddisktest::MultipleCopyToHardDiskTest;

class MultipleCopyGridRun : public MultipleCopyToHardDiskTest,
                            public ::testing::WithParamInterface<GridRow> {
  protected:
    MultipleCopyGridRun() {
        texts.set(QStringLiteral("GUIMsgs"), QByteArray(copywindowtest::kUnreadSentences) +
                                                 copywindowtest::kTrackAtOncePointSentences +
                                                 "\"Recorder Failed\" = \"%@: %@ %@\";\n");
    }

    // `job` alone ticked, copied directly or through the hard disk; the result sheet's or the
    // alert's "title: message", OK pressed (the offer to keep the image answered by
    // `keepImage`), the window idle.
    std::string Copy(const Recorders& recorders, const std::vector<deviceRef>& job,
                     bool throughDisk, const fs::path& keepImage = {}) {
        TickAlone(recorders, job);
        if (ToHD()->isEnabled() && ToHD()->isChecked() != throughDisk)
            ToHD()->click();
        const size_t before = alerts.shown().size();
        Burn();
        Until([&] { return Attached("alertSheet") || alerts.shown().size() > before; },
              "result sheet");
        if (alerts.shown().size() > before) {
            Until([&] { return !multiple->isBusy(); }, "window idle");
            return LastAlertTold();
        }
        const std::string told =
            Text("ASErrorTitleField").toStdString() + ": " + Text("ASErrorMsgField").toStdString();
        std::optional<platform::kit::PanelResponder> keep;
        if (!keepImage.empty())
            keep.emplace(std::deque<platform::kit::PanelAnswer>{
                {platform::kit::kOKButton, {copywindowtest::QPath(keepImage)}}});
        PressOk();
        if (keep) {
            // Kept on a later turn, behind its progress sheet.
            Until([&] { return fs::exists(keepImage) && !Attached("PSWindow"); }, "image kept");
            Until([&] { return !multiple->isBusy(); }, "window idle");
        }
        Until([&] { return TemporaryImages().empty(); }, "temporary image gone");
        return told;
    }
    bool Blank(const std::vector<deviceRef>& job) {
        return std::all_of(job.begin(), job.end(), [&](deviceRef r) {
            return RecorderOf(r).CurrentMedium()->status == platform::emulator::DiscStatus::Blank;
        });
    }
};
class MultipleCopyGridTable
    : public tooltest::SharingTable<GridRow, copygrid::GridShelf, MultipleCopyGridRun> {};

// Each line of a direct job's result ended by the cell's data block: a recorder, the block,
// its track and the code, what the reading had found before, and that its disc is blank still.
void ExpectEveryRecorderTold(const std::string& told, const GridCell& cell, size_t recorders) {
    const std::string title = "Errors Occurred: ";
    ASSERT_TRUE(told.starts_with(title)) << told;
    QString head = QString::fromStdString(FailedReadTold(*cell.own));
    head.replace(head.indexOf(QStringLiteral(": ")), 2, QStringLiteral(" "));
    head.replace(QLatin1Char('\n'), QLatin1Char(' '));
    static const QRegularExpression found(
        QStringLiteral("^( (run-out \\d+|run-out block \\d+) \\(track \\d+\\)| (unsure|lost) "
                       "index \\d+ of track \\d+)* The disc is still blank: it can be burnt "
                       "again\\.$"));
    const QStringList lines = QString::fromStdString(told.substr(title.size())).split('\n');
    EXPECT_EQ(static_cast<size_t>(lines.size()), recorders) << told;
    for (const QString& line : lines) {
        const qsizetype at = line.indexOf(head);
        ASSERT_GE(at, 0) << line.toStdString();
        EXPECT_TRUE(found.match(line.mid(at + head.size())).hasMatch()) << line.toStdString();
    }
}

TEST_P(MultipleCopyGridTable, EveryJobIsTheSourceOrEndsBeforeWriting) {
    const GridRow& row = GetParam();
    const GridReading* source = Shared().Read(row.source);
    ASSERT_NE(source, nullptr);
    std::shared_ptr<platform::emulator::Medium> disc = Shared().Medium(row.source);
    ASSERT_TRUE(disc);
    const GridCell cell = copygrid::CellOf(row, *source->layout);
    Recorders recorders;
    ASSERT_NO_FATAL_FAILURE(NewWindowForJobs(disc, 3, 3, &recorders));
    for (const uint32_t block : cell.unread)
        RecorderOf(sourceDrive).AddUnreadableBlocks(block);
    const fs::path own = dir.Path() / "own.qrz";
    // A job's result, and each of its copies.
    // Track at once would move what the source holds (or, beside unread blocks, might): the
    // job refused before writing, every point named.
    const auto refused = [&](const std::vector<deviceRef>& job, const std::string& told) {
        if (!told.starts_with("-1140: "))
            return false;
        EXPECT_TRUE(Blank(job)) << "written before the refusal";
        static const QRegularExpression point(
            QStringLiteral("^(index \\d+ track \\d+ (moved from \\d+ to \\d+|left out at "
                           "\\d+)|pre-gap of track \\d+ (silenced|zeroed) at \\d+|and \\d+ "
                           "more)$"));
        for (const QString& line : QString::fromStdString(told.substr(7)).split('\n'))
            EXPECT_TRUE(point.match(line).hasMatch()) << told;
        return true;
    };
    const auto expectCopied = [&](const std::vector<deviceRef>& job, const std::string& told,
                                  const std::string& read) {
        if (refused(job, told))
            return;
        copywindowtest::ExpectToldOfCell(read.empty() ? told : read, cell);
        if (!read.empty())
            EXPECT_EQ(told, "No Errors: ");
        const copygrid::Named named = copywindowtest::NamedBySheet(read.empty() ? told : read);
        for (deviceRef r : job) {
            SCOPED_TRACE(r);
            copywindowtest::ExpectSameAsSource(RecorderOf(r), row, *source, cell, named);
        }
    };
    std::string read;  // what the hard disk's job at once told of the source
    for (const bool throughDisk : {false, true}) {
        for (const bool trackAtOnce : {false, true}) {
            SCOPED_TRACE(std::string(throughDisk ? "hard disk first" : "direct") +
                         (trackAtOnce ? ", track at once" : ", at once"));
            const std::vector<deviceRef> job = recorders.Take(trackAtOnce);
            const bool keep = throughDisk && !trackAtOnce;
            const size_t panels = this->panels.shown().size();
            const std::string told = Copy(recorders, job, throughDisk, keep ? own : fs::path());
            if (keep)
                read = told;
            if (cell.own) {
                EXPECT_TRUE(Blank(job));
                EXPECT_EQ(multiple->srcDriveRef, sourceDrive);
                EXPECT_EQ(this->panels.shown().size(), panels) << "an image offered";
                if (throughDisk)
                    ExpectEndedTold(told, cell);
                else if (!refused(job, told))
                    ExpectEveryRecorderTold(told, cell, job.size());
                continue;
            }
            expectCopied(job, told, {});
        }
    }
    if (cell.own) {
        EXPECT_FALSE(fs::exists(own)) << "an image left behind";
        return;
    }
    ASSERT_TRUE(fs::exists(own)) << "the own image not kept";
    ChooseImage(own);
    for (const bool trackAtOnce : {false, true}) {
        SCOPED_TRACE(std::string("own image") + (trackAtOnce ? ", track at once" : ", at once"));
        const std::vector<deviceRef> job = recorders.Take(trackAtOnce);
        expectCopied(job, Copy(recorders, job, false), read);
    }
}

QM_WINDOW_GRID_SUITES(MultipleCopyGrid, MultipleCopyGridTable);

}  // namespace multiplecopygridtest
