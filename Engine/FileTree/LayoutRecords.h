#pragma once
// Layout records: a tree or list kept in a project file as one block of "TMND" node records.
// A record keeps only what cannot be read again from the source: title, path (the user's file
// where a temporary file stands for it, FS_Node::SavedPath), folder and link marks, the
// expanded mark, the parent's record number and the audio pause.
//
// Record (big-endian, no padding): 0 "TMND", 4 version u16 (2), 6 record length u16
// (59 + title + path), 8 title length u16, 10 path length u16, 12 flags u16 (bit 0 folder,
// bit 1 symbolic link), 14 expanded u16, 16 parent index u32, 20 pause s16, 22..58 zero,
// 59 title bytes, then path bytes ("-" for an item without a source).
//
// Blocks are outside input: reading checks every record and never attaches a node to a
// parent that is not an earlier folder record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/FileTree/FS_List.h"
#include "Engine/FileTree/FS_Tree.h"
#include "Engine/FileTree/ItemCap.h"

inline constexpr uint32_t kTNC_HeaderBytes = 59;
inline constexpr uint16_t kTNC_Version = 2;
inline constexpr uint32_t kTNC_NoNode = 0xFFFFFFFF;
// Folder levels below the root a block may nest: as deep as any POSIX path can name (two
// bytes a level). Deeper records are left out; they would exhaust the stack of tree passes.
inline constexpr uint32_t kTNC_MaxDepth = 2048;

// What a reading left out of a block, for the window to tell: nothing goes without a word.
struct TNC_ReadReport {
    static constexpr size_t kNamed = 10;
    uint32_t pastLimit = 0;                  // records after the most items asked for, never read
    std::string firstPastLimit;              // the path (or title) of the first of them
    uint32_t clashing = 0;                   // tree records whose title a sibling already held
    std::vector<std::string> clashingNamed;  // the first kNamed of them, by path or title
    uint32_t renamed = 0;                    // tree items titled "." or "..", given "_" or "__"
    std::vector<std::string> renamedNamed;   // the first kNamed of them, by path or old title
    uint32_t sourcesGone = 0;                // files whose source could not be read as they were
    std::vector<std::string> sourcesGoneNamed;  // the first kNamed of them, by path
    // The block is damaged: a record could not be read (nor anything after it), or named a
    // parent it cannot have, or a tree's first record is no folder.
    bool damaged = false;
    // Read otherwise than stored: a save would not write the block back as it was.
    bool leftOut() const { return pastLimit != 0 || clashing != 0 || renamed != 0; }
};

// How far a block is read: the records past `maxItems` items (a tree's root not counted) are
// only counted, so a block larger than any disc costs no more than the items kept.
struct TNC_ReadLimit {
    uint32_t maxItems = engine::filetree::kMaxLayoutItems;
    TNC_ReadReport* report = nullptr;  // filled when given
    // False: each record's path is kept without its source being read (NamePath), for
    // entries that only name files of a tree.
    bool readSources = true;
};

// Blocks are allocated with malloc and freed by the caller with free.
// 0, -1001 (null argument, or a title or path too long for a record), -1002.
int16_t TNC_FSTreeToTreeMap(FS_Tree* tree, void** block, uint32_t* length);
// 0, -1001 (null argument or zero length), -1002. The tree belongs to the caller. A relative
// path of a record (not "-") lies within `folder` when one is given: the folder of the
// project file the block was read from, never the process's working folder.
int16_t TNC_TreeMapToFSTree(const void* block, uint32_t length, FS_Tree** tree,
                            const char* folder = nullptr, const TNC_ReadLimit& limit = {});
// 0, -1001, -1002. An empty list gives a null block and length 0.
int16_t TNC_FSListToListMap(FS_List* list, void** block, uint32_t* length);
// 0, -1001, -1002. The list and its new nodes belong to the caller. Paths as for a tree.
int16_t TNC_ListMapToFSList(const void* block, uint32_t length, FS_List** list,
                            const char* folder = nullptr, const TNC_ReadLimit& limit = {});

// Bytes the record of `node` takes; 0 when its title and path do not fit in one record.
uint32_t TNC_RecordLength(FS_Node* node);
// Writes the record of `node` (TNC_RecordLength bytes) at `record`. 1 when written, 0 when
// the node or the destination is null or the record would not fit.
int nodeToRec(FS_Node* node, uint8_t* record, uint32_t parentIndex);
// Reads the record at *cursor, never past `end`, and moves the cursor past it. Null (the
// cursor left alone) for a bad magic, a version other than kTNC_Version, a record that does
// not fit its frame or whose lengths disagree (59 + title + path, the path never empty); null
// (the cursor moved) for a record marked as holding no node. A relative path lies within
// `folder` as above; the source is read unless `readSource` is false.
FS_Node* recToNode(const uint8_t** cursor, const uint8_t* end, uint32_t* parentIndex,
                   const char* folder = nullptr, bool readSource = true);
