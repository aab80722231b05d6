#pragma once
// Trees built in memory for the UDF generator, whole images streamed into memory, and a
// small reader of what the image says (independent of the generator's own plan).

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/DPMs/UDF/DPM_UDF.h"
#include "Engine/FileTree/FS_Tree.h"

namespace udftest {

struct TreeDeleter {
    void operator()(FS_Tree* t) const;
};
using TreePtr = std::unique_ptr<FS_Tree, TreeDeleter>;

TreePtr MakeTree(const char* title = "Disc");
FS_Node* AddFolder(FS_Tree* tree, FS_Node* parent, const char* title);
// A file of the tree from a real path.
FS_Node* AddFile(FS_Tree* tree, FS_Node* parent, const std::string& path, const char* title);
// An item of an earlier session whose data stay at `lba`.
FS_Node* AddImported(FS_Tree* tree, FS_Node* parent, const char* title, uint64_t bytes,
                     uint32_t lba);

// The generator prepared and streamed whole (block size 2048).
// TZ set for the scope (local times and their zone fields follow it).
class TimeZone {
  public:
    explicit TimeZone(const char* tz) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZone() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    bool had_ = false;
    std::string old_;
};

struct Image {
    std::unique_ptr<DPM_UDF> gen;
    uint32_t total = 0;
    std::vector<uint8_t> bytes;

    const uint8_t* Sector(uint32_t s) const { return bytes.data() + size_t{s} * 2048; }
};
Image Make(FS_Tree* tree, uint16_t revision, uint32_t start = 0);

// What a reader finds: every item's file entry sector and its data extents (absolute
// sectors; a session's image starts at `start`).
struct ReadItem {
    uint32_t entrySector = 0;
    bool folder = false;
    std::vector<std::pair<uint32_t, uint32_t>> extents;  // (sector, bytes)
    uint64_t length = 0;
};
struct ReadVolume {
    uint32_t partitionStart = 0;
    std::map<std::string, ReadItem> items;  // by path "/A/B" (identifier bytes as UTF-8 or Latin-1)
};
// Reads from `image`, whose first byte is absolute sector `start`; empty on a format error.
ReadVolume ReadUdf(const std::vector<uint8_t>& image, uint32_t start);

}  // namespace udftest
