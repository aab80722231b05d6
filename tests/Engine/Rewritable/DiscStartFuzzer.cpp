// The first 64 KB of a disc are outside input: the kinds are judged and every patch applied
// to the fuzzer's bytes, repeated to fill the buffer, with its header fields as arguments.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Base/ByteOrder.h"
#include "Engine/Rewritable/DiscStart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace engine::rewritable;
    if (size < 8)
        return 0;
    const uint32_t start = byteorder::LoadBE32(data);
    const uint32_t blocks = byteorder::LoadBE32(data + 4);
    std::vector<uint8_t> disc(kDiscStartBytes);
    const uint8_t* body = data + 8;
    const size_t bodySize = size - 8;
    for (size_t i = 0; bodySize != 0 && i < disc.size(); ++i)
        disc[i] = body[i % bodySize];
    const std::vector<uint8_t> descriptors(disc.begin() + 16 * kSectorBytes, disc.end());
    FirstSessionKinds(disc.data());
    ExtendPartitionMap(disc.data(), start, blocks);
    // A header area of any length up to the descriptors at hand.
    ReplaceVolumeDescriptors(disc.data(), descriptors.data(), descriptors.size() - blocks % 4096);
    uint8_t anchor[kSectorBytes];
    std::copy_n(disc.data(), kSectorBytes, anchor);
    MakeDiscAnchor(anchor);
    return 0;
}
