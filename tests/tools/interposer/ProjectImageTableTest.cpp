// Every project that goes to the own image file, burnt directly to a recorder and burnt to an
// image that imagetool burn --copy qrz: then writes: the image gives the direct burn's disc,
// track at once and at once. Same cdrdao read-toc (starts, pre-gaps, lengths, lead-out) and
// every exported block; the two burns write the same dates (--date).

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

constexpr const char* kDate = "1700000000";

// Three tracks of 4, 5 and 6 seconds and a folder whose data track is shorter than the four
// seconds a CD track needs, in `dir`.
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

std::vector<std::string> DataDisc(const ProjectFiles& files) {
    return {"--format", "514", files.folder};
}

constexpr Project kProjects[] = {{"gapless_audio", GaplessAudio},
                                 {"audio_with_pauses", AudioWithPauses},
                                 {"mixed_mode", MixedMode},
                                 {"cd_extra", CdExtra},
                                 {"cd_extra_xa", CdExtraXa},
                                 {"data", DataDisc}};

struct Case {
    Project project;
    bool sao;
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.project.name << (c.sao ? " SAO" : " TAO");
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const Project& project : kProjects)
        for (bool sao : {false, true})
            cases.push_back({project, sao});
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
    const auto copy = Burn(drives, {"--copy", "qrz:" + image.string()}, c.sao, "emulated:1");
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
                             return std::string(info.param.project.name) +
                                    (info.param.sao ? "_sao" : "_tao");
                         });

}  // namespace
}  // namespace tooltest
