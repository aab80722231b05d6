#pragma once
// std::sort that a plan's stop can end partway: the comparison looks at the stop once in
// 65,536 times, so a catalog of millions of records is not sorted whole after a Cancel.

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace engine {

// False when `stop` was set partway: the range then holds the same elements in some order.
// A null `stop` is never set.
template <typename It, typename Less>
bool StoppableSort(It first, It last, Less less, const std::atomic<bool>* stop) {
    if (stop == nullptr) {
        std::sort(first, last, less);
        return true;
    }
    struct Stopped {};
    uint32_t looks = 0;
    try {
        std::sort(first, last, [&](const auto& a, const auto& b) {
            if ((++looks & 0xFFFFu) == 0 && stop->load(std::memory_order_acquire))
                throw Stopped{};
            return less(a, b);
        });
    } catch (const Stopped&) {
        return false;
    }
    return true;
}

}  // namespace engine
