#pragma once
// The ISO 9660 generator, with an optional Joliet tree, CD-XA fields, Apple extensions and
// the DVD-Video bridge and Video CD forms. PrepareAll plans the image and builds the header
// area in memory; NextBlocks streams 16 zero sectors, the header area, then the file data in
// the order of the file location table.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/DPMs/FileSystem/DPM_FileSystem_Base.h"
#include "Engine/DPMs/ISO9660/DirQueue.h"
#include "Engine/DPMs/ISO9660/DirectoryRecord.h"
#include "Engine/DPMs/ISO9660/SectorPlan.h"
#include "Engine/DPMs/ISO9660/VolumeDescriptor.h"
#include "Engine/DPMs/ISO9660/VolumeNames.h"

class DPM_FS_ISO9660 : public DPM_FileSystem_Base {
  public:
    using ISOFormat = iso9660::ISOFormat;

    // Record kinds of WriteDirectory.
    enum RecordKind : int8_t {
        kAssociatedFork = 1,  // a file's resource fork as an associated file
        kDataFork = 2,
        kChildFolder = 3,
        kSelf = 4,    // the directory itself
        kParent = 5,  // the directory's parent (the root's is the root)
    };

    DPM_FS_ISO9660(FS_Tree* tree, ISOFormat format, uint32_t sessionStart, bool appleExt,
                   bool versionSuffix, bool xa);
    ~DPM_FS_ISO9660() override;

    int Init() override;
    void Term() override;
    uint32_t PrepareAll(uint16_t* blockSize, DPM_ProgressProc progress, void* context) override;
    int NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                   uint32_t* blocksDelivered) override;
    int GenerateStuffsForHeaders() override;
    int GetFileLocList(FS_FileLocList** list) override;

    // Bytes of the header area from sector 16; valid after GenerateStuffsForHeaders.
    uint32_t GetISO9660HeaderSize() const;
    // Hybrid and bridge users place the data area themselves (after GenerateStuffsForHeaders).
    void SetDataAreaOffset(uint32_t bytes);
    void SetFileLocTable(FS_FileLocTable* table);
    // First sector (session-relative) of a folder's extent in the ISO 9660 (format 0) or
    // Joliet (format 2) tree; 0 when it has none.
    uint32_t GetNodeLBN(const FS_Node* folder, uint32_t* sectors, ISOFormat format) const;
    // The header area, sector 16 first; null before PrepareAll.
    const uint8_t* GetISO9660AllHeaders() const;
    void SetVCD(bool on);
    // The project's descriptor names (before PrepareAll); the Video CD form keeps its own and
    // the bridge form leaves the system identifier blank.
    void SetVolumeNames(const iso9660::VolumeNames& names);

    // Writes one record of `node` at `record`; 0, -1001 or -1002 (no matching table entry).
    int WriteDirectory(uint8_t* record, FS_Node* node, std::string_view identifier, int8_t kind,
                       ISOFormat format, bool withoutXA);

  private:
    int BuildDirQueue();
    int BuildDirQueue_Joliet();
    int CheckForkSizes() const;
    void CalculateTablesSize();
    iso9660::RecordOptions Options() const;
    bool HasAssociatedRecord(const FS_Node* file) const;
    FS_FileLocTable* LocTable();
    const FS_FileLoc* FindLoc(const FS_Node* node);

    iso9660::VolumeDescriptorFields DescriptorFields(const iso9660::TreeLayout& layout,
                                                     ISOFormat format, uint8_t* root);
    const std::string& SystemText() const;
    void CreatePVD();
    void CreateSVD();
    void CreateVDT();
    void CreatePT(const iso9660::DirQueue& queue, const iso9660::TreeLayout& layout);
    // 0, or the error of a record that cannot be written (its item is named in the
    // diagnostics): a directory never holds a hole, which would end it for every reader.
    int CreateDT(const iso9660::DirQueue& queue, ISOFormat format);
    int NodeToDirRecBlk(uint8_t* extent, uint32_t* offset, const iso9660::NamedChild& child,
                        ISOFormat format);
    uint8_t* SectorInHeader(uint32_t sector);
    uint32_t FillImage(uint64_t position, uint8_t* out, uint32_t bytes) override;

    std::string volumeID;
    std::string systemID;
    iso9660::VolumeNames volumeNames;  // empty names: the descriptors' defaults
    std::tm creationTime{};
    std::tm modificationTime{};
    std::tm folderTime{};  // folders' record date
    bool bVCD = false;
    bool bAppleExt;
    bool bVersionSuffix;
    bool bXA;
    bool bUDFBridge = false;
    ISOFormat isoFormat;
    iso9660::DirQueue isoDirs;
    iso9660::DirQueue jolietDirs;
    iso9660::SectorPlan plan;
    FS_FileLocTable* externalLocTable = nullptr;
    std::vector<uint8_t> headerBuf;
    uint32_t dataAreaStart = 0;
    int headerResult = 0;
    bool bPrepared = false;  // the plan is streamed once; it is never made again
};
