#pragma once
// The HFS generator: a tree as an HFS volume behind an Apple partition map. Headers are
// planned and built in memory first; NextBlocks streams them, the files' forks in table
// order, then the tail with the alternate master directory block.

#include <cstdint>
#include <vector>

#include "Engine/DPMs/AppleVolume/BTree.h"
#include "Engine/DPMs/AppleVolume/DPM_FS_MacVolume.h"

namespace applevolume {
struct CatalogWalk;
}

class DPM_FS_HFS : public DPM_FS_MacVolume {
  public:
    // The planned layout, for callers that place other data around it (and for tests).
    struct Layout {
        uint32_t allocBlockSize = 0;
        uint32_t extentsBlocks = 1;
        uint32_t catalogBlocks = 1;
        uint32_t dataBlocks = 0;
        uint16_t bitmapSectors = 16;
        applevolume::BTreePlan catalog;
    };

    DPM_FS_HFS(FS_Tree* tree, uint32_t sessionStartLBA);
    ~DPM_FS_HFS() override;

    void Term() override;
    void Hybrid(bool hybrid) override;
    int GenerateStuffsForHeaders() override;
    int GetFileLocList(FS_FileLocList** list) override;

    const Layout& GetLayout() const { return layout; }

  private:
    struct PendingRecord {
        applevolume::BTreeRecord record;
        uint32_t parentId = 0;
        std::string name;
        FS_Node* file = nullptr;  // a file record, completed once the layout is known
    };

    int CollectLeafRecs(const applevolume::CatalogWalk& walk);
    int CheckFiles() const;
    int determineAllocationBlockSize();
    int BuildFileLocTable(uint32_t blockSize);
    void CompleteFileRecords();
    int BuildAreaFromWalk(const applevolume::CatalogWalk& walk);
    void FillMDB(const applevolume::CatalogWalk& walk);
    uint32_t AllocationStart() const;
    uint64_t DataEnd() const override;
    uint64_t ImageBytes() const override;
    uint16_t DeviceId() const override { return 0; }
    const char* VolumeKind() const override { return "HFS"; }

    uint32_t volumeOffset = 0x4800;
    std::vector<PendingRecord> leafRecords;
    std::vector<applevolume::BTreeRecord> sortedRecords;
    std::string volumeName;
    Layout layout;
};
