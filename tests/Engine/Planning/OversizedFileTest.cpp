// A file larger than a format's file systems record, as a user meets it through imagetool:
// every format that cannot hold it refuses it with -1220 and a text naming the file and the
// limit, and writes nothing; the engine's own rule answers the same for every format.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/UDF/FileEntry.h"
#include "Engine/Planning/ProducerFactory.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"
#include "tests/tools/imagetool/TreeFromFolder.h"

namespace oversizedfiletest {

namespace fs = std::filesystem;

constexpr uint64_t kFiveGB = 5'000'000'000;
const char* const kIsoLimit = "ISO 9660 holds files of at most 4,294,967,295 bytes.";
const char* const kHfsLimit = "HFS holds files of at most 2,147,483,647 bytes.";

std::string Grouped(uint64_t value) {
    std::string digits = std::to_string(value);
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

// One past the largest file one UDF entry describes, and that limit's text.
uint64_t BeyondUdf() {
    return udf::LargestOneEntryFile(false) + 1;
}
std::string UdfLimit() {
    return "UDF holds files of at most " + Grouped(udf::LargestOneEntryFile(false)) + " bytes.";
}

struct Case {
    uint16_t format;
    uint64_t bytes;
    std::string limit;  // empty: the format holds the file
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << "format " << c.format << ", " << c.bytes << " bytes";
}

class OversizedFile : public testing::TestWithParam<Case> {
  protected:
    OversizedFile() {
        fs::create_directories(dir.Path() / "src");
        dir.WriteFile("src/small.txt", "fits everywhere");
        big = dir.Path() / "src" / "big.bin";
        { std::ofstream file(big, std::ios::binary); }
        fs::resize_file(big, GetParam().bytes);  // sparse
    }
    std::string Text() const {
        const Case& c = GetParam();
        return "'" + big.string() + "' holds " + Grouped(c.bytes) + " bytes; " + c.limit;
    }

    testsupport::TempDir dir;
    fs::path big;
};

TEST_P(OversizedFile, TheEnginesRuleNamesTheFileAndTheSmallerLimit) {
    const Case& c = GetParam();
    FolderReadResult read;
    FS_TreePtr tree = TreeFromFolder((dir.Path() / "src").string(), "Disc", {}, &read);
    ASSERT_TRUE(tree);
    const auto file = OversizedFileOfFormat(tree.get(), c.format);
    if (c.limit.empty()) {
        EXPECT_FALSE(file.has_value());
        return;
    }
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(OversizedFileText(*file), Text());
    engine::ScopedDiagSink quiet(nullptr);
    EXPECT_EQ(RefuseOversizedFile(*file), engine_error::kFileTooLarge);
}

// A plan being stopped ends the walk without an answer; the planner then gives up with -1141.
TEST_P(OversizedFile, AStopEndsTheSearchWithoutAnAnswer) {
    FolderReadResult read;
    FS_TreePtr tree = TreeFromFolder((dir.Path() / "src").string(), "Disc", {}, &read);
    ASSERT_TRUE(tree);
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(OversizedFileOfFormat(tree.get(), GetParam().format, &stop).has_value());
}

TEST_P(OversizedFile, ImagetoolRefusesItWithTheTrueReasonAndWritesNothing) {
    const Case& c = GetParam();
    if (c.limit.empty())
        GTEST_SKIP() << "the image would be written whole";
    const fs::path image = dir.Path() / "out.img";
    const auto r =
        isotest::RunTool({isotest::ImagetoolPath().string(), "image", "--format",
                          std::to_string(c.format), (dir.Path() / "src").string(), image.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errors.find("cannot lay out the image (engine code -1220)"), std::string::npos)
        << r.errors;
    EXPECT_NE(r.errors.find(Text()), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("imagetool: A file is larger than the disc's file system can hold."),
              std::string::npos)
        << r.errors;
    for (const char* wrong : {"65,536", "not enough memory", "missing or out of range"})
        EXPECT_EQ(r.errors.find(wrong), std::string::npos) << r.errors;
    EXPECT_FALSE(fs::exists(image));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, OversizedFile,
    testing::Values(Case{1, kFiveGB, kHfsLimit},         // HFS
                    Case{1, (1ull << 31), kHfsLimit},    // one byte beyond HFS
                    Case{2, kFiveGB, ""},                // HFS+ records 64-bit lengths
                    Case{256, kFiveGB, kIsoLimit},       // ISO 9660
                    Case{256, (1ull << 32), kIsoLimit},  // one byte beyond a record
                    Case{512, kFiveGB, kIsoLimit},       // Joliet
                    Case{257, kFiveGB, kHfsLimit},       // ISO 9660 + HFS: the smaller
                    Case{258, kFiveGB, kIsoLimit},       // ISO 9660 + HFS+
                    Case{513, kFiveGB, kHfsLimit},       // Joliet + HFS
                    Case{514, kFiveGB, kIsoLimit},       // Joliet + HFS+
                    Case{16, kFiveGB, ""},               // UDF 1.02 holds it
                    Case{16, BeyondUdf(), UdfLimit()}, Case{32, BeyondUdf(), UdfLimit()},
                    Case{64, kFiveGB, kIsoLimit}),  // DVD-Video: its ISO 9660 bridge
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The burn route refuses the plan the same way, before anything is written.
TEST(OversizedFileBurn, ThePlanIsRefusedNamingTheFile) {
    testsupport::TempDir dir;
    fs::create_directories(dir.Path() / "src");
    const fs::path big = dir.Path() / "src" / "big.bin";
    { std::ofstream file(big, std::ios::binary); }
    fs::resize_file(big, kFiveGB);
    const fs::path exported = dir.Path() / "export";
    const auto r = isotest::RunTool({isotest::ImagetoolPath().string(), "burn", "--format", "1",
                                     (dir.Path() / "src").string(), "--to", "drive:cd-r",
                                     "--export", exported.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errors.find("(engine code -1220)"), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("'" + big.string() + "' holds 5,000,000,000 bytes; " + kHfsLimit),
              std::string::npos)
        << r.errors;
    EXPECT_FALSE(fs::exists(exported));
}

}  // namespace oversizedfiletest
