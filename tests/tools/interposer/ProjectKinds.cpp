// The kinds a person burns from the windows, as imagetool burn's options; the movies are made
// once per build tree.

#include "tests/tools/interposer/ProjectKinds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include "tests/Engine/DPMs/VideoCD/DataTrackHelpers.h"
#include "tests/Engine/MPEG/ScannerHelpers.h"

namespace tooltest {
namespace project_kinds {

// The WAV paths come last, right behind --audio, so the kinds built on this one append their own
// options after the list. Track order is the order of files.wavs.
std::vector<std::string> Audio(const ProjectFiles& files, const char* pause) {
    std::vector<std::string> options = {"--pause", pause, "--audio"};
    options.insert(options.end(), files.wavs.begin(), files.wavs.end());
    return options;
}

std::vector<std::string> GaplessAudio(const ProjectFiles& files) {
    return Audio(files, "0");
}

std::vector<std::string> AudioWithPauses(const ProjectFiles& files) {
    return Audio(files, "2");
}

// Audio first, then the data folder with its format. CdExtra builds on this list, so a change here
// changes that kind as well.
std::vector<std::string> MixedMode(const ProjectFiles& files) {
    std::vector<std::string> options = Audio(files, "2");
    options.insert(options.end(), {"--format", "256", files.folder});
    return options;
}

// Takes the same tracks and folder as the mixed mode disc; the added flag alone makes the
// difference between the two kinds.
std::vector<std::string> CdExtra(const ProjectFiles& files) {
    std::vector<std::string> options = MixedMode(files);
    options.push_back("--cd-extra");
    return options;
}

// As the CD Extra window burns it: its data session Mode 2 (CD-XA), ISO 9660 and Joliet.
std::vector<std::string> CdExtraXa(const ProjectFiles& files) {
    std::vector<std::string> options = Audio(files, "2");
    options.insert(options.end(), {"--format", "514", "--xa", files.folder, "--cd-extra"});
    return options;
}

// The data kinds by their file systems; MP3 and picture discs are Joliet and ISO 9660 ones.
template <int kFormat>
std::vector<std::string> DataDisc(const ProjectFiles& files) {
    // The format is a template argument, so each one yields a plain function with the same
    // signature as the other kinds, which the constexpr table below can hold.
    return {"--format", std::to_string(kFormat), files.folder};
}

template <bool kVideoCD>
std::vector<std::string> VideoCD(const ProjectFiles& /*files*/) {
    // The project's files are not used, as the movie is a generated PAL stream for either disc.
    // The resources are set up while the options are being built, and so before the burn that
    // takes them.
    vcdtest::UseSourceResources();
    return {kVideoCD ? "--vcd" : "--svcd",
            mpegtest::FfmpegStream(kVideoCD ? "pal-vcd" : "pal-svcd", 2).string(), "--title",
            "HOLIDAY"};
}

// The names do double duty: BurnKindIntoDrive looks a kind up by them, and the test tables build
// test names from them. They must therefore be unique and hold only letters, digits and
// underscores.
constexpr ProjectKind kProjects[] = {{"gapless_audio", GaplessAudio},
                                     {"audio_with_pauses", AudioWithPauses},
                                     {"mixed_mode", MixedMode},
                                     {"cd_extra", CdExtra},
                                     {"cd_extra_xa", CdExtraXa},
                                     {"data", DataDisc<514>},
                                     {"iso9660", DataDisc<256>},
                                     {"joliet", DataDisc<512>},
                                     {"hfs", DataDisc<1>},
                                     {"hfs_plus", DataDisc<2>},
                                     {"iso_hfs_hybrid", DataDisc<257>},
                                     {"udf102", DataDisc<16>},
                                     {"udf150", DataDisc<32>},
                                     {"video_cd", VideoCD<true>},
                                     {"super_video_cd", VideoCD<false>}};

}  // namespace project_kinds

ProjectFiles MakeProjectFiles(const std::filesystem::path& dir) {
    ProjectFiles files;
    std::string samples;
    // Each track has its own length and pitch, so tracks that are swapped, cut or shifted give a
    // different disc.
    for (const auto& [name, seconds, hertz] :
         {std::tuple{"one", 4, 440}, {"two", 5, 554}, {"three", 6, 659}})
        files.wavs.push_back(MakeWav(dir, name, seconds, hertz, &samples).string());
    const auto folder = dir / "folder";
    std::filesystem::create_directories(folder);
    // 300000 bytes fill 146 blocks of 2048 and part of a 147th, so the file also covers a partly
    // used last block. The temporary stream is closed at the end of the statement, which puts the
    // whole file on disk before a burn reads it.
    std::ofstream(folder / "numbers.txt") << std::string(300000, '7');
    files.folder = folder.string();
    return files;
}

// Puts the program and its command before the project's options and the burn settings after them.
// Without sao no flag is added, and the burn is track at once. Discs can be compared block by
// block only if their burns were given the same date.
isotest::ToolResult BurnProject(const EmulatedDrives& drives, std::vector<std::string> options,
                                bool sao, const char* date, const std::string& to) {
    options.insert(options.begin(), {isotest::ImagetoolPath().string(), "burn"});
    if (sao)
        options.push_back("--sao");
    options.insert(options.end(), {"--date", date, "--to", to});
    return drives.Run(options);
}

void BurnKindIntoDrive(const EmulatedDrives& drives, const std::string& kind,
                       const ProjectFiles& files, bool sao) {
    for (const ProjectKind& project : AllProjects()) {
        if (project.name != kind)
            continue;
        const auto run =
            BurnProject(drives, project.options(files), sao, "1700000000", "emulated:0");
        // A failed burn is recorded without leaving the function, and the caller's test goes on.
        EXPECT_EQ(run.exitCode, 0) << Output(run);
    }
}

// Compares the tables of contents first, then the exported files. An ASSERT that fails in here
// returns from this helper only, so the calling test continues.
void ExpectSameDisc(const EmulatedDrives& drives, size_t drive, const EmulatedDrives& expected,
                    size_t expectedDrive) {
    const std::string expectedToc = ReadTocOf(expected, expectedDrive);
    // Two reads that both failed would give equal empty texts and pass the comparison below.
    ASSERT_FALSE(expectedToc.empty());
    EXPECT_EQ(ReadTocOf(drives, drive), expectedToc);
    const auto expectedBlocks = expected.Export(expectedDrive);
    const auto blocks = drives.Export(drive);
    ASSERT_FALSE(expectedBlocks.empty());
    ASSERT_FALSE(blocks.empty());
    for (const char* file : {"disc.toc", "disc.bin", "disc.iso"}) {
        // Which files an export holds may differ between discs. One missing on both sides is
        // accepted, while one present on a single side is a failure.
        ASSERT_EQ(std::filesystem::exists(blocks / file),
                  std::filesystem::exists(expectedBlocks / file))
            << file;
        if (std::filesystem::exists(expectedBlocks / file))
            EXPECT_TRUE(SameFiles(blocks / file, expectedBlocks / file)) << file << " differs";
    }
}

// The span points into a constexpr array with static lifetime, so it stays valid for the whole run
// and can be used even before main.
std::span<const ProjectKind> AllProjects() {
    return project_kinds::kProjects;
}

}  // namespace tooltest
