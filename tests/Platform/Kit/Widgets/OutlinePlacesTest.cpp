#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

#include "Platform/Kit/Widgets/Tables/OutlinePlaces.h"

namespace {

using namespace platform::kit;

// Disc (key 0 under the root) holding `count` files, 100, 101, ... by row.
struct NotedFolder {
    explicit NotedFolder(int count) {
        disc = places.note(kRootKey, kRootItem, 0, 1);
        for (int row = 0; row < count; ++row)
            keys.push_back(places.note(disc, 1, row, 100 + row));
    }
    OutlinePlaces places;
    OutlineKey disc = 0;
    std::vector<OutlineKey> keys;
};

TEST(OutlinePlacesTest, KeysNameTheirItemsRowsAndParents) {
    NotedFolder folder(5);
    OutlinePlaces& places = folder.places;
    EXPECT_EQ(places.itemOf(folder.disc), 1u);
    EXPECT_EQ(places.parentOf(folder.disc), kRootKey);
    EXPECT_EQ(places.itemOf(folder.keys[3]), 103u);
    EXPECT_EQ(OutlinePlaces::rowOf(folder.keys[3]), 3);
    EXPECT_EQ(places.parentOf(folder.keys[3]), folder.disc);
    EXPECT_EQ(places.itemOf(kRootKey), kRootItem);
    // A row noted again keeps its key.
    EXPECT_EQ(places.note(folder.disc, 1, 3, 103), folder.keys[3]);
}

// Each item is found where it was seen last, whether by a walk of the lists (the first
// searches) or by the index made once searches are many; a row that holds another item now
// no longer finds the former one there.
TEST(OutlinePlacesTest, ItemsAreFoundWhereTheyWereSeenLast) {
    for (const int searchesBefore : {0, 100}) {
        SCOPED_TRACE(searchesBefore);
        NotedFolder folder(300);
        OutlinePlaces& places = folder.places;
        for (int search = 0; search < searchesBefore; ++search)
            EXPECT_EQ(places.find(5000 + search), std::nullopt);
        EXPECT_EQ(places.find(100 + 250), folder.keys[250]);
        EXPECT_EQ(places.find(1), folder.disc);
        EXPECT_EQ(places.find(kRootItem), std::nullopt);

        // Row 7 now holds a new item; the former one is then not found at all.
        EXPECT_EQ(places.find(107), folder.keys[7]);
        EXPECT_EQ(places.note(folder.disc, 1, 7, 9999), folder.keys[7]);
        EXPECT_EQ(places.find(9999), folder.keys[7]);
        EXPECT_EQ(places.find(107), std::nullopt);

        // The item moved to another row is found at that one.
        places.note(folder.disc, 1, 8, 107);
        EXPECT_EQ(places.find(107), folder.keys[8]);
    }
}

// When the parent's own row holds another item, its former children are not its children.
TEST(OutlinePlacesTest, AnotherParentAtTheSameRowStartsItsOwnChildren) {
    NotedFolder folder(3);
    OutlinePlaces& places = folder.places;
    places.remember(folder.keys[1]);
    places.note(kRootKey, kRootItem, 0, 2);  // the disc's row holds item 2 now
    const OutlineKey child = places.note(folder.disc, 2, 0, 500);
    EXPECT_EQ(places.itemOf(child), 500u);
    EXPECT_EQ(places.find(101), std::nullopt);
    EXPECT_EQ(places.find(100), std::nullopt);
    EXPECT_EQ(places.find(500), child);
}

TEST(OutlinePlacesTest, ClearForgetsEverything) {
    NotedFolder folder(3);
    folder.places.remember(folder.keys[0]);
    folder.places.clear();
    EXPECT_EQ(folder.places.find(100), std::nullopt);
    EXPECT_EQ(folder.places.itemOf(folder.keys[0]), kRootItem);
    EXPECT_EQ(folder.places.parentOf(folder.keys[0]), kRootKey);
}

// A row asked far down a folder of a million items takes the room of its own page, not of the
// million rows before it; the rows between read as never asked, and the item is found there.
TEST(OutlinePlacesTest, ARowFarDownAFolderTakesTheRoomOfItsPageAlone) {
    constexpr int kRow = 1'048'571;
    OutlinePlaces places;
    const OutlineKey disc = places.note(kRootKey, kRootItem, 0, 1);
    const OutlineKey far = places.note(disc, 1, kRow, 7000);
    EXPECT_EQ(places.rowsHeld(), 2 * PagedRows::kPageRows);  // the root's row and the far one's
    EXPECT_EQ(places.itemOf(far), 7000u);
    EXPECT_EQ(OutlinePlaces::rowOf(far), kRow);
    EXPECT_EQ(places.itemOf(places.note(disc, 1, 0, 100) + kRow / 2), kRootItem);
    EXPECT_EQ(places.find(7000), far);
    EXPECT_EQ(places.rowsHeld(), 3 * PagedRows::kPageRows);
}

// An item moved up or down a folder (a rename), across pages and onto rows never asked: the
// rows between shift by one, as a rotation of every row does.
TEST(OutlinePlacesTest, AMovedItemShiftsTheRowsBetweenAcrossPages) {
    constexpr int kRows = 3 * static_cast<int>(PagedRows::kPageRows) + 10;
    const struct {
        int from;
        int to;
    } moves[] = {{5, kRows - 3}, {kRows - 3, 5}, {0, kRows + 20}, {kRows + 20, 1}};
    NotedFolder folder(kRows);
    std::vector<OutlineItem> expected(kRows);
    std::iota(expected.begin(), expected.end(), OutlineItem{100});
    for (const auto& move : moves) {
        SCOPED_TRACE(testing::Message() << move.from << " to " << move.to);
        expected.resize(std::max<size_t>(expected.size(), std::max(move.from, move.to) + 1),
                        kRootItem);
        const auto at = [&expected](int row) { return expected.begin() + row; };
        if (move.from < move.to)
            std::rotate(at(move.from), at(move.from + 1), at(move.to + 1));
        else
            std::rotate(at(move.to), at(move.from), at(move.from + 1));
        folder.places.move(folder.disc, move.from, move.to);
        for (size_t row = 0; row < expected.size(); ++row) {
            const OutlineKey key = (folder.keys[0] & ~OutlineKey{0xffffffff}) | row;
            ASSERT_EQ(folder.places.itemOf(key), expected[row]) << row;
        }
        if (expected[static_cast<size_t>(move.to)] != kRootItem)
            EXPECT_EQ(
                OutlinePlaces::rowOf(*folder.places.find(expected[static_cast<size_t>(move.to)])),
                move.to);
    }
}

}  // namespace
