#pragma once
// Where everything inside the partition header goes: a file entry per item in walk order,
// each folder's identifier descriptors inside its entry or in sectors of their own, and the
// identifier each item is listed under in its folder.

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Engine/DPMs/UDF/UdfFields.h"
#include "Engine/DPMs/UDF/UdfNames.h"

class FS_Node;
class FS_Tree;
class FS_NameChanges;

namespace udf {

// Identifier descriptors that fit after a file entry's fixed part stay inside it.
inline constexpr uint32_t kMaxEmbeddedFidBytes = kSectorBytes - 176;
inline constexpr uint32_t kParentFidBytes = 40;

struct ItemPlan {
    uint32_t feBlock = 0;    // partition block of the file entry, before the offset k
    uint32_t fidBytes = 0;   // a folder's identifier descriptors
    uint32_t linkCount = 0;  // a folder's: 1 + its subfolders
    Identifier identifier;   // the name in its folder (empty for the root)
};

struct PartitionPlan {
    std::unordered_map<const FS_Node*, ItemPlan> items;  // the root included
    std::vector<FS_Node*> order;                         // every item below the root, walk order
    uint32_t blocks = 0;                                 // C
    bool stopped = false;  // given up at the stop flag: the plan is partial

    const ItemPlan& Of(const FS_Node* node) const { return items.at(node); }
    // Null for a node the plan does not know (added to the tree after planning).
    const ItemPlan* Find(const FS_Node* node) const {
        const auto found = items.find(node);
        return found != items.end() ? &found->second : nullptr;
    }
    // A folder's descriptors go into sectors of their own in the DVD-Video form, else only
    // when they do not fit inside the entry.
    bool FidsInEntry(const FS_Node* folder, bool dvdVideo) const;
};

// The bytes of one identifier descriptor with an identifier of `identifierBytes`.
uint32_t FidBytes(uint32_t identifierBytes);
uint32_t SectorsFor(uint64_t bytes);

// Plans the tree. Names that clash in a folder are numbered before their last dot; each name
// other than its title goes into `changes` (when given). Gives up once `stop` is set (looked
// at per item).
PartitionPlan calculatePartitionHeaderSize(FS_Tree* tree, const NameMaker& names,
                                           const std::atomic<bool>* stop = nullptr,
                                           FS_NameChanges* changes = nullptr);

}  // namespace udf
