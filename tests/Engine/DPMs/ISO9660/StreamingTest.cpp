// Streaming a prepared image, and the verify pass's file locations against the extents an
// independent reader finds.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FileTreeHandles.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"

namespace {

struct TreeDeleter {
    void operator()(FS_Tree* t) const { termTree(t); }
};

TEST(FileLocList, BlockAddressesAreTheExtentsIsoinfoReports) {
    testsupport::TempDir dir;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.bin", std::string(5000, 'a')},
        {"b.txt", "bee\n"},
        {"c.dat", std::string(70000, 'c')},
    };
    std::unique_ptr<FS_Tree, TreeDeleter> tree(initTree(nullptr));
    for (const auto& [name, bytes] : files) {
        const auto path = dir.WriteFile("src/" + name, bytes).string();
        FS_Node* node = initNode(path.c_str(), name.c_str(), nullptr, false);
        ASSERT_EQ(AddTreeNode(tree.get(), node, nullptr), 0);
    }
    constexpr uint32_t kStart = 50;
    DPM_FS_ISO9660 gen(tree.get(), DPM_FS_ISO9660::ISOFormat::kIsoOnly, kStart, false, true, false);
    uint16_t block = 0;
    const uint32_t total = gen.PrepareAll(&block, nullptr, nullptr);
    ASSERT_GT(total, 0u);
    std::vector<uint8_t> image(size_t{total} * 2048);
    uint32_t got = 0;
    ASSERT_EQ(gen.NextBlocks(image.data(), static_cast<uint32_t>(image.size()), total, &got), 0);
    ASSERT_EQ(got, total);
    const auto path = dir.Path() / "image.iso";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));

    auto listing =
        isotest::RunTool({"isoinfo", "-l", "-N", std::to_string(kStart), "-i", path.string()});
    ASSERT_EQ(listing.exitCode, 0) << listing.errors;

    FS_FileLocList* list = nullptr;
    ASSERT_EQ(gen.GetFileLocList(&list), 0);
    std::unique_ptr<FS_FileLocList, decltype(&std::free)> owned(list, &std::free);
    ASSERT_EQ(list->count, files.size());
    for (uint32_t i = 0; i < list->count; ++i) {
        const FS_FileLocListEntry& e = list->Entries()[i];
        std::string name = e.node->GetTitle();
        for (auto& ch : name)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        std::smatch m;
        const std::regex extent("\\[\\s*(\\d+) 00\\]\\s+" +
                                std::regex_replace(name, std::regex("\\."), "\\.") + ";1");
        ASSERT_TRUE(std::regex_search(listing.output, m, extent)) << name << "\n" << listing.output;
        EXPECT_EQ(e.dataLBA, std::stoul(m[1])) << name;
        EXPECT_GT(e.dataLBA, kStart);
    }
}

TEST(Streaming, SmallRequestsCrossEveryBoundaryAndDeliverTheWholeImage) {
    testsupport::TempDir dir;
    const std::string a(5000, 'a'), b(2048, 'b');
    std::unique_ptr<FS_Tree, TreeDeleter> tree(initTree(nullptr));
    for (const auto& [name, bytes] : {std::pair{"a.bin", a}, std::pair{"b.bin", b}}) {
        const auto path = dir.WriteFile(name, bytes).string();
        ASSERT_EQ(AddTreeNode(tree.get(), initNode(path.c_str(), name, nullptr, false), nullptr),
                  0);
    }
    DPM_FS_ISO9660 gen(tree.get(), DPM_FS_ISO9660::ISOFormat::kJoliet, 0, false, true, false);
    uint16_t block = 0;
    const uint32_t total = gen.PrepareAll(&block, nullptr, nullptr);
    const uint32_t header = gen.GetISO9660HeaderSize() / 2048;
    ASSERT_EQ(total, 16 + header + 3 + 1);
    std::string image;
    std::vector<uint8_t> buffer(7 * 2048);
    for (uint32_t got = 1; got != 0;) {
        // Seven blocks, but room for five: the generator must keep to the buffer.
        ASSERT_EQ(gen.NextBlocks(buffer.data(), 5 * 2048, 7, &got), 0);
        EXPECT_LE(got, 5u);
        image.append(reinterpret_cast<const char*>(buffer.data()), size_t{got} * 2048);
    }
    ASSERT_EQ(image.size(), size_t{total} * 2048);
    EXPECT_EQ(image.substr(0, 16 * 2048), std::string(16 * 2048, '\0'));
    EXPECT_TRUE(
        image.substr(16 * 2048, header * 2048) ==
        std::string(reinterpret_cast<const char*>(gen.GetISO9660AllHeaders()), header * 2048));
    const std::string data = image.substr((16 + header) * 2048);
    EXPECT_TRUE(data == a + std::string(3 * 2048 - a.size(), '\0') + b);
}

}  // namespace
