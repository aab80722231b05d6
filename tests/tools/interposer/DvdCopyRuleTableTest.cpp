// imagetool burn --copy and the one rule of what a DVD takes: a source of one session whose
// first track is Mode 1 is copied to a CD-R, a DVD+R or both and reads back as itself; a source
// of two sessions, of a Mode 2 (XA) first track or of sound goes to the CD-R alone, and a copy
// with a DVD among its recorders is refused with its engine code before a command writes a
// disc: cdrdao and dvd+rw-mediainfo find both blanks blank.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/Errors/ErrorStrings.h"
#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

namespace fs = std::filesystem;

// An own image's project, or none for an ISO file.
struct RuleSource {
    const char* name;
    bool audio = false;
    // A data folder: "xa" or "cd-extra" in Mode 2 Form 1, "mode-1" in Mode 1.
    const char* data = nullptr;
    bool iso = false;
};

constexpr RuleSource kRuleSources[] = {
    {"one_session_mode_1_image", false, nullptr, true},
    {"two_session_image", true, "cd-extra"},
    {"mode_2_xa_image", false, "xa"},
    {"audio_image", true},
    {"mixed_mode_image", true, "mode-1"},
};

struct RuleDestinations {
    const char* name;
    bool cd, dvd;
};

constexpr RuleDestinations kRuleDestinations[] = {
    {"cd_r", true, false}, {"dvd_r", false, true}, {"both", true, true}};

struct RuleCase {
    RuleSource source;
    RuleDestinations to;
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.source.name << " to " << c.to.name;
}

// The files every row copies, made once: the ISO, and each own image with its project burnt
// directly to a CD-R and exported, the disc each copy to a CD-R is.
struct RuleFixtures {
    testsupport::TempDir dir;
    fs::path iso = MakeIso(dir.Path(), "SOURCE", 800000);
    std::map<std::string, fs::path> images, direct;
};

class DvdCopyRuleTable : public SharingTable<RuleCase, RuleFixtures> {
  protected:
    std::vector<std::string> RuleProject(const RuleSource& s) {
        const fs::path& dir = Shared().dir.Path();
        std::vector<std::string> project;
        if (s.audio) {
            const TwoTracks tracks = MakeTwoTracks(dir);
            project = {"--audio", tracks.first.string(), tracks.second.string()};
        }
        if (s.data != nullptr) {
            std::filesystem::create_directories(dir / "files");
            std::ofstream(dir / "files" / "numbers.txt") << std::string(300000, '7');
            if (std::string(s.data) == "mode-1")
                project.insert(project.end(), {"--format", "256", (dir / "files").string()});
            else
                project.insert(project.end(),
                               {"--format", "514", "--xa", (dir / "files").string()});
            if (std::string(s.data) == "cd-extra")
                project.push_back("--cd-extra");
        }
        // The image and the direct burn write the same dates, so they compare block for block.
        project.insert(project.end(), {"--sao", "--date", "1700000000"});
        return project;
    }

    // The copy's source, made the first time a row asks for it.
    std::string RuleSourceSpec(const RuleSource& s) {
        if (s.iso)
            return "iso:" + Shared().iso.string();
        auto& images = Shared().images;
        if (!images.contains(s.name)) {
            const std::vector<std::string> project = RuleProject(s);
            const fs::path image = Shared().dir.Path() / (std::string(s.name) + ".qrz");
            std::vector<std::string> burn = {isotest::ImagetoolPath().string(), "burn"};
            burn.insert(burn.end(), project.begin(), project.end());
            burn.insert(burn.end(), {"--to", "image:" + image.string()});
            const auto made = isotest::RunTool(burn);
            EXPECT_EQ(made.exitCode, 0) << Output(made);
            EmulatedDrives direct{{"cd-recorder", "medium blank cd-r"}};
            burn.back() = "emulated:0";
            const auto written = direct.Run(burn);
            EXPECT_EQ(written.exitCode, 0) << Output(written);
            const fs::path kept = Shared().dir.Path() / (std::string(s.name) + "-direct");
            fs::copy(direct.Export(0), kept);
            images[s.name] = image;
            Shared().direct[s.name] = kept;
        }
        return "qrz:" + images[s.name].string();
    }
};

TEST_P(DvdCopyRuleTable, ADvdTakesOneSessionOfModeOneAndNothingElse) {
    const RuleCase& c = GetParam();
    const std::string source = RuleSourceSpec(c.source);
    ASSERT_FALSE(HasFailure());
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-r"},
                          {"dvd-recorder", "medium blank dvd+r"}};
    std::vector<std::string> burn = {
        isotest::ImagetoolPath().string(), "burn", "--copy", source, "--sao", "--close-disc"};
    if (c.to.cd)
        burn.insert(burn.end(), {"--to", "emulated:0"});
    if (c.to.dvd)
        burn.insert(burn.end(), {"--to", "emulated:1"});
    const auto copy = drives.Run(burn);
    const bool refused = c.to.dvd && !c.source.iso;
    if (refused) {
        std::string reason, sense;
        returnErrorStrings(engine_error::kCopyNotForDvd, nullptr, &reason, &sense);
        EXPECT_NE(copy.exitCode, 0) << Output(copy);
        EXPECT_NE(Output(copy).find("engine code -1144"), std::string::npos) << Output(copy);
        EXPECT_TRUE(copy.errors.ends_with("imagetool: " + reason + "\n")) << Output(copy);
        EXPECT_EQ(copy.output.find("writer 1 phase"), std::string::npos) << Output(copy);
        const auto cd = drives.Run({"cdrdao", "disk-info", "--device", kDrive});
        EXPECT_TRUE(std::regex_search(Output(cd), std::regex("CD-R empty *: yes"))) << Output(cd);
        const auto dvd = drives.Run({"dvd+rw-mediainfo", EmulatedDrives::DevicePath(1)});
        EXPECT_TRUE(std::regex_search(dvd.output, std::regex(" Disc status: *blank")))
            << Output(dvd);
        return;
    }
    ASSERT_EQ(copy.exitCode, 0) << Output(copy);
    if (c.to.cd) {
        SCOPED_TRACE("the CD-R");
        const fs::path exported = drives.Export(0);
        ASSERT_FALSE(exported.empty());
        if (c.source.iso) {
            const std::string iso = testsupport::ReadFile(Shared().iso);
            EXPECT_EQ(testsupport::ReadFile(exported / "disc.iso").substr(0, iso.size()), iso);
        } else {
            const fs::path& direct = Shared().direct[c.source.name];
            EXPECT_TRUE(SameFiles(exported / "disc.bin", direct / "disc.bin"));
            EXPECT_TRUE(SameFiles(exported / "disc.toc", direct / "disc.toc"));
        }
    }
    if (c.to.dvd) {
        SCOPED_TRACE("the DVD+R");
        const fs::path exported = drives.Export(1);
        ASSERT_FALSE(exported.empty());
        const std::string iso = testsupport::ReadFile(Shared().iso);
        EXPECT_EQ(testsupport::ReadFile(exported / "disc.iso").substr(0, iso.size()), iso);
    }
}

std::vector<RuleCase> RuleCases() {
    std::vector<RuleCase> cases;
    for (const RuleSource& s : kRuleSources)
        for (const RuleDestinations& d : kRuleDestinations)
            cases.push_back({s, d});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Copies, DvdCopyRuleTable, ::testing::ValuesIn(RuleCases()),
                         [](const auto& info) {
                             return std::string(info.param.source.name) + "_to_" +
                                    info.param.to.name;
                         });

}  // namespace
}  // namespace tooltest
