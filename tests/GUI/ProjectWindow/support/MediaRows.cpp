#include "tests/GUI/ProjectWindow/support/MediaRows.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QStringList>

#include <map>
#include <optional>
#include <string>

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

// The result's OK, or a refusal of the disc, ejected it: the tray closed again once it opened,
// the disc read by the drive list.
void Reload(const MediumDrive& drive) {
    EXPECT_TRUE(testsupport::pumpUntil([&] { return drive.drive->TrayOpen(); })) << "ejected";
    drive.drive->CloseTray();
    gui::DeviceListManager& drives = *gui::updatedDeviceList();
    drives.checkDiskStatusProgressRefresh(drive.ref, true);
    EXPECT_TRUE(testsupport::pumpUntil([&] {
        return drives.pendingRefreshes() == 0 &&
               drives.DDI_getReadiness(drive.ref) == gui::DiscReadiness::Read;
    })) << "the disc read again";
}

bool OptionsSheetShown(gui::BaseLayoutWinCtlr& window) {
    return platform::kit::Sheet::isAttached(
        window.outlet<QDialog>(QStringLiteral("burnOptionSheet")));
}

size_t AlertsShown() {
    const platform::kit::AlertResponder* alerts = platform::kit::AlertResponder::installed();
    return alerts != nullptr ? alerts->shown().size() : 0;
}

// Burn pressed in `window` towards `drive`: the title of the alert that refused it, or empty
// once the options sheet showed and its start button (Burn Session where the window offers
// it, so a second burn may append) was pressed.
QString Start(
    gui::BaseLayoutWinCtlr& window, const MediumDrive& drive, const StartBurn& start,
    const std::function<void()>& starting = [] {}) {
    ProjectWindowFixture::ChooseDestination(window, drive.ref);
    const size_t before = AlertsShown();
    if (start) {
        starting();
        start(window);
        return {};
    }
    window.BSburnDisc(nullptr);
    // A question answered on the way to the sheet is no refusal: the window goes on.
    const auto refused = [&] { return AlertsShown() > before && !window.isBusy(); };
    EXPECT_TRUE(testsupport::pumpUntil([&] { return OptionsSheetShown(window) || refused(); }))
        << "neither the options sheet nor a refusal";
    if (!OptionsSheetShown(window))
        return platform::kit::AlertResponder::installed()->shown().back().title;
    starting();
    PressStartInSheet(window, true);
    return {};
}

// The result of a burn that ran to its end.
void ExpectCompleted(const BurnEndSeen& seen) {
    EXPECT_TRUE(seen.headline.startsWith(QStringLiteral("Burn complete.")))
        << seen.headline.toStdString() << " / " << seen.text.toStdString();
    EXPECT_TRUE(seen.logResult.startsWith(QStringLiteral("Burn Result: Successful")))
        << seen.logResult.toStdString();
}

// A burn whose first WRITE fails: the result says what the disc holds, and "Nothing was
// written" where its sessions and tracks are as they were.
void ExpectFirstWriteFailureTold(gui::BaseLayoutWinCtlr& window, const MediumRow& row,
                                 const MediumDrive& drive, const WindowMedia& media,
                                 const std::function<QString()>& burnLog, const StartBurn& start) {
    const Shape before = ShapeOf(*drive.drive);
    // Nothing but the burn's writer sends WRITE(10): the next one is its first.
    const QString refusal = Start(window, drive, start, [&] {
        drive.drive->InjectCheckCondition(Sense{0x03, 0x0C, 0x00, {}, {}}, 1, kWrite10);
    });
    if (!refusal.isEmpty()) {
        // A disc written in place is never closed: it is written again where the window
        // writes more than blank discs.
        EXPECT_TRUE(media.blankOnly || !row.overwritable) << refusal.toStdString();
        EXPECT_NE(before.status, DiscStatus::Blank) << refusal.toStdString();
        EXPECT_EQ(ShapeOf(*drive.drive), before) << refusal.toStdString();
        return;
    }
    const BurnEndSeen seen = ReadEnd(window, burnLog);
    EXPECT_EQ(seen.headline, QStringLiteral("The burn ended with an error."));
    EXPECT_TRUE(seen.logResult.startsWith(QStringLiteral("Burn Result: Error(s) Occurred")))
        << seen.logResult.toStdString();
    EXPECT_TRUE(seen.logResult.contains(seen.text)) << seen.logResult.toStdString();
    const std::shared_ptr<Medium> disc = drive.drive->CurrentMedium();
    ASSERT_NE(disc, nullptr);
    const Shape after = ShapeOf(*drive.drive);
    // A disc written in place that holds a burn already keeps it as it was (a blank one is
    // formatted as the burn begins).
    EXPECT_TRUE(!row.overwritable || before.status == DiscStatus::Blank ||
                seen.text.endsWith(kNothingWritten))
        << seen.text.toStdString();
    if (seen.text.endsWith(kNothingWritten)) {
        EXPECT_EQ(after, before);
    } else if (seen.text.endsWith(kStillBlank)) {
        EXPECT_EQ(after, before);
        EXPECT_EQ(before.status, DiscStatus::Blank);
    } else {
        EXPECT_FALSE(after == before) << "a disc as it was is told so: " << seen.text.toStdString();
        ExpectDiscAsTold(seen.text, *disc);
    }
}

}  // namespace

