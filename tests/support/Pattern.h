#pragma once
// Deterministic bytes for test files (xorshift), so a mismatch shows where data went astray.

#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

inline std::string Pattern(size_t bytes, uint32_t seed = 2463534242u) {
    std::string s(bytes, '\0');
    uint32_t x = seed;
    for (auto& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

}  // namespace testsupport
