#include "tests/GUI/ProjectWindow/support/MediaRows.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QStringList>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "Platform/Emulator/Media/SectorReader.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/ReadBack.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace projectwindowtest {

namespace fs = std::filesystem;
using platform::emulator::DiscStatus;
using platform::emulator::Medium;
using platform::emulator::Sense;

namespace {

const QString kNothingWritten =
    QStringLiteral("Nothing was written: the disc is as it was before the burn.");
const QString kStillBlank = QStringLiteral("The disc is still blank: it can be burnt again.");
constexpr uint8_t kWrite10 = 0x2A;

// What a disc holds as a reader finds it, by name: the files of its ISO 9660 file system
// (whose dates differ from burn to burn), and the raw sectors of every CD track but a
// session's first data track (the file system itself).
using Content = std::map<std::string, std::string>;

Content ContentOf(const Medium& disc, const fs::path& folder) {
    Content content;
    fs::create_directories(folder);
    std::string error;
    EXPECT_TRUE(platform::emulator::ExportMedium(disc, folder.string(), &error)) << error;
    const fs::path iso = folder / "disc.iso";
    if (fs::exists(iso) && fs::file_size(iso) > 0) {
        const fs::path files = folder / "files";
        Tool(QStringLiteral("xorriso"),
             {QStringLiteral("-indev"), QString::fromStdString(iso.string()),
              QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-extract"),
              QStringLiteral("/"), QString::fromStdString(files.string())});
        for (const fs::path& file : projectwindowtest::FilesBelow(files))
            content["file " + file.string()] = testsupport::ReadFile(files / file);
    }
    if (!disc.IsCd())
        return content;
    const platform::emulator::SectorReader reader(disc);
    for (const platform::emulator::TrackInfo& track : disc.tracks) {
        const auto* session = disc.FindSession(track.session);
        if (track.IsData() && session != nullptr && session->firstTrack == track.number)
            continue;
        std::string bytes(size_t{track.length} * 2352, '\0');
        for (uint32_t i = 0; i < track.length; ++i) {
            platform::emulator::BlockKind kind{};
            EXPECT_EQ(
                reader.ReadRaw(track.start + i,
                               reinterpret_cast<uint8_t*>(bytes.data()) + size_t{i} * 2352, &kind),
                platform::emulator::ReadStatus::Ok);
        }
        content["track " + std::to_string(track.number)] = std::move(bytes);
    }
    return content;
}

// The sessions and tracks a disc holds, as READ DISC INFORMATION and READ TRACK INFORMATION
// tell them.
struct Shape {
    DiscStatus status;
    size_t sessions, tracks;
    uint32_t writtenEnd;
    bool operator==(const Shape&) const = default;
};

Shape ShapeOf(const platform::emulator::EmulatedRecorder& drive) {
    const std::shared_ptr<Medium> disc = drive.CurrentMedium();
    EXPECT_NE(disc, nullptr);
    if (disc == nullptr)
        return {};
    return {disc->status, disc->sessions.size(), disc->tracks.size(), disc->writtenEnd};
}

bool OptionsSheetShown(gui::BaseLayoutWinCtlr& window) {
    return platform::kit::Sheet::isAttached(
        window.outlet<QDialog>(QStringLiteral("burnOptionSheet")));
}

size_t AlertsShown() {
    const platform::kit::AlertResponder* alerts = platform::kit::AlertResponder::installed();
    return alerts != nullptr ? alerts->shown().size() : 0;
}

QString LastAlertTitle() {
    return platform::kit::AlertResponder::installed()->shown().back().title;
}

// The result of a burn that ran to its end.
void ExpectCompleted(const BurnEndSeen& seen) {
    EXPECT_TRUE(seen.headline.startsWith(QStringLiteral("Burn complete.")))
        << seen.headline.toStdString() << " / " << seen.text.toStdString();
    EXPECT_TRUE(seen.logResult.startsWith(QStringLiteral("Burn Result: Successful")))
        << seen.logResult.toStdString();
}

// The log of the last burn: from the end of the one before it.
QString LastBurnOf(const QString& log) {
    const QString result = QStringLiteral("Burn Result: ");
    const qsizetype end = log.lastIndexOf(result);
    const qsizetype begin = end > 0 ? log.lastIndexOf(result, end - 1) : -1;
    return log.mid(std::max<qsizetype>(begin, 0));
}

// The rows of kMediaRows burnt together: one for a window that writes one recorder, every
// medium it takes for one that writes several in one job.
using Job = std::vector<size_t>;

class MediaRun {
  public:
    MediaRun(gui::BaseLayoutWinCtlr& window, const std::vector<MediumDrive>& drives,
             const fs::path& scratch, const std::function<QString()>& burnLog,
             const WindowMedia& media, const StartBurn& start, const SeveralRecorders* several)
        : window_(window),
          drives_(drives),
          scratch_(scratch),
          burnLog_(burnLog),
          media_(media),
          start_(start),
          several_(several) {}

