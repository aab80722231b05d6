// Every project that goes to the own image file, burnt directly to a recorder and burnt to an
// image that imagetool burn --copy qrz: then writes: the image gives the direct burn's disc.
// The copy is written as the project was (track at once or at once), and at once as the copy
// windows write an image opened as a document on their defaults. Same cdrdao read-toc
// (starts, pre-gaps, lengths, lead-out) and every exported block; the burns write the same
// dates (--date).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/interposer/ProjectKinds.h"
#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

constexpr const char* kDate = "1700000000";

struct Case {
    ProjectKind project;
    bool sao;                   // the project's burns
    std::vector<bool> copySao;  // the image's burns, each to a recorder of its own
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.project.name << (c.sao ? " SAO" : " TAO") << ", copied";
    for (const bool sao : c.copySao)
        *os << (sao ? " SAO" : " TAO");
}

// A project burnt track at once is copied both ways from one image; at once, at once.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const ProjectKind& project : AllProjects()) {
        cases.push_back({project, false, {false, true}});
        cases.push_back({project, true, {true}});
    }
    return cases;
}

isotest::ToolResult Burn(const EmulatedDrives& drives, const std::vector<std::string>& options,
                         bool sao, const std::string& to) {
    return BurnProject(drives, options, sao, kDate, to);
}

class ProjectImageTable : public ProjectTable<Case> {};

TEST_P(ProjectImageTable, TheImageBurntIsTheProjectBurntDirectly) {
    const Case& c = GetParam();
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-r"},
                          {"cd-recorder", "medium blank cd-r"},
                          {"cd-recorder", "medium blank cd-r"}};
    const std::vector<std::string> project = c.project.options(Shared().files);
    const auto direct = Burn(drives, project, c.sao, "emulated:0");
    ASSERT_EQ(direct.exitCode, 0) << Output(direct);
    const auto image = drives.Dir() / "project.qrz";
    const auto toImage = Burn(drives, project, c.sao, "image:" + image.string());
    ASSERT_EQ(toImage.exitCode, 0) << Output(toImage);
    for (size_t k = 0; k < c.copySao.size(); ++k) {
        SCOPED_TRACE(c.copySao[k] ? "copied SAO" : "copied TAO");
        const int recorder = static_cast<int>(k) + 1;
        const auto copy = Burn(drives, {"--copy", "qrz:" + image.string()}, c.copySao[k],
                               "emulated:" + std::to_string(recorder));
        ASSERT_EQ(copy.exitCode, 0) << Output(copy);
        ExpectSameDisc(drives, recorder, drives, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Projects, ProjectImageTable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                             const Case& c = info.param;
                             return std::string(c.project.name) + (c.sao ? "_sao" : "_tao");
                         });

}  // namespace
}  // namespace tooltest
