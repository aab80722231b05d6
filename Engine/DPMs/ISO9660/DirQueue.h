#pragma once
// The directories of one tree (ISO 9660 or Joliet) in path-table order: breadth first, each
// parent's subfolders together and in name order. Every directory keeps its named children
// in the folder's own order, with the identifier each gets in this tree.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class FS_Node;

namespace iso9660 {

struct NamedChild {
    FS_Node* node = nullptr;
    std::string identifier;  // on-disc bytes: d-characters, or big-endian UCS-2 for Joliet
};

struct isoDirData {
    uint32_t parent = 1;   // 1-based number of the parent in the same queue; 1 for the root
    uint32_t extent = 0;   // first sector, session-relative; 0 until assigned
    uint32_t sectors = 0;  // extent length
    FS_Node* folder = nullptr;
    std::string identifier;  // the folder's own name; one zero byte for the root
    std::vector<NamedChild> children;
};

struct DirQueue {
    std::vector<isoDirData> dirs;
    std::unordered_map<const FS_Node*, uint32_t> index;  // folder -> position in dirs

    void Clear() {
        dirs.clear();
        index.clear();
    }
    const isoDirData* Find(const FS_Node* folder) const {
        auto it = index.find(folder);
        return it == index.end() ? nullptr : &dirs[it->second];
    }
};

// Names every item below `root` as the Joliet tree does and queues its directories; 0, or
// -1002 when memory runs out.
int BuildJolietQueue(FS_Node* root, bool versionSuffix, DirQueue& queue);

}  // namespace iso9660
