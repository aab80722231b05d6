#include "tests/Engine/DPMs/Hybrid/HybridImage.h"

#include <regex>
#include <vector>

#include "Base/ByteOrder.h"
#include "tests/Engine/DPMs/AppleVolume/BTreeChecker.h"

namespace hybridtest {

namespace {

using byteorder::LoadBE16;
using byteorder::LoadBE32;
using byteorder::LoadBE64;
using byteorder::LoadLE32;

constexpr size_t kVolumeAt = 0x4800;
constexpr size_t kHeaderAt = 0x4C00;
constexpr uint16_t kHfsSignature = 0x4244;
constexpr uint16_t kHfsPlusSignature = 0x482B;
constexpr uint32_t kSector = 2048;

const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

struct Catalog {
    size_t at = 0, bytes = 0;
    uint32_t nodeSize = 0;
    macvolumetest::Flavor flavor{};
};

// Disc sector of an allocation block.
struct Blocks {
    uint32_t sessionStart = 0;
    size_t first = 0;  // image byte of allocation block 0
    uint32_t size = 0;
    uint32_t Sector(uint32_t block) const {
        return uint32_t(sessionStart + (first + uint64_t(block) * size) / kSector);
    }
};

void AddFork(ForkSectors& out, const Blocks& b, uint32_t startBlock, uint64_t bytes) {
    if (bytes != 0)
        out[b.Sector(startBlock)] = bytes;
}

}  // namespace

ForkSectors MacForkSectors(const std::string& image, uint32_t sessionStart, std::string* problem) {
    if (image.size() < kHeaderAt + 512) {
        *problem = "image too short";
        return {};
    }
    const uint8_t* h = Bytes(image) + kHeaderAt;
    Catalog cat;
    Blocks blocks{sessionStart};
    if (LoadBE16(h) == kHfsSignature) {
        blocks.size = LoadBE32(h + 20);
        blocks.first = kVolumeAt + size_t(LoadBE16(h + 28)) * 512;
        cat = {blocks.first + size_t(LoadBE16(h + 150)) * blocks.size, LoadBE32(h + 146), 512,
               macvolumetest::Flavor::kHFS};
    } else if (LoadBE16(h) == kHfsPlusSignature) {
        blocks.size = LoadBE32(h + 40);
        blocks.first = kVolumeAt;
        cat = {kVolumeAt + size_t(LoadBE32(h + 272 + 16)) * blocks.size,
               size_t(LoadBE32(h + 272 + 20)) * blocks.size, 4096, macvolumetest::Flavor::kHFSPlus};
    } else {
        *problem = "no HFS or HFS+ signature at 0x4C00";
        return {};
    }
    if (cat.bytes == 0 || cat.at + cat.bytes > image.size()) {
        *problem = "catalog outside the image";
        return {};
    }
    const auto report =
        macvolumetest::CheckCatalog(Bytes(image) + cat.at, cat.bytes, cat.nodeSize, cat.flavor);
    if (!report.problems.empty()) {
        *problem = report.problems.front();
        return {};
    }
    ForkSectors out;
    for (const auto& r : report.records) {
        if (r.type != 2)
            continue;
        if (cat.flavor == macvolumetest::Flavor::kHFS) {
            AddFork(out, blocks, LoadBE16(r.data + 74), LoadBE32(r.data + 26));
            AddFork(out, blocks, LoadBE16(r.data + 86), LoadBE32(r.data + 36));
        } else {
            AddFork(out, blocks, LoadBE32(r.data + 88 + 16), LoadBE64(r.data + 88));
            AddFork(out, blocks, LoadBE32(r.data + 168 + 16), LoadBE64(r.data + 168));
        }
    }
    return out;
}

ForkSectors IsoForkSectors(const std::string& image, uint32_t sessionStart,
                           uint32_t descriptorSector) {
    ForkSectors out;
    const size_t pvd = size_t(descriptorSector) * kSector;
    if (image.size() < pvd + kSector)
        return out;
    std::vector<uint32_t> dirs = {LoadLE32(Bytes(image) + pvd + 156 + 2)};
    for (size_t i = 0; i < dirs.size() && dirs.size() < 10000; ++i) {
        if (dirs[i] < sessionStart)
            continue;
        const size_t at = size_t(dirs[i] - sessionStart) * kSector;
        if (at + kSector > image.size())
            continue;
        const uint32_t dirBytes = LoadLE32(Bytes(image) + at + 10);  // the "." record's
        for (size_t off = 0; off < dirBytes && at + off + 34 <= image.size();) {
            const uint8_t* rec = Bytes(image) + at + off;
            if (rec[0] == 0) {
                off = (off / kSector + 1) * kSector;
                continue;
            }
            const uint8_t nameLen = rec[32];
            const bool dotOrDotDot = nameLen == 1 && rec[33] <= 1;
            const uint32_t extent = LoadLE32(rec + 2);
            if (rec[25] & 2) {
                if (!dotOrDotDot)
                    dirs.push_back(extent);
            } else if (LoadLE32(rec + 10) != 0) {
                out[extent] = LoadLE32(rec + 10);
            }
            off += rec[0];
        }
    }
    return out;
}

ForkSectors IsoinfoForkSectors(const std::string& list) {
    // "----------   0    0    0          10 Dec 12 2026 [     37 00]  a.txt"
    static const std::regex line(R"(\s(\d+) \w{3} [ \d]\d \d{4} \[\s*(\d+) ([0-9a-f]{2})\])");
    ForkSectors out;
    for (auto it = std::sregex_iterator(list.begin(), list.end(), line);
         it != std::sregex_iterator(); ++it) {
        const uint64_t bytes = std::stoull((*it)[1]);
        const unsigned flags = std::stoul((*it)[3], nullptr, 16);
        if (!(flags & 2) && bytes != 0)
            out[uint32_t(std::stoul((*it)[2]))] = bytes;
    }
    return out;
}

}  // namespace hybridtest
