/*
 * Reads a hybrid image back from both sides and reduces each to a map from a fork's first disc
 * sector to its length in bytes, so that the sides can be compared directly. The Mac side goes
 * from the volume header to the catalog, has it checked, and takes the forks from its file
 * records; the ISO side walks the directories below a chosen volume descriptor. The same two walks
 * locate the dates that differ between runs, and ZeroBytes blanks them. Images begin at the
 * session's first sector while recorded ISO extents count from the start of the disc, so
 * sessionStart is added or subtracted wherever the two meet.
 */
#include "tests/Engine/DPMs/Hybrid/HybridImage.h"

#include <algorithm>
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

// Position and length are in bytes of the image, not in blocks or disc sectors.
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
    // For HFS+ block 14 of 4096 bytes: 0x4800 + 57344 = 75776, which is sector 37, or 1037 when
    // the session starts at 1000. The product is taken in 64 bits because a block number times its
    // size can exceed 32.
    uint32_t Sector(uint32_t block) const {
        return uint32_t(sessionStart + (first + uint64_t(block) * size) / kSector);
    }
};

// An empty fork owns no block, so its start block must not become an entry in the map.
void AddFork(ForkSectors& out, const Blocks& b, uint32_t startBlock, uint64_t bytes) {
    if (bytes != 0)
        out[b.Sector(startBlock)] = bytes;
}

// The catalog of the HFS or HFS+ volume at 0x4800 and where its allocation blocks lie.
bool FindCatalog(const std::string& image, Catalog* cat, Blocks* blocks, std::string* problem) {
    // Guarantees that the 512 header bytes read below are there.
    if (image.size() < kHeaderAt + 512) {
        *problem = "image too short";
        return false;
    }
    const uint8_t* h = Bytes(image) + kHeaderAt;
    if (LoadBE16(h) == kHfsSignature) {
        blocks->size = LoadBE32(h + 20);
        // HFS counts its blocks from an allocation area that starts some 512-byte units into the
        // volume: 16 of them give 0x4800 + 0x2000 = 0x6800.
        blocks->first = kVolumeAt + size_t(LoadBE16(h + 28)) * 512;
        *cat = {blocks->first + size_t(LoadBE16(h + 150)) * blocks->size, LoadBE32(h + 146), 512,
                macvolumetest::Flavor::kHFS};
    } else if (LoadBE16(h) == kHfsPlusSignature) {
        blocks->size = LoadBE32(h + 40);
        // HFS+ counts blocks from the very start of the volume, header included.
        blocks->first = kVolumeAt;
        *cat = {kVolumeAt + size_t(LoadBE32(h + 272 + 16)) * blocks->size,
                size_t(LoadBE32(h + 272 + 20)) * blocks->size, 4096,
                macvolumetest::Flavor::kHFSPlus};
    } else {
        *problem = "no HFS or HFS+ signature at 0x4C00";
        return false;
    }
    // Position and size are used as one contiguous range, so the whole catalog must fit in the
    // image before the checker may read it.
    if (cat->bytes == 0 || cat->at + cat->bytes > image.size()) {
        *problem = "catalog outside the image";
        return false;
    }
    return true;
}

// On failure the report is empty and *problem says why; on success *problem is not touched, so
// callers pass in an empty string. The records point into `image`, which has to outlive the
// report.
macvolumetest::CatalogReport ReadCatalog(const std::string& image, uint32_t sessionStart,
                                         Catalog* cat, Blocks* blocks, std::string* problem) {
    *blocks = Blocks{sessionStart};
    if (!FindCatalog(image, cat, blocks, problem))
        return {};
    auto report =
        macvolumetest::CheckCatalog(Bytes(image) + cat->at, cat->bytes, cat->nodeSize, cat->flavor);
    if (!report.problems.empty()) {
        *problem = report.problems.front();
        return {};
    }
    return report;
}

