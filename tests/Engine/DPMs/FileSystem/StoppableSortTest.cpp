// The catalogs' sort that a plan's stop ends partway.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <random>
#include <vector>

#include "Engine/DPMs/FileSystem/StoppableSort.h"

namespace {

std::vector<int> Shuffled(int count) {
    std::vector<int> values(static_cast<size_t>(count));
    std::iota(values.begin(), values.end(), 0);
    std::shuffle(values.begin(), values.end(), std::mt19937(7));
    return values;
}

TEST(StoppableSortTest, NotStoppedItSortsWhole) {
    const std::atomic<bool> never{false};
    for (const std::atomic<bool>* stop : {&never, static_cast<const std::atomic<bool>*>(nullptr)}) {
        std::vector<int> values = Shuffled(200000);
        EXPECT_TRUE(engine::StoppableSort(values.begin(), values.end(), std::less<>(), stop));
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    }
}

// A stop set while it sorts (here by the comparison itself, as another thread would) ends it
// within 65,536 comparisons more, with every element still there.
TEST(StoppableSortTest, AStopPartwayEndsItSoonWithTheSameElements) {
    std::atomic<bool> stop{false};
    std::vector<int> values = Shuffled(200000);
    long compared = 0, comparedAtStop = 0;
    const bool sorted = engine::StoppableSort(
        values.begin(), values.end(),
        [&](int a, int b) {
            if (++compared == 100000) {
                stop = true;
                comparedAtStop = compared;
            }
            return a < b;
        },
        &stop);
    EXPECT_FALSE(sorted);
    EXPECT_LE(compared - comparedAtStop, 65536);
    std::sort(values.begin(), values.end());
    std::vector<int> all(values.size());
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(values, all);
}

}  // namespace
