#pragma once
// A file entry per item and a folder's file identifier descriptors, written into the
// partition header from the partition plan.

#include <cstdint>

#include "Engine/DPMs/UDF/PartitionPlan.h"
#include "Engine/DPMs/UDF/UdfFields.h"

class FS_Node;

namespace udf {

inline constexpr uint32_t kFileEntryFixedBytes = 176;
inline constexpr uint32_t kDvdVideoEaBytes = 132;

// What every entry of one image shares.
struct EntryContext {
    const PartitionPlan* plan = nullptr;
    Profile profile;
    uint32_t blockOffset = 0;  // k
    uint16_t zone = 0x1000;    // for dates without an offset
};

// Where a file's data lie: partition block of its first sector and its size.
struct FileData {
    uint32_t firstBlock = 0;
    uint64_t bytes = 0;
};

// Allocation descriptors a file of `bytes` needs (one at least).
uint32_t ExtentCount(uint64_t bytes);
// The largest file one entry of this form describes: as many extents as its sector holds.
uint64_t LargestOneEntryFile(bool dvdVideo);

// The extended attributes of the DVD-Video form; returns their 132 bytes.
uint32_t SetDVDVideoExtendedAttribute(uint8_t* out, uint8_t cgms, uint32_t tagLocation);

// Writes `node`'s entry at `fe` (the sector of its feBlock), and a folder's identifier
// descriptors inside it or in the sectors after it. `data` is used for files only.
void WritePHStuffsForThisNode(uint8_t* fe, FS_Node* node, uint64_t uniqueID, const FileData& data,
                              const EntryContext& c);

}  // namespace udf
