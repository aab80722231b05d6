#pragma once
// A fast running hash of a byte stream, for checking that every reader saw the writer's bytes
// in order. Not cryptographic; four independent lanes keep it near memory speed.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace testsupport {

class StreamHash {
  public:
    void Add(const uint8_t* data, std::size_t bytes) {
        std::size_t i = 0;
        for (; i + 32 <= bytes; i += 32) {
            for (int lane = 0; lane < 4; ++lane)
                lanes_[lane] = Mix(lanes_[lane], Load(data + i + 8 * lane));
        }
        for (; i < bytes; ++i)
            lanes_[0] = Mix(lanes_[0], data[i]);
        // Block boundaries count, so two streams that split their bytes differently differ.
        lanes_[1] = Mix(lanes_[1], bytes);
    }
    uint64_t Value() const {
        return lanes_[0] ^ (lanes_[1] << 1) ^ (lanes_[2] << 2) ^ (lanes_[3] << 3);
    }

  private:
    static uint64_t Load(const uint8_t* p) {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static uint64_t Mix(uint64_t h, uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        return h;
    }
    uint64_t lanes_[4] = {1, 2, 3, 4};
};

}  // namespace testsupport
