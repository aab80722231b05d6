#include "tests/GUI/CopyWindow/VideoCdDiscs.h"

#include <gtest/gtest.h>

#include "Platform/Emulator/State/MediumState.h"
#include "tests/support/UnreadBlocks.h"

namespace copywindowtest {

namespace fs = std::filesystem;
using tooltest::EmulatedDrives;

void PrintTo(const VideoCdRow& row, std::ostream* os) {
    *os << row.source.name << "_" << row.route.name;
    if (row.fault != nullptr)
        *os << "_" << row.fault->name;
}

std::vector<VideoCdRow> VideoCdRows() {
    constexpr VideoCdRoute kRoutes[] = {{"direct_at_once", false, false},
                                        {"direct_track_at_once", false, true},
                                        {"hard_disk_first_at_once", true, false},
                                        {"hard_disk_first_track_at_once", true, true}};
    std::vector<VideoCdRow> rows;
    for (const auto& source : videocdsources::VideoCdSources())
        for (const VideoCdRoute& route : kRoutes)
            rows.push_back({source, route});
    return rows;
}

std::vector<VideoCdRow> VideoCdFaultRows(bool ownImage) {
    constexpr VideoCdRoute kAtOnce[] = {{"direct_at_once", false, false},
                                        {"hard_disk_first_at_once", true, false},
                                        {"own_image_at_once", false, false, true}};
    constexpr VideoCdRoute kTrackAtOnce[] = {{"direct_track_at_once", false, true},
                                             {"hard_disk_first_track_at_once", true, true},
                                             {"own_image_track_at_once", false, true, true}};
    enum { D, H, I };
    // Source (of VideoCdSources), fault (of VideoCdFaults), track at once, route.
    struct Pick {
        size_t source, fault;
        bool trackAtOnce;
        int route;
    };
    constexpr Pick kPicks[] = {
        {0, 0, true, D},  {3, 0, false, H}, {4, 0, false, I},  // one run-out block
        {1, 1, false, I}, {2, 1, true, D},  {4, 1, true, H},   // both run-out blocks
        {0, 2, false, H}, {3, 2, true, I},  {4, 2, true, D},   // the session's last block
        {1, 3, true, H},  {2, 3, false, I}, {4, 3, false, D}   // forty over track 1's end
    };
    std::vector<VideoCdRow> rows;
    for (const Pick& pick : kPicks) {
        const int route = pick.route == I && !ownImage ? D : pick.route;
        VideoCdRow row{videocdsources::VideoCdSources()[pick.source],
                       (pick.trackAtOnce ? kTrackAtOnce : kAtOnce)[route]};
        row.fault = &videocdsources::VideoCdFaults()[pick.fault];
        rows.push_back(row);
    }
    return rows;
}

std::vector<uint32_t> MakeUnreadable(const VideoCdRow& row, const platform::emulator::Medium& disc,
                                     platform::emulator::EmulatedRecorder& recorder) {
    if (row.fault == nullptr || disc.tracks.size() < 2 || disc.sessions.empty())
        return {};
    const platform::emulator::TrackInfo& movie = disc.tracks[1];
    const std::vector<uint32_t> blocks =
        row.fault->Blocks(movie.start - movie.pregap, disc.sessions.back().leadOut);
    for (uint32_t block : blocks)
        recorder.AddUnreadableBlocks(block);
    return blocks;
}

bool FailsRead(const std::vector<uint32_t>& unread) {
    return unread.size() > 2;
}

std::string UnreadTold(const VideoCdRow& row, const std::vector<uint32_t>& unread) {
    if (row.fault == nullptr || unread.empty())
        return "No Errors: ";
    if (FailsRead(unread))
        return "-1129: ((03h, 11h, 00h), Medium Error, Unrecovered read error)\nfailed at " +
               std::to_string(unread.front()) + " (track 1)";
    const int track = row.fault->fromLeadOut ? 2 : 1;
    return "Source Blocks Unreadable Title: " +
           (unread.size() == 1 ? "run-out block " + std::to_string(unread.front())
                               : std::string("run-out 2")) +
           " (track " + std::to_string(track) + ")";
}

VideoCdReading ReadVideoCd(const EmulatedDrives& drives) {
    VideoCdReading reading;
    reading.toc = tooltest::ReadTocOf(drives, 0);
    reading.blocks = drives.Export(0);
    EXPECT_FALSE(reading.toc.empty());
    EXPECT_FALSE(reading.blocks.empty());
    if (!reading.blocks.empty())
        reading.info = videocdsources::VideoCdInfo(reading.blocks);
    return reading;
}

const VideoCdReading* VideoCdShelf::Keep(const std::string& name,
                                         std::unique_ptr<EmulatedDrives> drives) {
    VideoCdReading reading = ReadVideoCd(*drives);
    if (::testing::Test::HasFailure())
        return nullptr;
    Read& kept = discs_[name];
    kept.drives = std::move(drives);
    kept.reading = std::move(reading);
    return &kept.reading;
}

const VideoCdReading* VideoCdShelf::Disc(const videocdsources::VideoCdSource& source) {
    if (const auto kept = discs_.find(source.name); kept != discs_.end())
        return &kept->second.reading;
    const fs::path state = written_.Disc(source.name, source.write);
    if (state.empty())
        return nullptr;
    auto drives = std::make_unique<EmulatedDrives>();
    drives->Describe({{"cd-recorder", ""}});
    drives->LoadMedium(0, state);
    return Keep(source.name, std::move(drives));
}

std::shared_ptr<platform::emulator::Medium> VideoCdShelf::Medium(
    const videocdsources::VideoCdSource& source) {
    if (Disc(source) == nullptr)
        return nullptr;
    const fs::path state = written_.Disc(source.name, source.write);
    const fs::path copy = dir_.Path() / ("copy" + std::to_string(++copies_) + ".state");
    for (const char* part : {"", ".blocks"})
        fs::copy_file(state.string() + part, copy.string() + part);
    std::string error;
    std::shared_ptr<platform::emulator::Medium> medium =
        platform::emulator::LoadMediumState(copy.string(), &error);
    EXPECT_TRUE(medium) << error;
    return medium;
}

const fs::path& VideoCdShelf::Sheet() {
    if (sheet_.empty()) {
        fs::create_directories(dir_.Path() / "sheet");
        sheet_ = videocdsources::VcdimagerSheet(dir_.Path() / "sheet");
    }
    return sheet_;
}

const VideoCdReading* VideoCdShelf::SheetDisc() {
    constexpr const char* kName = "the sheet's disc";
    if (const auto kept = discs_.find(kName); kept != discs_.end())
        return &kept->second.reading;
    auto drives = std::make_unique<EmulatedDrives>();
    drives->Describe({{"cd-recorder", "medium cue " + Sheet().string()}});
    return Keep(kName, std::move(drives));
}

void PutInDrive(platform::emulator::EmulatedRecorder& recorder, EmulatedDrives& reader) {
    reader.Describe({{"cd-recorder", ""}});
    recorder.SetStateFile(reader.StatePath(0).string());
    std::string error;
    const bool saved = recorder.SaveState(&error);
    recorder.SetStateFile({});
    ASSERT_TRUE(saved) << error;
}

void ExpectSameVideoCd(platform::emulator::EmulatedRecorder& recorder, const VideoCdReading& source,
                       const std::vector<uint32_t>& unread) {
    EmulatedDrives reader;
    ASSERT_NO_FATAL_FAILURE(PutInDrive(recorder, reader));
    const VideoCdReading copy = ReadVideoCd(reader);
    EXPECT_EQ(copy.toc, source.toc);
    EXPECT_TRUE(testsupport::SameExportedBlocks(copy.blocks, source.blocks, unread))
        << "blocks differ";
    EXPECT_EQ(copy.info, source.info);
}

}  // namespace copywindowtest
