// The Joliet name query against the names isoinfo lists on the image the generator writes.

#include "Engine/DPMs/ISO9660/JolietNames.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"
#include "Engine/FileTree/FileTreeHandles.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"

namespace joliet_names_test {

struct TreeDeleter {
    void operator()(FS_Tree* t) const { termTree(t); }
};

// 70 characters; and two of 100 that differ only past the Joliet limit.
const std::string kSeventy = std::string(62, 'L') + " tail.mp3";
const std::string kClashA = std::string(96, 'C') + "A.mp3";
const std::string kClashB = std::string(96, 'C') + "B.mp3";
// isoinfo shows Joliet names in an 8-bit character set at most: Latin-1 letters.
const std::string kNonAscii =
    "\xC3\x9C"
    "ber Caf\xC3\xA9.mp3";

// UTF-8 as Latin-1, the form isoinfo lists (the test's names stay inside Latin-1).
std::string Latin1(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xC0 && i + 1 < utf8.size()) {
            out.push_back(static_cast<char>(((c & 0x1F) << 6) |
                                            (static_cast<unsigned char>(utf8[++i]) & 0x3F)));
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::set<std::string> ListedNames(const std::string& listing) {
    // isoinfo -l lines end with the name after the date column: "... 2026 name"
    std::set<std::string> names;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos)
            end = listing.size();
        const std::string line = listing.substr(start, end - start);
        const size_t bracket = line.find("] ");
        if (bracket != std::string::npos && line.find("Directory listing") == std::string::npos) {
            std::string name = line.substr(line.find_first_not_of(' ', bracket + 1));
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            if (name != "." && name != "..")
                names.insert(name);
        }
        start = end + 1;
    }
    return names;
}

TEST(JolietNames, EveryAnswerIsTheNameIsoinfoListsOnTheGeneratedImage) {
    testsupport::TempDir dir;
    std::unique_ptr<FS_Tree, TreeDeleter> tree(initTree(nullptr));
    SetTreetitle(tree.get(), "Songs");
    std::vector<FS_Node*> nodes;
    for (const std::string& name : {kSeventy, kClashA, kClashB, kNonAscii, std::string("a.mp3")}) {
        const auto path = dir.WriteFile("src/" + std::to_string(nodes.size()), "x").string();
        FS_Node* node = initNode(path.c_str(), name.c_str(), nullptr, false);
        ASSERT_EQ(AddTreeNode(tree.get(), node, nullptr), 0) << name;
        nodes.push_back(node);
    }
    const auto folderPath = dir.Path() / "src";
    FS_Node* folder = initNode(folderPath.c_str(), "Album", nullptr, false);
    ASSERT_EQ(AddTreeNode(tree.get(), folder, nullptr), 0);
    const auto inner = dir.WriteFile("inner", "y").string();
    FS_Node* innerNode = initNode(inner.c_str(), "01 Intro.wav", nullptr, false);
    ASSERT_EQ(AddTreeNode(tree.get(), innerNode, folder), 0);

    JolietNameMap names;
    ASSERT_EQ(ISO9660_JolietNames(tree.get(), &names), 0);

    DPM_FS_ISO9660 gen(tree.get(), DPM_FS_ISO9660::ISOFormat::kJoliet, 0, false,
                       kDataDiscVersionSuffix, false);
    uint16_t block = 0;
    const uint32_t total = gen.PrepareAll(&block, nullptr, nullptr);
    ASSERT_GT(total, 0u);
    std::vector<char> image(size_t{total} * 2048);
    uint32_t got = 0;
    ASSERT_EQ(gen.NextBlocks(image.data(), static_cast<uint32_t>(image.size()), total, &got), 0);
    const auto iso = dir.Path() / "names.iso";
    std::ofstream(iso, std::ios::binary)
        .write(image.data(), static_cast<std::streamsize>(image.size()));

    const auto listing =
        isotest::RunTool({"isoinfo", "-J", "-j", "iso8859-1", "-l", "-i", iso.string()});
    ASSERT_EQ(listing.exitCode, 0) << listing.errors;
    const std::set<std::string> listed = ListedNames(listing.output);

    std::set<std::string> answered;
    for (FS_Node* node : nodes) {
        ASSERT_TRUE(names.contains(node)) << GetTitleNode(node);
        answered.insert(Latin1(names.at(node)));
    }
    answered.insert(names.at(folder));
    answered.insert(names.at(innerNode));
    EXPECT_EQ(answered, listed) << listing.output;
    // The cases that matter: shortened, de-duplicated, kept whole.
    EXPECT_LT(names.at(nodes[0]).size(), kSeventy.size());
    EXPECT_NE(names.at(nodes[1]), names.at(nodes[2]));
    EXPECT_EQ(names.at(nodes[3]), kNonAscii);
    EXPECT_EQ(names.at(nodes[4]), "a.mp3");
    EXPECT_EQ(names.at(folder), "Album");
}

TEST(JolietNames, NullArgumentsAreRefused) {
    JolietNameMap names;
    EXPECT_EQ(ISO9660_JolietNames(nullptr, &names), engine_error::kBadArgument);
    std::unique_ptr<FS_Tree, TreeDeleter> tree(initTree(nullptr));
    EXPECT_EQ(ISO9660_JolietNames(tree.get(), nullptr), engine_error::kBadArgument);
}

}  // namespace joliet_names_test