    void Run() {
        ASSERT_EQ(drives_.size(), std::size(kMediaRows));
        if (several_ != nullptr)
            first_ = ContentOf(several_->source, scratch_ / "source");
        for (const Job& job : Jobs()) {
            SCOPED_TRACE(Names(job));
            if (!RunJob(job))
                return;
        }
    }

  private:
    bool Takes(size_t row) const { return kMediaRows[row].dvd ? media_.takesDvd : media_.takesCd; }

    std::vector<Job> Jobs() const {
        std::vector<Job> jobs;
        Job together;
        for (size_t i = 0; i < std::size(kMediaRows); ++i) {
            if (several_ != nullptr && Takes(i))
                together.push_back(i);
            else
                jobs.push_back({i});
        }
        if (!together.empty())
            jobs.push_back(together);
        return jobs;
    }

    static std::string Names(const Job& job) {
        std::string names;
        for (size_t i : job)
            names += (names.empty() ? "" : ", ") + std::string(kMediaRows[i].name);
        return names;
    }

    std::vector<Shape> Shapes(const Job& job) const {
        std::vector<Shape> shapes;
        for (size_t i : job)
            shapes.push_back(ShapeOf(*drives_[i].drive));
        return shapes;
    }

    // False where the rows cannot go on.
    bool RunJob(const Job& job) {
        if (!Takes(job.front())) {
            const Shape blank = ShapeOf(*drives_[job.front()].drive);
            EXPECT_EQ(Start(job).toStdString(), media_.refusal);
            EXPECT_EQ(ShapeOf(*drives_[job.front()].drive), blank) << "refused before writing";
            return true;
        }
        {
            SCOPED_TRACE("the first write failing on the blank disc");
            const std::vector<Shape> blank = Shapes(job);
            ExpectFirstWriteFailureTold(job);
            // A disc the failure left written is put aside for a new one, as a person does;
            // one written in place is burnt again as it is.
            for (size_t k = 0; k < job.size(); ++k) {
                const MediumRow& row = kMediaRows[job[k]];
                const MediumDrive& drive = drives_[job[k]];
                if (row.overwritable || ShapeOf(*drive.drive) == blank[k])
                    continue;
                EXPECT_TRUE(testsupport::pumpUntil([&] { return drive.drive->TrayOpen(); }));
                drive.drive->Remove();
                drive.drive->Insert(platform::emulator::MakeBlankMedium(row.kind, row.formatted));
                drive.drive->OpenTray();
            }
            Reload(job);
        }
        if (!Start(job).isEmpty()) {
            ADD_FAILURE() << "a blank disc is taken";
            return false;
        }
        ExpectCompleted(ReadEnd(window_, burnLog_));
        std::vector<Content> written;
        for (size_t i : job) {
            SCOPED_TRACE(kMediaRows[i].name);
            const fs::path folder = scratch_ / ("medium " + std::to_string(i)) / "first";
            written.push_back(ContentOf(*drives_[i].drive->CurrentMedium(), folder));
            EXPECT_FALSE(written.back().empty());
            if (!first_)
                first_ = written.back();
            EXPECT_TRUE(written.back() == *first_)
                << "read back as " << (several_ != nullptr ? "the source" : "the first medium");
        }

        Reload(job);
        bool refused = false;
        {
            SCOPED_TRACE("the first write failing on the written disc");
            refused = ExpectFirstWriteFailureTold(job);
        }

        // The burn again, as the window offers it: appended, written over, or refused before
        // anything is written.
        SCOPED_TRACE("a second burn");
        // A disc refused stays in a window's recorder where the refusal does not eject it.
        if (!refused || several_ == nullptr)
            Reload(job);
        const std::vector<Shape> before = Shapes(job);
        if (const QString refusal = Start(job); !refusal.isEmpty()) {
            EXPECT_EQ(Shapes(job), before) << refusal.toStdString();
            return true;
        }
        ExpectCompleted(ReadEnd(window_, burnLog_));
        for (size_t k = 0; k < job.size(); ++k) {
            SCOPED_TRACE(kMediaRows[job[k]].name);
            const fs::path folder = scratch_ / ("medium " + std::to_string(job[k])) / "second";
            const Content again = ContentOf(*drives_[job[k]].drive->CurrentMedium(), folder);
            for (const auto& [name, bytes] : written[k])
                if (name.starts_with("file "))
                    EXPECT_TRUE(again.contains(name) && again.at(name) == bytes) << name;
        }
        return true;
    }

