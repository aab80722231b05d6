#include "Engine/DPMs/ISO9660/SectorPlan.h"

#include <gtest/gtest.h>

#include <vector>

namespace iso9660 {
namespace {

struct PlanCase {
    const char* what;
    PlanForm form;
    uint32_t terminator, typeL, typeM, root;
    uint32_t jolietL, jolietM, jolietRoot;
    uint32_t headerSectors;
};

class RootOnlyPlan : public testing::TestWithParam<PlanCase> {};

TEST_P(RootOnlyPlan, Sectors) {
    const PlanCase& c = GetParam();
    const std::vector<DirectoryShape> root = {{1, DirRecSize({}, {})}};
    const SectorPlan p =
        PlanSectors(root, c.form.joliet ? root : std::vector<DirectoryShape>{}, c.form);
    EXPECT_EQ(p.terminatorSector, c.terminator);
    EXPECT_EQ(p.iso.pathTableBytes, 10u);
    EXPECT_EQ(p.iso.typeL, c.typeL);
    EXPECT_EQ(p.iso.typeM, c.typeM);
    EXPECT_EQ(p.iso.extents.at(0), c.root);
    if (c.form.joliet) {
        EXPECT_EQ(p.joliet.pathTableBytes, 10u);
        EXPECT_EQ(p.joliet.typeL, c.jolietL);
        EXPECT_EQ(p.joliet.typeM, c.jolietM);
        EXPECT_EQ(p.joliet.extents.at(0), c.jolietRoot);
    }
    EXPECT_EQ(p.headerSectors, c.headerSectors);
    EXPECT_EQ(p.dataAreaStart, 16 + c.headerSectors);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RootOnlyPlan,
    testing::Values(PlanCase{"plain", {}, 17, 18, 19, 20, 0, 0, 0, 5},
                    PlanCase{"sector17_zero", {.sector17Zero = true}, 18, 19, 20, 21, 0, 0, 0, 6},
                    PlanCase{"joliet", {.joliet = true}, 18, 19, 20, 21, 22, 23, 24, 9},
                    PlanCase{"bridge", {true, false, true}, 18, 257, 258, 259, 260, 261, 262, 249}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SectorPlan, DirectoriesFollowEachOtherAndTheJolietTreeFollowsThem) {
    const std::vector<DirectoryShape> iso = {{1, 2}, {4, 1}, {6, 3}};
    const std::vector<DirectoryShape> joliet = {{1, 1}, {8, 1}, {12, 1}};
    const SectorPlan p = PlanSectors(iso, joliet, {.joliet = true});
    EXPECT_EQ(p.iso.pathTableBytes, 10u + 12 + 14);
    EXPECT_EQ(p.iso.extents, (std::vector<uint32_t>{21, 23, 24}));
    EXPECT_EQ(p.iso.directorySectors, 6u);
    EXPECT_EQ(p.joliet.typeL, 27u);
    EXPECT_EQ(p.joliet.extents, (std::vector<uint32_t>{29, 30, 31}));
    EXPECT_EQ(p.dataAreaStart, 32u);
}

TEST(SectorPlan, PathTableOfManyDirectoriesTakesSeveralSectors) {
    std::vector<DirectoryShape> iso(300, DirectoryShape{8, 1});
    iso[0] = {1, 1};
    const SectorPlan p = PlanSectors(iso, {}, {});
    EXPECT_EQ(p.iso.pathTableBytes, 10u + 299 * 16);
    EXPECT_EQ(p.iso.pathTableSectors, 3u);
    EXPECT_EQ(p.iso.typeM, 21u);
    EXPECT_EQ(p.iso.firstDirectory, 24u);
    EXPECT_EQ(p.headerSectors, 6u + 300 + 2);
}

}  // namespace
}  // namespace iso9660
