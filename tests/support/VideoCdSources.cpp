/*
 * Writes Video CDs into an emulated drive and reads exported ones back as text. The program's own
 * discs go through ProgramVideoCd, which varies the project kind and the at-once flag; vcdimager's
 * disc is made as a bin and cue first and then burnt by cdrdao. The table behind VideoCdSources
 * lets a test loop over these writers. A failing tool is recorded with EXPECT, which fails the
 * test but lets the function go on and return.
 */
#include "tests/support/VideoCdSources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "tests/Engine/MPEG/ScannerHelpers.h"
#include "tests/tools/interposer/ProjectKinds.h"

namespace videocdsources {
namespace {

using tooltest::EmulatedDrives;

// The project `kind` as the program burns it into drive 0.
std::filesystem::path ProgramVideoCd(const EmulatedDrives& drives, const std::string& kind,
                                     bool atOnce) {
    tooltest::BurnKindIntoDrive(drives, kind, tooltest::ProjectFiles{}, atOnce);
    return {};
}

constexpr VideoCdSource kSources[] = {
    {"video_cd_track_at_once", ProgramVideoCdTrackAtOnce},
    {"video_cd_at_once", ProgramVideoCdAtOnce},
    {"super_video_cd_track_at_once", ProgramSuperVideoCdTrackAtOnce},
    {"super_video_cd_at_once", ProgramSuperVideoCdAtOnce},
    {"vcdimager_video_cd", VcdimagerVideoCd, true}};

}  // namespace

std::filesystem::path ProgramVideoCdTrackAtOnce(const EmulatedDrives& drives) {
    return ProgramVideoCd(drives, "video_cd", false);
}
std::filesystem::path ProgramVideoCdAtOnce(const EmulatedDrives& drives) {
    return ProgramVideoCd(drives, "video_cd", true);
}
std::filesystem::path ProgramSuperVideoCdTrackAtOnce(const EmulatedDrives& drives) {
    return ProgramVideoCd(drives, "super_video_cd", false);
}
std::filesystem::path ProgramSuperVideoCdAtOnce(const EmulatedDrives& drives) {
    return ProgramVideoCd(drives, "super_video_cd", true);
}

std::filesystem::path VcdimagerVideoCd(const EmulatedDrives& drives) {
    // The sheet is an argument of the command, so its files exist in the drives' folder before
    // cdrdao starts; -n drops cdrdao's pause before writing.
    const auto run =
        drives.Run({"cdrdao", "write", "-n", "--driver", "generic-mmc:0x10", "--device",
                    tooltest::kDrive, VcdimagerSheet(drives.Dir()).string()});
    EXPECT_EQ(run.exitCode, 0) << tooltest::Output(run);
    return {};
}

std::span<const VideoCdSource> VideoCdSources() {
    return kSources;
}

std::filesystem::path VcdimagerSheet(const std::filesystem::path& dir) {
    const auto cue = dir / "vcd.cue";
    const auto made = isotest::RunTool({"vcdimager", "-t", "vcd2", "-c", cue.string(), "-b",
                                        (dir / "vcd.bin").string(),
                                        mpegtest::FfmpegStream("pal-vcd", 2).string()});
    EXPECT_EQ(made.exitCode, 0) << made.errors;
    const std::string sheet = testsupport::ReadFile(cue);
    // Guards what this source is for: without an INDEX 00 the sheet would describe no pre-gap held
    // in the bin.
    EXPECT_NE(sheet.find("INDEX 00"), std::string::npos) << sheet;
    // The sheet was read whole before this truncates it. The pattern takes the line's indent and
    // its ending, with or without a carriage return, so no blank line stays behind.
    std::ofstream(cue) << std::regex_replace(sheet, std::regex(" *FLAGS DCP\r?\n"), "");
    return cue;
}

std::string VideoCdInfo(const std::filesystem::path& exported) {
    const auto info =
        isotest::RunTool({"vcd-info", "-B", "-c", (exported / "disc.cue").string(), "--show-tracks",
                          "--show-entries-all", "--show-filesystem"});
    EXPECT_EQ(info.exitCode, 0) << info.errors;
    // Two readings that both lack the movie would compare equal, so its presence is checked here.
    EXPECT_NE(info.output.find("AVSEQ01."), std::string::npos) << info.output;
    // Lines with the folder's path go, so that readings of exports in different folders can be
    // compared as plain strings.
    return std::regex_replace(info.output, std::regex("[^\n]*" + exported.string() + "[^\n]*\n"),
                              "");
}

}  // namespace videocdsources