void ExpectEveryMedium(gui::BaseLayoutWinCtlr& window, const std::vector<MediumDrive>& drives,
                       const fs::path& scratch, const std::function<QString()>& burnLog,
                       const WindowMedia& media, const StartBurn& start) {
    ASSERT_EQ(drives.size(), std::size(kMediaRows));
    std::optional<Content> first;
    for (size_t i = 0; i < drives.size(); ++i) {
        const MediumRow& row = kMediaRows[i];
        const MediumDrive& drive = drives[i];
        SCOPED_TRACE(row.name);
        if (!(row.dvd ? media.takesDvd : media.takesCd)) {
            const Shape blank = ShapeOf(*drive.drive);
            EXPECT_EQ(Start(window, drive, start).toStdString(), media.refusal);
            EXPECT_EQ(ShapeOf(*drive.drive), blank) << "refused before writing";
            continue;
        }
        {
            SCOPED_TRACE("the first write failing on the blank disc");
            const Shape blank = ShapeOf(*drive.drive);
            ExpectFirstWriteFailureTold(window, row, drive, media, burnLog, start);
            // A disc the failure left written is put aside for a new one, as a person does.
            if (!(ShapeOf(*drive.drive) == blank)) {
                EXPECT_TRUE(testsupport::pumpUntil([&] { return drive.drive->TrayOpen(); }));
                drive.drive->Remove();
                drive.drive->Insert(platform::emulator::MakeBlankMedium(row.kind, row.formatted));
                drive.drive->OpenTray();
            }
            Reload(drive);
        }
        ASSERT_TRUE(Start(window, drive, start).isEmpty()) << "a blank disc is taken";
        ExpectCompleted(ReadEnd(window, burnLog));
        const fs::path rowScratch = scratch / ("medium " + std::to_string(i));
        const Content written = ContentOf(*drive.drive->CurrentMedium(), rowScratch / "first");
        EXPECT_FALSE(written.empty());
        if (!first)
            first = written;
        EXPECT_TRUE(written == *first) << "read back as the first medium was";

        Reload(drive);
        {
            SCOPED_TRACE("the first write failing on the written disc");
            ExpectFirstWriteFailureTold(window, row, drive, media, burnLog, start);
        }

        // The burn again, as the window offers it: appended, written over, or refused before
        // anything is written.
        SCOPED_TRACE("a second burn");
        Reload(drive);
        const Shape before = ShapeOf(*drive.drive);
        const QString refusal = Start(window, drive, start);
        if (!refusal.isEmpty()) {
            EXPECT_EQ(ShapeOf(*drive.drive), before) << refusal.toStdString();
            continue;
        }
        ExpectCompleted(ReadEnd(window, burnLog));
        const Content again = ContentOf(*drive.drive->CurrentMedium(), rowScratch / "second");
        for (const auto& [name, bytes] : written)
            if (name.starts_with("file "))
                EXPECT_TRUE(again.contains(name) && again.at(name) == bytes) << name;
    }
}

}  // namespace projectwindowtest