// Calls `visit` with the image offset of every record below the root of the tree whose
// volume descriptor is at `descriptorSector`, "." and ".." included.
template <typename Visit>
void ForEachIsoRecord(const std::string& image, uint32_t sessionStart, uint32_t descriptorSector,
                      Visit visit) {
    // The descriptor is counted from the start of the image, unlike the extents inside it, which
    // are disc sectors.
    const size_t pvd = size_t(descriptorSector) * kSector;
    if (image.size() < pvd + kSector)
        return;
    // The root directory's record is embedded at byte 156 of the descriptor, with its
    // little-endian extent at +2.
    std::vector<uint32_t> dirs = {LoadLE32(Bytes(image) + pvd + 156 + 2)};
    // The list grows while it is walked, so it is indexed rather than iterated. The cap ends the
    // walk if directories refer to each other in a circle.
    for (size_t i = 0; i < dirs.size() && dirs.size() < 10000; ++i) {
        // The subtraction below would wrap around for a sector before the session.
        if (dirs[i] < sessionStart)
            continue;
        const size_t at = size_t(dirs[i] - sessionStart) * kSector;
        if (at + kSector > image.size())
            continue;
        const uint32_t dirBytes = LoadLE32(Bytes(image) + at + 10);  // the "." record's
        // 34 bytes is the shortest record: 33 fixed bytes and at least one for the name.
        for (size_t off = 0; off < dirBytes && at + off + 34 <= image.size();) {
            const uint8_t* rec = Bytes(image) + at + off;
            // Records do not cross sector boundaries; a zero length means the rest of the sector
            // is padding. From offset 1990 the walk continues at 2048.
            if (rec[0] == 0) {
                off = (off / kSector + 1) * kSector;
                continue;
            }
            // These two have a one-byte name, 0 or 1. Following them would lead back to
            // directories already listed.
            const bool dotOrDotDot = rec[32] == 1 && rec[33] <= 1;
            if ((rec[25] & 2) && !dotOrDotDot)
                dirs.push_back(LoadLE32(rec + 2));
            // Directories are passed on as well, because RunDateFields needs their dates; callers
            // filter by the flag byte.
            visit(at + off);
            off += rec[0];
        }
    }
}

}  // namespace

ForkSectors MacForkSectors(const std::string& image, uint32_t sessionStart, std::string* problem) {
    Catalog cat;
    Blocks blocks;
    const auto report = ReadCatalog(image, sessionStart, &cat, &blocks, problem);
    ForkSectors out;
    // After a failed read there are no records, so the map comes back empty and *problem holds the
    // reason.
    for (const auto& r : report.records) {
        if (r.type != 2)
            continue;
        if (cat.flavor == macvolumetest::Flavor::kHFS) {
            // An HFS file record has the data fork's length at 26 and its first extent at 74, the
            // resource fork's at 36 and 86.
            AddFork(out, blocks, LoadBE16(r.data + 74), LoadBE32(r.data + 26));
            AddFork(out, blocks, LoadBE16(r.data + 86), LoadBE32(r.data + 36));
        } else {
            // HFS+ describes each fork by a block that opens with a 64-bit length and has its
            // first extent at +16. The data fork's is at 88, the resource fork's at 168.
            AddFork(out, blocks, LoadBE32(r.data + 88 + 16), LoadBE64(r.data + 88));
            AddFork(out, blocks, LoadBE32(r.data + 168 + 16), LoadBE64(r.data + 168));
        }
    }
    return out;
}

ForkSectors IsoForkSectors(const std::string& image, uint32_t sessionStart,
                           uint32_t descriptorSector) {
    ForkSectors out;
    ForEachIsoRecord(image, sessionStart, descriptorSector, [&](size_t at) {
        const uint8_t* rec = Bytes(image) + at;
        // Bit 2 of the flags marks a directory. Empty files are skipped as in AddFork, so both
        // sides list the same forks.
        if (!(rec[25] & 2) && LoadLE32(rec + 10) != 0)
            out[LoadLE32(rec + 2)] = LoadLE32(rec + 10);
    });
    return out;
}

