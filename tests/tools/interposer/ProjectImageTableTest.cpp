// Every project that goes to the own image file, burnt directly to a recorder and burnt to an
// image that imagetool burn --copy qrz: then writes: the image gives the direct burn's disc.
// The copy is written as the project was (track at once or at once), and at once as the copy
// windows write an image opened as a document on their defaults. Same cdrdao read-toc
// (starts, pre-gaps, lengths, lead-out) and every exported block; the burns write the same
// dates (--date).

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/Engine/DPMs/VideoCD/DataTrackHelpers.h"
#include "tests/Engine/MPEG/ScannerHelpers.h"
#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

constexpr const char* kDate = "1700000000";

// Three tracks of 4, 5 and 6 seconds and a folder whose data track is shorter than the four
// seconds a CD track needs, in `dir`; the movies are made once per build tree.
struct ProjectFiles {
    std::vector<std::string> wavs;
    std::string folder;
};

ProjectFiles MakeProjectFiles(const std::filesystem::path& dir) {
    ProjectFiles files;
    std::string samples;
    for (const auto& [name, seconds, hertz] : {std::tuple{"one", 4, 440}, {"two", 5, 554},
                                                {"three", 6, 659}})
        files.wavs.push_back(MakeWav(dir, name, seconds, hertz, &samples).string());
    const auto folder = dir / "folder";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "numbers.txt") << std::string(300000, '7');
    files.folder = folder.string();
    return files;
}

struct Project {
    const char* name;
    // imagetool burn's options for the project, destination and --sao left out.
    std::vector<std::string> (*options)(const ProjectFiles& files);
};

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

std::vector<std::string> MixedMode(const ProjectFiles& files) {
    std::vector<std::string> options = Audio(files, "2");
    options.insert(options.end(), {"--format", "256", files.folder});
    return options;
}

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
    return {"--format", std::to_string(kFormat), files.folder};
}

template <bool kVideoCD>
std::vector<std::string> VideoCD(const ProjectFiles& /*files*/) {
    vcdtest::UseSourceResources();
    return {kVideoCD ? "--vcd" : "--svcd",
            mpegtest::FfmpegStream(kVideoCD ? "pal-vcd" : "pal-svcd", 2).string(), "--title",
            "HOLIDAY"};
}

constexpr Project kProjects[] = {{"gapless_audio", GaplessAudio},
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

struct Case {
    Project project;
    bool sao;      // the project's burns
    bool copySao;  // the image's burn
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.project.name << (c.sao ? " SAO" : " TAO") << ", copied "
        << (c.copySao ? "SAO" : "TAO");
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const Project& project : kProjects)
        for (const auto& [sao, copySao] : {std::pair{false, false}, {false, true}, {true, true}})
            cases.push_back({project, sao, copySao});
    return cases;
}

isotest::ToolResult Burn(const EmulatedDrives& drives, std::vector<std::string> options,
                         bool sao, const std::string& to) {
    options.insert(options.begin(), {isotest::ImagetoolPath().string(), "burn"});
    if (sao)
        options.push_back("--sao");
    options.insert(options.end(), {"--date", kDate, "--to", to});
    return drives.Run(options);
}

class ProjectImageTable : public ::testing::TestWithParam<Case> {};

TEST_P(ProjectImageTable, TheImageBurntIsTheProjectBurntDirectly) {
    const Case& c = GetParam();
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-r"},
                          {"cd-recorder", "medium blank cd-r"}};
    const std::vector<std::string> project = c.project.options(MakeProjectFiles(drives.Dir()));
    const auto direct = Burn(drives, project, c.sao, "emulated:0");
    ASSERT_EQ(direct.exitCode, 0) << Output(direct);
    const auto image = drives.Dir() / "project.qrz";
    const auto toImage = Burn(drives, project, c.sao, "image:" + image.string());
    ASSERT_EQ(toImage.exitCode, 0) << Output(toImage);
    const auto copy = Burn(drives, {"--copy", "qrz:" + image.string()}, c.copySao, "emulated:1");
    ASSERT_EQ(copy.exitCode, 0) << Output(copy);

    const std::string directToc = ReadTocOf(drives, 0);
    ASSERT_FALSE(directToc.empty());
    EXPECT_EQ(ReadTocOf(drives, 1), directToc);
    const auto directBlocks = drives.Export(0);
    const auto copiedBlocks = drives.Export(1);
    ASSERT_FALSE(directBlocks.empty());
    ASSERT_FALSE(copiedBlocks.empty());
    for (const char* file : {"disc.toc", "disc.bin", "disc.iso"}) {
        ASSERT_EQ(std::filesystem::exists(copiedBlocks / file),
                  std::filesystem::exists(directBlocks / file))
            << file;
        if (std::filesystem::exists(directBlocks / file))
            EXPECT_TRUE(SameFiles(copiedBlocks / file, directBlocks / file)) << file << " differs";
    }
}

INSTANTIATE_TEST_SUITE_P(Projects, ProjectImageTable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                             const Case& c = info.param;
                             return std::string(c.project.name) + (c.sao ? "_sao" : "_tao") +
                                    (c.copySao == c.sao ? "" : "_copied_sao");
                         });

}  // namespace
}  // namespace tooltest
