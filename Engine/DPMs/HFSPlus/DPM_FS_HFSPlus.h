#pragma once
// The HFS+ generator: a tree as an HFS+ volume (4096-byte blocks and B-tree nodes, UTF-16
// names) behind an Apple partition map. Header generation walks the tree, lays out the data
// area and plans the catalog; preparation builds the header area in memory; NextBlocks
// streams it, the files' forks, then the last block with the alternate volume header.

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/DPMs/AppleVolume/BTree.h"
#include "Engine/DPMs/AppleVolume/DPM_FS_MacVolume.h"

namespace applevolume {
struct CatalogWalk;
}

class DPM_FS_HFSPlus : public DPM_FS_MacVolume {
  public:
    static constexpr uint32_t kBlockSize = 4096;

    // The planned layout in allocation blocks from the volume start (image byte 0x4800).
    struct Layout {
        uint32_t allocationStart = 1, allocationBlocks = 1;
        uint32_t extentsStart = 0, extentsBlocks = 1;
        uint32_t catalogStart = 0, catalogBlocks = 1;
        uint32_t dataStart = 0, dataBlocks = 0;
        uint32_t totalBlocks = 0;
        applevolume::BTreePlan catalog;
    };

    DPM_FS_HFSPlus(FS_Tree* tree, uint32_t sessionStartLBA);
    ~DPM_FS_HFSPlus() override;

    void Term() override;
    int GenerateStuffsForHeaders() override;
    int GetFileLocList(FS_FileLocList** list) override;

    const Layout& GetLayout() const { return layout; }

  private:
    struct Counts {
        uint32_t files = 0, folders = 0, nextId = 0;
    };

    // 0, or -1141 once the stop flag is set (looked at per item).
    int CollectLeafRecs(const applevolume::CatalogWalk& walk);
    void FixLayout();
    int BuildHeaderArea() override;
    void CompleteFileRecords();
    void FillVolumeHeader();
    uint64_t DataEnd() const override;
    uint64_t ImageBytes() const override;
    uint16_t DeviceId() const override { return 1; }
    const char* VolumeKind() const override { return "HFS+"; }

    std::vector<applevolume::BTreeRecord> leafRecords;
    std::vector<FS_Node*> recordFiles;  // the file of each file record, else null
    uint32_t textEncoding = 0x08000100;
    Counts counts;
    Layout layout;
};
