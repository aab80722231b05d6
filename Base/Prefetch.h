#pragma once
// Passes over a million items spread through memory wait for it once an item; asked for a few
// items ahead, the memory comes while the items before are worked on.

#include <cstddef>

namespace platform {

inline constexpr std::size_t kPrefetchAhead = 16;

// Calls `visit` on each of `items` in order, having called `ahead` (which asks the processor
// for what `visit` will read) on each kPrefetchAhead items before.
template <class Items, class Ahead, class Visit>
void forEachAhead(const Items& items, Ahead&& ahead, Visit&& visit) {
    const std::size_t count = items.size();
    for (std::size_t i = 0; i < count && i < kPrefetchAhead; ++i)
        ahead(items[i]);
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kPrefetchAhead < count)
            ahead(items[i + kPrefetchAhead]);
        visit(items[i]);
    }
}

// Erases from `items` each item `gone` answers true for, keeping the order of the rest, having
// called `ahead` on each kPrefetchAhead items before it is asked.
template <class Items, class Ahead, class Gone>
void eraseIfAhead(Items& items, Ahead&& ahead, Gone&& gone) {
    auto next = items.begin();
    for (std::size_t i = 0; i < kPrefetchAhead && next != items.end(); ++i, ++next)
        ahead(*next);
    auto kept = items.begin();
    for (auto item = items.begin(); item != items.end(); ++item) {
        if (next != items.end())
            ahead(*next++);
        if (!gone(*item))
            *kept++ = *item;
    }
    items.erase(kept, items.end());
}

}  // namespace platform
