#pragma once
// Discs for the session readers: bytes served as blocks, small hand-made ISO 9660 and UDF
// volumes for the faults real tools never write, and what an imported tree holds.

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Sessions/BlockSource.h"

class FS_Tree;

namespace sessiontest {

// Serves a disc image held in memory; blocks past its end or marked bad cannot be read.
class MemorySource final : public engine::sessions::BlockSource {
  public:
    explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
    bool Read(uint32_t lba, uint32_t count, uint8_t* out) override;
    std::set<uint32_t> bad;
    uint64_t largestRead = 0;  // in blocks

  private:
    std::string bytes_;
};

// A disc image of 2048-byte blocks, grown as blocks are written.
class Disc {
  public:
    uint8_t* At(uint32_t block, size_t offset = 0);
    const std::string& Bytes() const { return bytes_; }

    // A primary (type 1) or supplementary (2) descriptor with its root record, at `block`,
    // and the set terminator after it.
    void VolumeDescriptor(uint32_t block, uint8_t type, uint32_t rootExtent, uint32_t rootBytes);
    // One directory record at `at` of `block`; its length (`length` 0: the smallest one).
    size_t Record(uint32_t block, size_t at, uint32_t extent, uint32_t size, uint8_t flags,
                  std::string_view id, std::string_view tail = {}, uint8_t length = 0);
    // "." and ".." of a directory; the offset after them.
    size_t DotRecords(uint32_t block, uint32_t self, uint32_t parent);

    // A UDF volume: recognition sequence at 16, anchor at 256, volume descriptors at 32,
    // partition from block 64, file set at partition block 0, root entry at 1 whose
    // identifiers lie at partition block 2. Returns the partition start.
    uint32_t UdfVolume();
    // A UDF file entry at partition block `block`: directory or file, one short allocation
    // descriptor (length, partition block), information length `info`.
    void UdfEntry(uint32_t block, bool directory, uint32_t adLength, uint32_t adBlock,
                  uint64_t info);
    // A file entry with short descriptors (length, partition block) in order, or, with
    // `inEntry`, `info` bytes of data inside it.
    void UdfFileEntry(uint32_t block, const std::vector<std::pair<uint32_t, uint32_t>>& ads,
                      uint64_t info, bool inEntry = false);
    // One identifier at `at` of partition block `block`; the offset after it (4-aligned).
    size_t UdfIdentifier(uint32_t block, size_t at, uint8_t characteristics, std::string_view name,
                         uint32_t icbBlock, uint16_t implUse = 0);

  private:
    std::string bytes_;
};

inline constexpr uint32_t kUdfPartition = 64;

struct Item {
    bool folder = false;
    uint64_t size = 0;
    uint32_t lbn = 0;
    uint64_t rsrcSize = 0;
    uint32_t rsrcLbn = 0;
    uint32_t type = 0, creator = 0;
    uint16_t finderFlags = 0;
    bool operator==(const Item&) const = default;
};
// Every node below the root by its path ("dir/file").
std::map<std::string, Item> Items(FS_Tree* tree);

// Runs genisoimage with `options` over `source` into `image`; false on failure.
bool Genisoimage(const std::vector<std::string>& options, const std::filesystem::path& source,
                 const std::filesystem::path& image);

// Files and folders of an image as an independent reader lists them: `isoinfo -l`
// (extents in lbn; `sessionStart` for an image written to start there) or
// `7z l -slt -tUdf` (no extents).
std::map<std::string, Item> IsoinfoItems(const std::filesystem::path& image, bool joliet,
                                         uint32_t sessionStart = 0);
std::map<std::string, Item> SevenZipUdfItems(const std::filesystem::path& image);

}  // namespace sessiontest
