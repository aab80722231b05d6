// The directory queue's compact storage: identifiers kept end to end, and named children read
// back by walking a folder's children beside them.

#include "Engine/DPMs/ISO9660/DirQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using iso9660::ChildNames;
using iso9660::IdentifierStore;
using iso9660::NamedChildren;

TEST(IdentifierStore, ViewsStayValidAcrossBlocks) {
    IdentifierStore store;
    EXPECT_TRUE(store.Keep("").empty());  // before any block: nothing to point into
    std::vector<std::string> kept;
    std::vector<std::string_view> views;
    for (int i = 0; i < 20000; ++i) {  // several 64 KB blocks
        kept.push_back("FILE" + std::to_string(i) + ".BIN;1");
        views.push_back(store.Keep(kept.back()));
    }
    const std::string large(100000, 'x');  // larger than a block
    const std::string_view big = store.Keep(large);
    EXPECT_EQ(store.Keep("after").size(), 5u);
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(views[i], kept[i]) << i;
    EXPECT_EQ(big, large);
    store.Clear();
    EXPECT_EQ(store.Keep("again"), "again");
}

// A folder with children a, b and c.
class Named : public testing::Test {
  protected:
    Named() {
        for (const char* title : {"a", "b", "c"})
            nodes.push_back(new FS_Node(title, &folder, false));
    }
    std::vector<std::pair<std::string, std::string>> Read(std::string_view names) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& child : NamedChildren(&folder, names))
            out.emplace_back(child.node->GetTitle(), std::string(child.identifier));
        return out;
    }
    FS_Node folder{"f", nullptr, false};
    std::vector<FS_Node*> nodes;
};

TEST_F(Named, ChildrenLeftOutAreSkipped) {
    struct Case {
        const char* what;
        std::vector<const char*> names;  // null: left out
        std::vector<std::pair<std::string, std::string>> read;
    } cases[] = {
        {"all named", {"A;1", "B;1", "C;1"}, {{"a", "A;1"}, {"b", "B;1"}, {"c", "C;1"}}},
        {"the middle one left out", {"A;1", nullptr, "C;1"}, {{"a", "A;1"}, {"c", "C;1"}}},
        {"all left out", {nullptr, nullptr, nullptr}, {}},
        // Fewer names than children: the walk ends with the names, never past them.
        {"names run out", {"A;1"}, {{"a", "A;1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChildNames names;
        for (const char* n : c.names)
            n ? names.Add(n) : names.AddLeftOut();
        EXPECT_EQ(Read(names.Bytes()), c.read);
    }
    FS_Node empty("e", nullptr, false);
    EXPECT_EQ(NamedChildren(&empty, {}).begin(), NamedChildren(&empty, {}).end());
}

}  // namespace