    // The result's OK, or a refusal of the disc, ejected each disc of `job`: the tray closed
    // again once it opened, the disc read by the drive list.
    void Reload(const Job& job) const {
        for (size_t i : job) {
            const MediumDrive& drive = drives_[i];
            EXPECT_TRUE(testsupport::pumpUntil([&] { return drive.drive->TrayOpen(); }))
                << "ejected";
            drive.drive->CloseTray();
        }
        gui::DeviceListManager& list = *gui::updatedDeviceList();
        for (size_t i : job)
            list.checkDiskStatusProgressRefresh(drives_[i].ref, true);
        EXPECT_TRUE(testsupport::pumpUntil([&] {
            if (list.pendingRefreshes() != 0)
                return false;
            for (size_t i : job)
                if (list.DDI_getReadiness(drives_[i].ref) != gui::DiscReadiness::Read)
                    return false;
            return true;
        })) << "the discs read again";
    }

    // Burn pressed in the window towards the recorders of `job`: the title of the alert that
    // refused it, or empty once the burn started (through the options sheet's start button,
    // Burn Session where the window offers it, so a second burn may append). `starting` runs
    // just before.
    QString Start(
        const Job& job, const std::function<void()>& starting = [] {}) {
        const size_t before = AlertsShown();
        if (several_ != nullptr) {
            std::vector<MediumDrive> ticked;
            for (size_t i : job)
                ticked.push_back(drives_[i]);
            several_->tick(ticked);
            starting();
            if (window_.BSburnDisc(nullptr))
                return {};
            EXPECT_GT(AlertsShown(), before) << "a refusal tells why";
            return AlertsShown() > before ? LastAlertTitle() : QStringLiteral("(no alert)");
        }
        ProjectWindowFixture::ChooseDestination(window_, drives_[job.front()].ref);
        if (start_) {
            starting();
            start_(window_);
            return {};
        }
        window_.BSburnDisc(nullptr);
        // A question answered on the way to the sheet is no refusal: the window goes on.
        const auto refused = [&] { return AlertsShown() > before && !window_.isBusy(); };
        EXPECT_TRUE(testsupport::pumpUntil([&] { return OptionsSheetShown(window_) || refused(); }))
            << "neither the options sheet nor a refusal";
        if (!OptionsSheetShown(window_))
            return LastAlertTitle();
        starting();
        PressStartInSheet(window_, true);
        return {};
    }

    // What the result says of `drive`'s disc: its text, or in a job of several recorders the
    // line that names the recorder, as the burn log tells it too.
    QString ToldOf(const BurnEndSeen& seen, const MediumDrive& drive) const {
        if (several_ == nullptr) {
            EXPECT_TRUE(seen.logResult.contains(seen.text)) << seen.logResult.toStdString();
            return seen.text;
        }
        const QString title =
            gui::updatedDeviceList()->titleOfDriveInterface(drive.ref, true) + QStringLiteral(": ");
        QString told;
        for (const QString& line : seen.text.split(QLatin1Char('\n')))
            if (line.startsWith(title))
                told = line.mid(title.size());
        EXPECT_FALSE(told.isEmpty())
            << "a line for " << title.toStdString() << " in " << seen.text.toStdString();
        // The log's line is the sheet's, its error title set off by " - ".
        const QString log = LastBurnOf(burnLog_());
        const QString device = QStringLiteral("Device %1: Error = ").arg(drive.ref);
        const qsizetype at = log.indexOf(device);
        EXPECT_GE(at, 0) << log.toStdString();
        QString logged = log.mid(at + device.size());
        logged = logged.left(logged.indexOf(QLatin1Char('\n')));
        logged.replace(logged.indexOf(QStringLiteral(" - ")), 3, QStringLiteral(" "));
        EXPECT_EQ(logged, told);
        return told;
    }