// Gathers ranges and changes nothing. If the catalog cannot be read, only the ISO ranges are
// returned and *problem is set.
std::vector<ByteRange> RunDateFields(const std::string& image, uint32_t sessionStart,
                                     std::string* problem) {
    std::vector<ByteRange> out;
    // The volume descriptors' four dates and their root records' date, up to the terminator.
    for (uint32_t vd = 16; size_t(vd + 1) * kSector <= image.size(); ++vd) {
        const size_t at = size_t(vd) * kSector;
        // A sector without the identifier ends the walk too, not only the terminator.
        if (image.compare(at + 1, 5, "CD001") != 0 || uint8_t(image[at]) == 255)
            break;
        // Four dates of 17 bytes each, one after the other.
        out.push_back({at + 813, 68});
        out.push_back({at + 156 + 18, 7});
        // Folders are dated by the run, files by their source.
        ForEachIsoRecord(image, sessionStart, vd, [&](size_t rec) {
            if (Bytes(image)[rec + 25] & 2)
                out.push_back({rec + 18, 7});
        });
    }
    Catalog cat;
    Blocks blocks;
    const auto report = ReadCatalog(image, sessionStart, &cat, &blocks, problem);
    if (!problem->empty())
        return out;
    // HFS has its creation and modification dates at 2 and the backup date at 64; HFS+ keeps four
    // dates of 4 bytes from 16 on.
    const bool hfs = cat.flavor == macvolumetest::Flavor::kHFS;
    // The volume's dates, in the header and in its copy 1024 bytes before the image's end.
    const std::vector<ByteRange> header =
        hfs ? std::vector<ByteRange>{{2, 8}, {64, 4}} : std::vector<ByteRange>{{16, 16}};
    for (size_t at : {kHeaderAt, image.size() - 1024}) {
        // The copy is included only where the same signature stands; otherwise other data would be
        // blanked.
        if (image.compare(at, 2, image, kHeaderAt, 2) != 0)
            continue;
        for (const ByteRange& r : header)
            out.push_back({at + r.at, r.bytes});
    }
    for (const auto& r : report.records) {
        // Folder records hold three 4-byte dates from byte 10 in HFS and five from byte 12 in
        // HFS+.
        if (r.type == 1)
            out.push_back(hfs ? ByteRange{size_t(r.data - Bytes(image)) + 10, 12}
                              : ByteRange{size_t(r.data - Bytes(image)) + 12, 20});
    }
    return out;
}

// The length of the image does not change, so the offsets of later ranges stay valid. A range that
// runs past the end is cut there, and one that starts beyond it is ignored.
void ZeroBytes(std::string* image, const std::vector<ByteRange>& ranges) {
    for (const ByteRange& r : ranges) {
        if (r.at < image->size())
            image->replace(r.at, std::min(r.bytes, image->size() - r.at),
                           std::min(r.bytes, image->size() - r.at), '\0');
    }
}

ForkSectors IsoinfoForkSectors(const std::string& list) {
    // "----------   0    0    0          10 Dec 12 2026 [     37 00]  a.txt"
    static const std::regex line(R"(\s(\d+) \w{3} [ \d]\d \d{4} \[\s*(\d+) ([0-9a-f]{2})\])");
    ForkSectors out;
    // The sample line above gives 10 bytes, sector 37 and flags 00, so the result gets 10 under
    // key 37.
    for (auto it = std::sregex_iterator(list.begin(), list.end(), line);
         it != std::sregex_iterator(); ++it) {
        const uint64_t bytes = std::stoull((*it)[1]);
        // The flags are printed in hexadecimal, hence base 16.
        const unsigned flags = std::stoul((*it)[3], nullptr, 16);
        if (!(flags & 2) && bytes != 0)
            out[uint32_t(std::stoul((*it)[2]))] = bytes;
    }
    return out;
}

}  // namespace hybridtest
