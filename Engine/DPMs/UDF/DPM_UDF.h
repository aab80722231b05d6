#pragma once
// The UDF generator: a read-only UDF 1.02 or 1.50 image in one partition, or the DVD-Video
// form (UDF 1.02 for players, with an ISO 9660/Joliet bridge volume over the same files and
// the title sets' data in player order). PrepareAll plans the image and builds the volume's
// descriptors; NextBlocks streams it, the items' entries made as they go out and the file
// data straight from the sources.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/DPMs/FileSystem/DPM_FileSystem_Base.h"
#include "Engine/DPMs/ISO9660/VolumeNames.h"
#include "Engine/DPMs/UDF/FileEntry.h"
#include "Engine/DPMs/UDF/HeaderBlocks.h"
#include "Engine/DPMs/UDF/PartitionPlan.h"
#include "Engine/DPMs/UDF/UdfNames.h"
#include "Engine/DPMs/UDF/VolumeStructures.h"
#include "Platform/Files/TempFile.h"

class DPM_UDF : public DPM_FileSystem_Base {
  public:
    static constexpr uint16_t kRevision102 = 0x0102;
    static constexpr uint16_t kRevision150 = 0x0150;
    static constexpr uint16_t kDVDVideo = 1;  // the revision argument that asks for it
    // IFO files are read whole; larger ones are not DVD-Video IFOs.
    static constexpr uint64_t kMaxIfoBytes = 16u << 20;

    DPM_UDF(FS_Tree* tree, uint32_t sessionStart, uint32_t partitionStart, uint16_t revision);
    ~DPM_UDF() override;

    int Init() override;
    void Term() override;
    uint32_t PrepareAll(uint16_t* blockSize, DPM_ProgressProc progress, void* context) override;
    int NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                   uint32_t* blocksDelivered) override;
    // Plans the partition header: names, entries, folders' descriptors. 0, -1212 (no tree),
    // -1002, -1001 (DVD-Video away from the disc's start, or an imported item it cannot
    // place), -1220 (a file larger than one entry, or a DVD-Video bridge record, describes).
    int GenerateStuffsForHeaders() override;
    int GetFileLocList(FS_FileLocList** list) override;

    // Copies the anchor of sector 256 into `out` (2048 bytes); 1, or 0 before PrepareAll.
    int GetAVDP(uint8_t* out) const;

    // The DVD-Video form's bridge descriptor names (before PrepareAll); its system identifier
    // stays blank.
    void SetBridgeVolumeNames(const iso9660::VolumeNames& names) { bridgeNames = names; }

    bool IsDVDVideo() const { return bDVDVideo; }
    uint32_t ReservedSectors() const { return reservedSectors; }
    uint32_t PartitionSectors() const { return partitionSectors; }
    const udf::PartitionPlan& Plan() const { return plan; }
    // Paths of the patched IFO copies made for the DVD-Video form.
    std::vector<std::string> PatchedCopies() const;
    // The DVD-Video files that could not be patched (each named in the log): stray IFO, VOB
    // or BUP names, IFO files that cannot be read whole.
    const std::vector<std::string>& UnpatchedDvdFiles() const { return unpatchedFiles; }

    // Reads a whole file of at most kMaxIfoBytes; empty when it cannot.
    static std::vector<uint8_t> readFileData(const char* path);

  private:
    struct PatchedCopy {
        platform::files::TempFile file;
        std::unique_ptr<FS_Node> node;
    };

    udf::VolumeFacts Facts() const;
    int CheckImportedItems(uint32_t firstSector) const;
    int CheckFileSizes() const;
    void MakeHeaderBlocks(const udf::VolumeFacts& facts);
    udf::FileData DataOf(FS_Node* node, const udf::VolumeFacts& facts) const;
    bool AllocatePartition();
    uint32_t FillImage(uint64_t position, uint8_t* out, uint32_t bytes) override;

    // DVD-Video form.
    struct DvdSetFiles;
    int SortFilesByDVDVideoSpec();
    int makeFakeVIDEO_TS();
    uint32_t PatchTitleSet(const DvdSetFiles& set, const char* title);
    std::vector<uint8_t> ReadIfo(size_t entry);
    void UsePatchedCopy(const std::vector<uint8_t>& bytes, const DvdSetFiles& set,
                        const char* title);
    void NotPatched(std::string_view title, const char* why);
    FS_Node* PatchedNode(const std::vector<uint8_t>& bytes, const char* title);
    bool BuildBridgeVolume();

    uint32_t partitionStart;
    udf::Profile profile;
    bool bDVDVideo = false;
    std::unique_ptr<udf::NameMaker> names;
    iso9660::VolumeNames bridgeNames;
    std::tm recordingTime{};
    std::vector<uint8_t> headerBuf;
    std::vector<uint8_t> partitionHead;  // the partition's first R sectors: anchor, reserve
    std::unique_ptr<udf::HeaderBlocks> headerBlocks;
    std::vector<uint8_t> closingAnchor;
    uint32_t partitionSectors = 0;  // Q
    uint32_t reservedSectors = 5;   // R
    uint32_t padSectors = 0;
    udf::PartitionPlan plan;
    std::vector<PatchedCopy> fakeNodes;
    std::vector<std::string> unpatchedFiles;
    int headerResult = 0;
};
