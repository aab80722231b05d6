#pragma once
// A fast running hash of a byte stream, for checking that every reader saw the writer's bytes
// in order. Not cryptographic: running sums and sums of sums over four lanes, near memory speed.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace testsupport {

class StreamHash {
  public:
    void Add(const uint8_t* data, std::size_t bytes) {
        std::size_t i = 0;
        for (; i + 8 * kLanes <= bytes; i += 8 * kLanes) {
            for (std::size_t lane = 0; lane < kLanes; ++lane) {
                sums_[lane] += Load(data + i + 8 * lane);
                weighted_[lane] += sums_[lane];
            }
        }
        for (; i < bytes; ++i) {
            sums_[0] += data[i];
            weighted_[0] += sums_[0];
        }
        // Block boundaries count, so two streams that split their bytes differently differ.
        weighted_[1] = weighted_[1] * 0x9E3779B97F4A7C15ull + bytes;
    }
    uint64_t Value() const {
        uint64_t h = 0;
        for (std::size_t lane = 0; lane < kLanes; ++lane)
            h = (h ^ sums_[lane] ^ (weighted_[lane] << 1)) * 0x100000001B3ull;
        return h;
    }

  private:
    static constexpr std::size_t kLanes = 4;
    static uint64_t Load(const uint8_t* p) {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    uint64_t sums_[kLanes] = {};
    uint64_t weighted_[kLanes] = {};
};

}  // namespace testsupport
