// The ISO 9660 volume of every data disc format that has one (plain, Joliet, the hybrids, the
// UDF forms' README volume and the DVD-Video bridge), burnt by imagetool to an ISO image and read
// back by isoinfo and xorriso: escape sequences only in a supplementary descriptor, the names
// right in both trees.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using isotest::RunTool;

constexpr size_t kSector = 2048;
constexpr size_t kFirstDescriptor = 16;
constexpr size_t kEscapesAt = 88;  // 32 bytes, set in a Joliet descriptor only
constexpr size_t kEscapesBytes = 32;

struct Format {
    const char* code;
    bool joliet;
    std::vector<std::string> isoNames;      // as isoinfo -l lists them
    std::vector<std::string> readerPaths;   // as xorriso finds them (Joliet when there is one)
};

const std::vector<std::string> kIsoNames = {"NOTES.TXT;1", "PLAN.TXT;1"};
const std::vector<std::string> kIsoPaths = {"'/NOTES.TXT'", "'/DOCS/PLAN.TXT'"};
const std::vector<std::string> kJolietPaths = {"'/NOTES.TXT'", "'/DOCS/PLAN.TXT'",
                                               "'/Read me first.txt'"};
const std::vector<std::string> kReadme = {"README.TXT;1"};
const std::vector<std::string> kReadmePath = {"'/README.TXT'"};

const Format kFormats[] = {
    {"256", false, kIsoNames, kIsoPaths},
    {"512", true, kIsoNames, kJolietPaths},
    {"257", false, kIsoNames, kIsoPaths},
    {"258", false, kIsoNames, kIsoPaths},
    {"513", true, kIsoNames, kJolietPaths},
    {"514", true, kIsoNames, kJolietPaths},
    {"16", false, kReadme, kReadmePath},
    {"32", false, kReadme, kReadmePath},
    {"64", true, {"NOTES.TXT", "PLAN.TXT"}, kJolietPaths},  // the bridge has no versions
};

class IsoVolumeOfEveryFormat : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        dir_->WriteFile("tree/NOTES.TXT", "notes\n");
        dir_->WriteFile("tree/DOCS/PLAN.TXT", "plan\n");
        dir_->WriteFile("tree/Read me first.txt", "first\n");
    }
    static void TearDownTestSuite() { delete dir_; }

    // The product's route: the data disc burnt as an ISO image.
    static fs::path Burn(const Format& f) {
        const fs::path image = dir_->Path() / (std::string(f.code) + ".iso");
        const auto r = RunTool({isotest::ImagetoolPath().string(), "burn", "--format", f.code,
                                (dir_->Path() / "tree").string(), "--title", "Fixture", "--to",
                                "iso:" + image.string()});
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        return image;
    }

    static testsupport::TempDir* dir_;
};

testsupport::TempDir* IsoVolumeOfEveryFormat::dir_ = nullptr;

void ExpectHas(const std::string& text, const std::vector<std::string>& parts) {
    for (const std::string& part : parts)
        EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
}

// Every volume descriptor from sector 16 to the terminator: a primary one never carries escape
// sequences; the count of supplementary ones that do.
size_t CheckDescriptors(const std::string& image) {
    size_t withEscapes = 0;
    for (size_t s = kFirstDescriptor; (s + 1) * kSector <= image.size(); ++s) {
        const std::string d = image.substr(s * kSector, kSector);
        if (d.compare(1, 5, "CD001") != 0 || static_cast<uint8_t>(d[0]) == 255)
            break;
        const bool escapes = d.find_first_not_of('\0', kEscapesAt) < kEscapesAt + kEscapesBytes;
        if (d[0] == 1)
            EXPECT_FALSE(escapes) << "primary descriptor at sector " << s;
        else if (d[0] == 2 && escapes)
            ++withEscapes;
    }
    return withEscapes;
}

TEST_F(IsoVolumeOfEveryFormat, EscapesOnlyInTheJolietDescriptorAndNamesRightInBothTrees) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(std::string("format ") + f.code);
        const fs::path image = Burn(f);
        EXPECT_EQ(CheckDescriptors(testsupport::ReadFile(image)), f.joliet ? 1u : 0u);

        const auto d = RunTool({"isoinfo", "-d", "-i", image.string()});
        EXPECT_EQ(d.exitCode, 0) << d.errors;
        ExpectHas(d.output, {"Volume id: FIXTURE",
                             f.joliet ? "Joliet with UCS level 1 found" : "NO Joliet present"});

        const auto iso = RunTool({"isoinfo", "-l", "-i", image.string()});
        EXPECT_EQ(iso.exitCode, 0) << iso.errors;
        ExpectHas(iso.output, f.isoNames);

        const auto joliet = RunTool({"isoinfo", "-J", "-l", "-i", image.string()});
        if (f.joliet) {
            EXPECT_EQ(joliet.exitCode, 0) << joliet.errors;
            ExpectHas(joliet.output, {"NOTES.TXT", "PLAN.TXT", "Read me first.txt"});
        } else {
            EXPECT_NE(joliet.exitCode, 0) << joliet.output;
            ExpectHas(joliet.errors, {"Unable to find Joliet SVD"});
        }

        const auto found = RunTool({"xorriso", "-indev", image.string(), "-find", "/"});
        EXPECT_EQ(found.exitCode, 0) << found.errors;
        ExpectHas(found.output, f.readerPaths);
    }
}

}  // namespace
