#pragma once
// Stand-in for the shared generator base and file location table until they are merged;
// same names and behaviour, so the generator moves onto the real base unchanged.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "Engine/DPMs/DPM_Base.h"

class FS_Node;
class FS_Tree;
class FS_FileWrapper;

struct FS_FileLoc {
    FS_Node* node = nullptr;
    uint32_t dataStart = 0;
    uint32_t dataBlocks = 0;
    uint32_t rsrcStart = 0;
    uint32_t rsrcBlocks = 0;
};

struct FS_FileLocTable {
    uint32_t blockSize = 0;
    uint32_t totalBlocks = 0;
    bool useResourceForks = false;
    std::deque<FS_FileLoc> entries;
    std::map<const FS_Node*, uint32_t> index;
    void Clear() {
        blockSize = totalBlocks = 0;
        entries.clear();
        index.clear();
    }
};

struct FS_FileLocListEntry {
    FS_Node* node;
    uint32_t dataLBA, dataBlocks, rsrcLBA, rsrcBlocks;
};
struct FS_FileLocList {
    uint32_t count, blockSize, totalBlocks, useResourceForks;
    FS_FileLocListEntry entries[1];
};

int16_t GenerateFileLocTable(FS_Tree* tree, uint32_t blockSize, FS_FileLocTable* table,
                             bool useResourceFork);

class DPM_FileSystem_Base : public DPM_Base {
  public:
    explicit DPM_FileSystem_Base(FS_Tree* tree);
    ~DPM_FileSystem_Base() override;
    virtual int SetTree(FS_Tree* t) {
        tree = t;
        return 0;
    }
    virtual FS_Tree* GetTree() { return tree; }
    virtual int GenerateStuffsForHeaders() = 0;
    virtual void Hybrid(bool on) { bHybrid = on; }
    virtual int GetFileLocList(FS_FileLocList** list) = 0;
    virtual int GetBlockFromFiles(FS_FileLocTable* table, void* buffer, uint32_t bytes,
                                  uint32_t* delivered);

  protected:
    bool bHeadersGenerated = false;
    FS_FileLocTable fileLocTable;
    FS_Tree* tree;
    bool bHybrid = false;
    uint32_t sessionStartLBA = 0;

  private:
    FS_FileLoc cur;
    uint64_t forkBytesDone = 0;
    uint64_t forkBytes = 0;
    std::unique_ptr<FS_FileWrapper> openFork;
    bool bForkActive = false;
    bool bDataForkNext = false;
};

// The 2336-byte form of `sectors` sectors gathered at `from` (inside `to`).
void WrapMode2(uint8_t* to, const uint8_t* from, uint32_t sectors);
inline constexpr uint32_t kMode2BlockBytes = 2336;
inline constexpr uint32_t kWrapExtraBytes = 288;