    // A burn whose first WRITE fails on every disc of `job`: the result says what each disc
    // holds, and "Nothing was written" where its sessions and tracks are as they were. True
    // when the window refused the discs before writing.
    bool ExpectFirstWriteFailureTold(const Job& job) {
        const std::vector<Shape> before = Shapes(job);
        // Nothing but the burn's writer sends WRITE(10): the next one is its first.
        const QString refusal = Start(job, [&] {
            for (size_t i : job)
                drives_[i].drive->InjectCheckCondition(Sense{0x03, 0x0C, 0x00, {}, {}}, 1,
                                                       kWrite10);
        });
        if (!refusal.isEmpty()) {
            for (size_t k = 0; k < job.size(); ++k) {
                const MediumRow& row = kMediaRows[job[k]];
                SCOPED_TRACE(row.name);
                // A disc written in place is never closed: it is written again where the
                // window writes more than blank discs.
                EXPECT_TRUE(media_.blankOnly || !row.overwritable) << refusal.toStdString();
                EXPECT_NE(before[k].status, DiscStatus::Blank) << refusal.toStdString();
                EXPECT_EQ(ShapeOf(*drives_[job[k]].drive), before[k]) << refusal.toStdString();
                // The failure set for the first write is still there: nothing was written.
                if (several_ != nullptr)
                    EXPECT_EQ(drives_[job[k]].drive->DropInjectedChecks(), 1u);
            }
            return true;
        }
        const BurnEndSeen seen = ReadEnd(window_, burnLog_);
        EXPECT_EQ(seen.headline, several_ != nullptr
                                     ? QStringLiteral("One or more copies failed.")
                                     : QStringLiteral("The burn ended with an error."));
        EXPECT_TRUE(seen.logResult.startsWith(QStringLiteral("Burn Result: Error(s) Occurred")))
            << seen.logResult.toStdString();
        for (size_t k = 0; k < job.size(); ++k) {
            const MediumRow& row = kMediaRows[job[k]];
            const MediumDrive& drive = drives_[job[k]];
            SCOPED_TRACE(row.name);
            const QString told = ToldOf(seen, drive);
            const std::shared_ptr<Medium> disc = drive.drive->CurrentMedium();
            if (disc == nullptr) {
                ADD_FAILURE() << "no disc";
                continue;
            }
            const Shape after = ShapeOf(*drive.drive);
            if (row.overwritable) {
                // Written in place, a disc is as it was until a block reaches it: a blank one,
                // formatted as the burn began, is still blank and never told to be erased.
                EXPECT_TRUE(told.endsWith(before[k].status == DiscStatus::Blank ? kStillBlank
                                                                                : kNothingWritten))
                    << told.toStdString();
                EXPECT_EQ(after.writtenEnd, before[k].writtenEnd);
            } else if (told.endsWith(kNothingWritten)) {
                EXPECT_EQ(after, before[k]);
            } else if (told.endsWith(kStillBlank)) {
                EXPECT_EQ(after, before[k]);
                EXPECT_EQ(before[k].status, DiscStatus::Blank);
            } else {
                EXPECT_FALSE(after == before[k])
                    << "a disc as it was is told so: " << told.toStdString();
                ExpectDiscAsTold(told, *disc);
            }
        }
        return false;
    }

    gui::BaseLayoutWinCtlr& window_;
    const std::vector<MediumDrive>& drives_;
    const fs::path scratch_;
    const std::function<QString()>& burnLog_;
    const WindowMedia& media_;
    const StartBurn start_;
    const SeveralRecorders* several_;
    // What every disc reads back as: the source, or the first medium written.
    std::optional<Content> first_;
};

}  // namespace

void ExpectEveryMedium(gui::BaseLayoutWinCtlr& window, const std::vector<MediumDrive>& drives,
                       const fs::path& scratch, const std::function<QString()>& burnLog,
                       const WindowMedia& media, const StartBurn& start) {
    MediaRun(window, drives, scratch, burnLog, media, start, nullptr).Run();
}

void ExpectEveryMediumTogether(gui::BaseLayoutWinCtlr& window,
                               const std::vector<MediumDrive>& drives, const fs::path& scratch,
                               const std::function<QString()>& burnLog, const WindowMedia& media,
                               const SeveralRecorders& several) {
    MediaRun(window, drives, scratch, burnLog, media, {}, &several).Run();
}

}  // namespace projectwindowtest
