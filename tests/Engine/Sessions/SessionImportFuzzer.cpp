// The session readers over a disc image served by a test reader. The input is a sparse disc:
// records of (block, byte count, bytes), little-endian, over an otherwise zero disc of 1024
// blocks, so that seeds of real images stay small.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Engine/Sessions/IsoSessionReader.h"
#include "Engine/Sessions/SessionDescription.h"
#include "Engine/Sessions/UdfSessionReader.h"

namespace {

using engine::sessions::kBlockBytes;

constexpr uint32_t kDiscBlocks = 1024;

class SparseDisc final : public engine::sessions::BlockSource {
  public:
    SparseDisc(const uint8_t* data, size_t size) {
        for (size_t at = 0; at + 4 <= size;) {
            const uint32_t block = byteorder::LoadLE16(data + at) % kDiscBlocks;
            const size_t length = std::min<size_t>(byteorder::LoadLE16(data + at + 2), kBlockBytes);
            at += 4;
            const size_t n = std::min(length, size - at);
            auto& bytes = blocks_[block];
            bytes.assign(kBlockBytes, 0);
            std::memcpy(bytes.data(), data + at, n);
            at += n;
        }
    }
    bool Read(uint32_t lba, uint32_t count, uint8_t* out) override {
        if (lba >= kDiscBlocks || count > kDiscBlocks - lba)
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            const auto found = blocks_.find(lba + i);
            uint8_t* to = out + size_t{i} * kBlockBytes;
            if (found == blocks_.end())
                std::memset(to, 0, kBlockBytes);
            else
                std::memcpy(to, found->second.data(), kBlockBytes);
        }
        return true;
    }

  private:
    std::map<uint32_t, std::vector<uint8_t>> blocks_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::ScopedDiagSink quiet(nullptr);
    SparseDisc disc(data, size);
    TNC_ISO9660Session session{};
    engine::sessions::DescribeSession(disc, 0, &session);
    engine::sessions::TreePtr tree;
    engine::sessions::ImportIsoSession(disc, 0, &tree);
    engine::sessions::ImportUdfSession(disc, 0, &tree);
    return 0;
}
