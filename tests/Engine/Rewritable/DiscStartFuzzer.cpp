// The first 64 KB of a disc are outside input: the kinds are judged and every patch applied
// to the fuzzer's bytes, repeated to fill the buffer, with its header fields as arguments.
// Whatever the bytes say, each patch stays inside the area it owns; the buffer goes back to
// the disc whole, so a byte changed elsewhere would be written over the first session.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Base/ByteOrder.h"
#include "Engine/Rewritable/DiscStart.h"

namespace {

using namespace engine::rewritable;

constexpr size_t kMapAreaBytes = 36 * 512;  // driver descriptor and map entries 1 to 35
constexpr size_t kFirstDescriptorByte = 16 * kSectorBytes;
constexpr uint32_t kMostDescriptors = 9;

// Aborts unless `after` equals `before` outside [from, to).
void SameOutside(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                 size_t from, size_t to) {
    if (!std::equal(before.begin(), before.begin() + static_cast<ptrdiff_t>(from), after.begin()) ||
        !std::equal(before.begin() + static_cast<ptrdiff_t>(to), before.end(),
                    after.begin() + static_cast<ptrdiff_t>(to)))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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

    std::vector<uint8_t> before = disc;
    if (ExtendPartitionMap(disc.data(), start, blocks))
        SameOutside(before, disc, 0, kMapAreaBytes);
    else if (disc != before)
        std::abort();

    // A header area of any length up to the descriptors at hand.
    before = disc;
    const uint32_t replaced = ReplaceVolumeDescriptors(disc.data(), descriptors.data(),
                                                       descriptors.size() - blocks % 4096);
    if (replaced > kMostDescriptors)
        std::abort();
    SameOutside(before, disc, kFirstDescriptorByte,
                kFirstDescriptorByte + size_t{replaced} * kSectorBytes);

    uint8_t anchor[kSectorBytes];
    std::copy_n(disc.data(), kSectorBytes, anchor);
    MakeDiscAnchor(anchor);
    if (!std::equal(anchor + 16, anchor + kSectorBytes, disc.data() + 16))
        std::abort();
    return 0;
}
