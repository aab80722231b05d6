#pragma once
// The multiple copy window's jobs directly and through the hard disk first: the switch, the
// recorders of jobs at once and track at once, and a direct job's words when its read failed.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/GUI/MultipleCopyWindow/MultipleCopyFixture.h"

namespace multiplecopytoharddisktest {

using multiplecopytest::MultipleCopyFixture;

class MultipleCopyToHardDiskTest : public MultipleCopyFixture {
  protected:
    QCheckBox* ToHD() { return multiple->outlet<QCheckBox>(QStringLiteral("srcToHDFirstButton")); }
    void Burn() {
        multiple->outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton"))->click();
    }
    // The row of `drive` highlighted in the destination table (not ticked).
    void Highlight(deviceRef drive) {
        multiple->outlet<platform::kit::TableView>(QStringLiteral("dstDriveListView"))
            ->selectRow(RowOf(drive), false);
        ASSERT_EQ(multiple->dstDriveRef, drive);
    }
    // One job to `recorders`, directly (their blanks ticked) or through the hard disk (new
    // blanks in them), ended with "No Errors" and its temporary image gone.
    void CopyWithoutErrors(const std::vector<deviceRef>& recorders, bool throughDisk) {
        if (throughDisk)
            NewBlanksIn(recorders);
        else
            for (deviceRef r : recorders)
                Tick(r);
        if (ToHD()->isChecked() != throughDisk)
            ToHD()->click();
        Burn();
        Until([&] { return Attached("alertSheet"); }, "result sheet");
        EXPECT_EQ(Text("ASErrorTitleField"), "No Errors");
        PressOk();
        // The offer to keep the image, cancelled, deletes it.
        Until([&] { return TemporaryImages().empty(); }, "temporary image deleted");
    }
    // The recorders of a table's jobs: one at once takes two plain ones; one track at once a
    // plain one and one that takes WRITE CONTINUE, for which the engine writes the whole job
    // track at once.
    struct Recorders {
        std::vector<deviceRef> plain, continuing, all;
        std::vector<deviceRef> Take(bool trackAtOnce) {
            std::vector<deviceRef> job = {plain.back()};
            plain.pop_back();
            std::vector<deviceRef>& second = trackAtOnce ? continuing : plain;
            job.push_back(second.back());
            second.pop_back();
            return job;
        }
    };
    // A window over `source` with the recorders of `atOnce` and `trackAtOnce` jobs.
    void NewWindowForJobs(std::shared_ptr<platform::emulator::Medium> source, int atOnce,
                          int trackAtOnce, Recorders* recorders) {
        recorders->all =
            NewWindowOver(std::move(source), 2 * atOnce + trackAtOnce, true, trackAtOnce);
        ASSERT_EQ(recorders->all.size(), static_cast<size_t>(2 * (atOnce + trackAtOnce)));
        const auto firstContinuing = recorders->all.end() - trackAtOnce;
        recorders->plain.assign(recorders->all.begin(), firstContinuing);
        recorders->continuing.assign(firstContinuing, recorders->all.end());
    }
    // `job` alone ticked.
    void TickAlone(const Recorders& recorders, const std::vector<deviceRef>& job) {
        for (deviceRef r : recorders.all)
            Tick(r, std::find(job.begin(), job.end(), r) != job.end());
    }
};

// A direct job whose read failed: the sheet names each recorder on a line of its own with the
// reader's error, its lines made one, and says its disc is still blank.
inline void ExpectEveryRecorderStillBlank(const std::string& told, size_t recorders,
                                          const std::string& readError) {
    const std::string title = "Errors Occurred: ";
    ASSERT_TRUE(told.starts_with(title)) << told;
    QString error = QString::fromStdString(readError);
    error.replace(error.indexOf(QStringLiteral(": ")), 2, QStringLiteral(" "));
    error.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString tail = error + QStringLiteral(" The disc is still blank: it can be burnt again.");
    const QStringList lines = QString::fromStdString(told.substr(title.size())).split('\n');
    EXPECT_EQ(static_cast<size_t>(lines.size()), recorders) << told;
    for (const QString& line : lines)
        EXPECT_TRUE(line.endsWith(tail)) << line.toStdString() << "\n" << tail.toStdString();
}

}  // namespace multiplecopytoharddisktest
