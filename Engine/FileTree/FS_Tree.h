#pragma once
// A folder tree: one root folder whose title is the volume name. The tree owns every node
// and keeps each folder's totals current as items are added, removed and moved.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/FileTree/FS_Node.h"

// 16-bit file-system code of a data disc: 1 HFS, 2 HFS+, 16 UDF 1.02, 32 UDF 1.50,
// 64 DVD-Video, 256 ISO 9660, 512 Joliet, 257/258/513/514 hybrids.
using DataDiscFormat = uint16_t;

// UDF formats write no resource forks, so sizes judged for them leave the forks out.
constexpr bool IsUdfFormat(DataDiscFormat format) {
    return (format & 0xF0) != 0;
}

struct FS_FileLocTable;
class FS_List;
class FS_NodeSet;

class FS_Tree {
  public:
    static constexpr uint32_t kDefaultBlockSize = 4096;

    // Takes `root` (an "Untitled" folder when null).
    explicit FS_Tree(FS_Node* root = nullptr);
    virtual ~FS_Tree();
    FS_Tree(const FS_Tree&) = delete;
    FS_Tree& operator=(const FS_Tree&) = delete;

    // 0, -1001, -1274, -1271 (title taken), -1277 (a cycle). A null parent means the root.
    virtual int16_t Add(FS_Node* node, FS_Node* parent);
    // Add, trusting the folder totals `node` holds (counted where it was read) instead of
    // walking its subtree.
    int16_t AddCounted(FS_Node* node, FS_Node* parent);
    // 0, -1001, -1274, -1273 (detached, not the root). Removing the root leaves a new
    // "Untitled" root; without `deleteIt` the caller owns the removed node.
    virtual int16_t Remove(FS_Node* node, bool deleteIt);
    // Remove of each of `nodes` in turn without deleting, each folder they leave passed over
    // once: a folder's million items go at the cost of one. The items removed come back to
    // the caller, who frees them (a folder's items listed before it come back on their own).
    // The root, when among them, goes last and leaves a new "Untitled" root; items not in a
    // tree are left out.
    std::vector<std::unique_ptr<FS_Node>> Detach(const std::vector<FS_Node*>& nodes);
    // 0, -1001, -1274, -1275, -1277, -1271 (the node stays where it was).
    virtual int16_t Move(FS_Node* node, FS_Node* newParent);
    // Move of each of `nodes` in turn into `newParent` (null: the root), the folders they
    // leave and the one they enter each passed over once; those Move would leave in place
    // stay. Moved folders keep the totals they hold.
    void MoveAll(const std::vector<FS_Node*>& nodes, FS_Node* newParent);
    virtual FS_Node* TreeNodeAtIndex(FS_Node* parent, uint32_t index);
    virtual uint32_t NumNodeChildren(FS_Node* parent);
    virtual int16_t RemoveISOImportItems();
    virtual int16_t RemoveAllTempNodes();
    virtual int16_t ResetAllTempNodes(bool value);
    // Folder and file counts and block-rounded byte totals of the whole tree.
    virtual int16_t TreeInfo(uint32_t* folders, uint32_t* files, uint64_t* dataBlockBytes,
                             uint64_t* rsrcBlockBytes, bool recompute);
    virtual int16_t WalkAllTreeNodes(FS_WalkProc proc, void* context, uint16_t* depthCounter);
    // Brings `node` (an imported session's item) under `parent`, merging into a folder of
    // the same title. Moved children leave `node`; a refused file (-1271) stays the caller's.
    virtual int16_t MergeWithANode(FS_Node* parent, FS_Node* node);
    // Disc spanning (Spanning.cpp). Discs of `capacity` 2048-byte blocks the layout needs;
    // files and packages too big for an empty disc go to a new `tooBigList` (its nodes stay
    // the tree's: clear it without deleting). An empty root gives 0 and no list.
    virtual uint32_t dspn_Estimate(uint32_t capacity, DataDiscFormat format, FS_List** tooBigList);
    virtual void updateSizeOfAllParent(FS_Node* node, int64_t dataDelta, int64_t rsrcDelta,
                                       int32_t foldersDelta, int32_t filesDelta,
                                       int64_t dataBlockDelta, int64_t rsrcBlockDelta);

    FS_Node* GetRootNode() const { return root_; }
    const char* GetTreeTitle() const { return root_ ? root_->GetTitle() : nullptr; }
    int16_t SetTreeTitle(const char* title);
    bool isRoot(const FS_Node* node) const { return node != nullptr && node == root_; }
    bool MAC_UseResourceFork() const { return useResourceFork_; }
    void MAC_SetUseResourceFork(bool on) { useResourceFork_ = on; }
    uint32_t GetBlockSize() const { return blockSize_; }
    // The largest file (or package, when `packagesWhole`) in 2048-byte blocks.
    uint32_t BiggestFileBlks(uint32_t blockSize, DataDiscFormat format, bool packagesWhole);
    // Appends the data-area layout of every file, in walk order (FS_FileLocTable.h); gives up
    // once `stop` is set (looked at per node). 0, -1001 (no table or block size 0), -1274, or
    // -1276 when stopped.
    int16_t GenerateFileLocTable(uint32_t blockSize, FS_FileLocTable* table, bool useResourceFork,
                                 const std::atomic<bool>* stop = nullptr);

    // Clears the spanning marks and disc numbers; once before the first disc.
    int16_t dspn_Start();
    // The next disc's tree (the caller's), or null when nothing more can be placed. The
    // outputs (each may be null) count the files and packages this call left unplaced.
    // Block-rounded sizes are read as they stand: make them current with TreeInfo first.
    FS_Tree* dspn_NextTree(uint32_t discNumber, uint32_t capacity, DataDiscFormat format,
                           uint32_t* itemsLeft, uint32_t* blocksLeft, uint32_t* largestLeft);
    FS_Tree* dspn_Stop() { return this; }

  private:
    // With `recount`, an added folder's totals are first counted over its subtree.
    void updateSizeForNode(FS_Node* node, int sign, bool recount = true);
    int16_t AddNode(FS_Node* node, FS_Node* parent, bool recount);
    // Takes `node` out of its folder's totals and cuts its link; its folder lists it until
    // that folder's ForgetUnlinkedChildren, noted in `left`.
    void Unlink(FS_Node* node, std::vector<FS_Node*>& left);
    // The folders `left` forget the children cut loose: every one among `unlinked` when given.
    static void ForgetUnlinked(std::vector<FS_Node*>& left, const FS_NodeSet* unlinked = nullptr);

    FS_Node* root_ = nullptr;
    bool useResourceFork_ = true;
    uint32_t blockSize_ = kDefaultBlockSize;
};
