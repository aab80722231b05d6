// Recorders that take the smallest transfer a drive reports (a page, 4,096 bytes a command):
// every kind burnt, copied from a drive and copied from an own image, track at once and at
// once, completes and reads back equal, block for block, to the same work on recorders of the
// usual transfer.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/tools/interposer/ProjectKinds.h"
#include "tests/tools/interposer/ToolRun.h"

namespace tooltest::smallest_transfer {
namespace {

constexpr const char* kSmallest = "\nmax-transfer 4096";
constexpr const char* kDate = "1000000000";

TEST(SmallestTransfer, ABurnAndACopyCompleteAndReadBackEqual) {
    EmulatedDrives drives{{"cd-recorder", std::string("medium blank cd-r") + kSmallest},
                          {"cd-recorder", "medium blank cd-r"}};
    const auto iso = MakeIso(drives.Dir(), "SMALL", 300000);
    const std::string tree = (drives.Dir() / "SMALL-tree").string();
    for (const char* to : {"emulated:0", "emulated:1"}) {
        const auto burn = drives.Run({isotest::ImagetoolPath().string(), "burn", "--date", kDate,
                                      "--format", "512", tree, "--to", to});
        ASSERT_EQ(burn.exitCode, 0) << to << Output(burn);
        EXPECT_NE(burn.output.find("result completed"), std::string::npos) << Output(burn);
    }
    const std::string small = testsupport::ReadFile(drives.Export(0) / "disc.iso");
    ASSERT_FALSE(small.empty());
    EXPECT_TRUE(small == testsupport::ReadFile(drives.Export(1) / "disc.iso"))
        << "the disc written a page a command differs from the usual one";

    // The disc just written, copied from a drive and onto a recorder both of the smallest
    // transfer.
    EmulatedDrives copy{{"cd-recorder", std::string("medium blank cd-r") + kSmallest},
                        {"cd-recorder", std::string("medium blank cd-r") + kSmallest}};
    copy.LoadMedium(0, drives.StatePath(0));
    const auto run = copy.Run(
        {isotest::ImagetoolPath().string(), "burn", "--copy", "emulated:0", "--to", "emulated:1"});
    ASSERT_EQ(run.exitCode, 0) << Output(run);
    EXPECT_TRUE(testsupport::ReadFile(copy.Export(1) / "disc.iso") == small);
}

// How the disc comes to the recorder.
enum class Route {
    kBurn,       // the project burnt to it
    kDriveCopy,  // the project burnt to one drive, copied from it to the next
    kImageCopy,  // the project burnt to an own image, the image burnt to it
};

struct Case {
    ProjectKind project;
    bool sao;
    Route route;
};

const char* RouteName(Route route) {
    switch (route) {
        case Route::kBurn:
            return "burn";
        case Route::kDriveCopy:
            return "drive_copy";
        case Route::kImageCopy:
            return "image_copy";
    }
    return "?";
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.project.name << (c.sao ? " SAO " : " TAO ") << RouteName(c.route);
}

// The kinds the test driver burns to a CD: audio, mixed-mode, CD Extra, data, Video CD.
std::vector<Case> Cases() {
    constexpr std::string_view kKinds[] = {"audio_with_pauses", "mixed_mode", "cd_extra", "data",
                                           "video_cd"};
    std::vector<Case> cases;
    for (const ProjectKind& project : AllProjects()) {
        if (std::find(std::begin(kKinds), std::end(kKinds), project.name) == std::end(kKinds))
            continue;
        for (Route route : {Route::kBurn, Route::kDriveCopy, Route::kImageCopy})
            for (bool sao : {false, true})
                cases.push_back({project, sao, route});
    }
    return cases;
}

// Drives 0 and 1 take the usual transfer, 2 and 3 the smallest; the same work goes to 0 (and
// 1) and to 2 (and 3).
constexpr size_t kSmallestFirst = 2;
const std::string kSmallestMedium = std::string("medium blank cd-r") + kSmallest;

void ExpectCompleted(const isotest::ToolResult& run) {
    EXPECT_EQ(run.exitCode, 0) << Output(run);
    EXPECT_NE(run.output.find("result completed"), std::string::npos) << Output(run);
}

class SmallestTransferTable : public ProjectTable<Case> {
  protected:
    // Runs the case's route from drive `first`; the drive that ends with the disc. The
    // project's burn at a transfer is the same on the burn's route and the drive copy's: it is
    // burnt once for both.
    size_t RunRoute(const EmulatedDrives& drives, const std::vector<std::string>& project,
                    const std::filesystem::path& image, size_t first) {
        const Case& c = GetParam();
        const auto to = [](size_t drive) { return "emulated:" + std::to_string(drive); };
        if (c.route == Route::kImageCopy) {
            ExpectCompleted(
                BurnProject(drives, {"--copy", "qrz:" + image.string()}, c.sao, kDate, to(first)));
            return first;
        }
        const bool smallest = first == kSmallestFirst;
        const auto burnt =
            Shared().shelf.Disc(std::string(c.project.name) + (c.sao ? "_sao" : "_tao") +
                                    (smallest ? "_smallest" : "_usual"),
                                [&](const EmulatedDrives& one) {
                                    ExpectCompleted(BurnProject(one, project, c.sao, kDate, to(0)));
                                },
                                {"cd-recorder", smallest ? kSmallestMedium : "medium blank cd-r"});
        EXPECT_FALSE(burnt.empty());
        if (burnt.empty())
            return first;
        drives.LoadMedium(first, burnt);
        if (c.route == Route::kBurn)
            return first;
        ExpectCompleted(BurnProject(drives, {"--copy", to(first)}, c.sao, kDate, to(first + 1)));
        return first + 1;
    }
};

TEST_P(SmallestTransferTable, CompletesAndReadsBackAsAtTheUsualTransfer) {
    const Case& c = GetParam();
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-r"},
                          {"cd-recorder", "medium blank cd-r"},
                          {"cd-recorder", kSmallestMedium},
                          {"cd-recorder", kSmallestMedium}};
    const std::vector<std::string> project = c.project.options(Shared().files);
    const auto image = drives.Dir() / "project.qrz";
    if (c.route == Route::kImageCopy) {
        const auto toImage = BurnProject(drives, project, c.sao, kDate, "image:" + image.string());
        ASSERT_EQ(toImage.exitCode, 0) << Output(toImage);
    }
    const size_t usual = RunRoute(drives, project, image, 0);
    ASSERT_FALSE(HasFailure());
    const size_t small = RunRoute(drives, project, image, kSmallestFirst);
    ASSERT_FALSE(HasFailure());
    ExpectSameDisc(drives, small, drives, usual);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SmallestTransferTable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                             const Case& c = info.param;
                             return std::string(c.project.name) + (c.sao ? "_sao_" : "_tao_") +
                                    RouteName(c.route);
                         });

}  // namespace
}  // namespace tooltest::smallest_transfer
