// Lists: insertion at the end, deletion past the end, moves by drop position.

#include "Engine/FileTree/FS_List.h"
#include "Engine/FileTree/FS_NodeIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tests/Engine/FileTree/TreeBuilders.h"

using testsupport::File;

namespace {

std::string Order(const FS_List& list) {
    std::string s;
    for (uint32_t i = 0; i < list.SizeOfList(); ++i)
        s += list.NodeAtIdx(i)->GetTitle();
    return s;
}

class Lists : public ::testing::Test {
  protected:
    Lists() {
        for (const char* t : {"A", "B", "C", "D"})
            list.Append(File(t, 3000));
    }
    FS_Node* Named(const char* t) const {
        for (uint32_t i = 0; i < list.SizeOfList(); ++i) {
            if (std::string(list.NodeAtIdx(i)->GetTitle()) == t)
                return list.NodeAtIdx(i);
        }
        return nullptr;
    }
    FS_List list;
};

TEST_F(Lists, MoveToDropPosition) {
    struct Case {
        const char* node;
        uint16_t drop;
        const char* order;
    } cases[] = {
        {"A", 3, "BCAD"}, {"D", 1, "ADBC"}, {"A", 4, "BCDA"},
        {"A", 1, "ABCD"}, {"A", 0, "ABCD"}, {"C", 0, "CABD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " to " + std::to_string(c.drop));
        FS_List fresh;
        for (const char* t : {"A", "B", "C", "D"})
            fresh.Append(File(t));
        FS_Node* node = nullptr;
        for (uint16_t i = 0; i < 4; ++i) {
            if (std::string(fresh.NodeAtIdx(i)->GetTitle()) == c.node)
                node = fresh.NodeAtIdx(i);
        }
        fresh.Move(node, c.drop);
        EXPECT_EQ(Order(fresh), c.order);
    }
    FS_Node outsider("X", nullptr, false);
    list.Move(&outsider, 0);
    EXPECT_EQ(Order(list), "ABCD");
}

TEST_F(Lists, EdgesOfTheIndexRange) {
    FS_Node* extra = File("E");
    list.Insert(list.SizeOfList(), extra);  // at the end: nothing
    EXPECT_EQ(Order(list), "ABCD");
    list.Insert(1, extra);
    EXPECT_EQ(Order(list), "AEBCD");
    EXPECT_EQ(list.IndexOfNodeInList(extra), 1);
    const uint16_t past = 9;
    list.Delete(past);
    EXPECT_EQ(list.SizeOfList(), 5u);
    EXPECT_EQ(list.NodeAtIdx(past), nullptr);
    list.Delete(extra);  // unlinked, not destroyed
    EXPECT_EQ(list.IndexOfNodeInList(extra), -1);
    delete extra;
    const uint16_t first = 0;
    list.Delete(first);
    EXPECT_EQ(Order(list), "BCD");
}

// Items removed together go in one pass: every place of each, unlinked, not destroyed; a
// node the list does not hold changes nothing.
TEST_F(Lists, ManyItemsLeaveTogether) {
    FS_Node* b = Named("B");
    FS_Node* d = Named("D");
    list.Append(b);
    FS_Node outsider("X", nullptr, false);
    list.Delete(std::vector<FS_Node*>{d, &outsider, b});
    EXPECT_EQ(Order(list), "AC");
    delete b;
    delete d;
    list.Delete(std::vector<FS_Node*>{});
    EXPECT_EQ(Order(list), "AC");
    // Handed over sorted, as removing from a layout does, and with a node twice.
    std::vector<FS_Node*> rest{list.NodeAtIdx(0), list.NodeAtIdx(1), list.NodeAtIdx(0)};
    std::sort(rest.begin(), rest.end(), std::less<FS_Node*>());
    list.Delete(rest);
    EXPECT_EQ(Order(list), "");
    rest.erase(std::unique(rest.begin(), rest.end()), rest.end());
    for (FS_Node* node : rest)
        delete node;
}

// Removing a set of nodes from lists longer and shorter than the items asked for ahead, in
// deques and vectors: each of them goes, wherever and however often it stands, and the rest
// keep their order; null stands in no set.
TEST(NodeSets, EveryNodeOfASetLeavesAListAndTheRestKeepTheirOrder) {
    std::deque<FS_Node> nodes;
    for (int i = 0; i < 5000; ++i)
        nodes.emplace_back("n", nullptr, false);
    std::vector<FS_Node*> gone{nullptr};
    for (int i = 0; i < 5000; i += 3)
        gone.push_back(&nodes[i]);
    gone.push_back(&nodes[0]);
    const FS_NodeSet set(gone);
    EXPECT_FALSE(set.Contains(nullptr));
    EXPECT_TRUE(set.Contains(&nodes[4998]));
    EXPECT_FALSE(set.Contains(&nodes[4999]));
    for (const int length : {0, 1, 7, 16, 17, 5000}) {
        SCOPED_TRACE(length);
        std::vector<FS_Node*> items;
        std::vector<FS_Node*> left;
        for (int i = 0; i < length; ++i) {
            // Every node twice, the second time from the other end.
            for (const int at : {i, length - 1 - i}) {
                items.push_back(&nodes[at]);
                if (at % 3 != 0)
                    left.push_back(&nodes[at]);
            }
        }
        std::deque<FS_Node*> queued(items.begin(), items.end());
        EraseNodesIn(items, set);
        EraseNodesIn(queued, set);
        EXPECT_EQ(items, left);
        EXPECT_EQ(std::vector<FS_Node*>(queued.begin(), queued.end()), left);
    }
    std::vector<FS_Node*> untouched{&nodes[0], &nodes[3]};
    EraseNodesIn(untouched, FS_NodeSet({}));
    EXPECT_EQ(untouched.size(), 2u);
}

TEST_F(Lists, TitleAndLargestItem) {
    EXPECT_STREQ(list.GetTitle(), "");
    list.SetTitle("Mix");
    list.SetTitle("");
    list.SetTitle(nullptr);
    EXPECT_STREQ(list.GetTitle(), "Mix");
    Named("B")->SetRsrcSize(1);
    EXPECT_EQ(list.biggestFileBlks(2048, false), 2u);
    EXPECT_EQ(list.biggestFileBlks(2048, true), 3u);
    EXPECT_EQ(list.biggestFileBlks(0, true), 0u);
}

TEST_F(Lists, ClearingWithoutDeletingKeepsSharedNodes) {
    FS_List shared;
    shared.Append(Named("A"));
    shared.Append(Named("A"));
    shared.Clear(false);
    EXPECT_EQ(shared.SizeOfList(), 0u);
    EXPECT_STREQ(Named("A")->GetTitle(), "A");
}

// A play list holds as many entries as a layout holds items: indexes past 16 bits reach the
// item meant, never one 65,536 places earlier.
TEST(WideLists, IndexesPastSixteenBits) {
    constexpr uint32_t kCount = 70000;
    FS_List list;
    std::vector<FS_Node*> nodes;
    for (uint32_t i = 0; i < kCount; ++i) {
        nodes.push_back(new FS_Node(std::to_string(i).c_str(), nullptr, false));
        list.Append(nodes.back());
    }
    EXPECT_EQ(list.NodeAtIdx(65537), nodes[65537]);
    EXPECT_EQ(list.IndexOfNodeInList(nodes[69999]), 69999);
    list.Delete(uint32_t{65536});
    EXPECT_EQ(list.NodeAtIdx(65536), nodes[65537]);
    EXPECT_EQ(list.NodeAtIdx(0), nodes[0]);
    list.Move(nodes[1], 66000);
    EXPECT_EQ(list.NodeAtIdx(65999), nodes[1]);
    list.Insert(65540, nodes[2]);
    EXPECT_EQ(list.IndexOfNodeInList(nodes[2]), 1);  // the first of its two places
    list.Delete(nodes[2]);
    EXPECT_EQ(list.SizeOfList(), kCount - 1);
}

}  // namespace
