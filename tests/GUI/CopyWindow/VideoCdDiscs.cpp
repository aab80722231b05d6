#include "tests/GUI/CopyWindow/VideoCdDiscs.h"

#include <gtest/gtest.h>

#include "Platform/Emulator/State/MediumState.h"

namespace copywindowtest {

namespace fs = std::filesystem;
using tooltest::EmulatedDrives;

void PrintTo(const VideoCdRow& row, std::ostream* os) {
    *os << row.source.name << "_" << row.route.name;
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

void ExpectSameVideoCd(platform::emulator::EmulatedRecorder& recorder,
                       const VideoCdReading& source) {
    EmulatedDrives reader;
    reader.Describe({{"cd-recorder", ""}});
    recorder.SetStateFile(reader.StatePath(0).string());
    std::string error;
    const bool saved = recorder.SaveState(&error);
    recorder.SetStateFile({});
    ASSERT_TRUE(saved) << error;
    const VideoCdReading copy = ReadVideoCd(reader);
    EXPECT_EQ(copy.toc, source.toc);
    for (const char* file : {"disc.bin", "disc.iso"}) {
        ASSERT_EQ(fs::exists(copy.blocks / file), fs::exists(source.blocks / file)) << file;
        if (fs::exists(source.blocks / file))
            EXPECT_TRUE(tooltest::SameFiles(copy.blocks / file, source.blocks / file))
                << file << " differs";
    }
    EXPECT_EQ(copy.info, source.info);
}

}  // namespace copywindowtest
