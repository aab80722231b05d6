#pragma once
// The hybrid generator: an HFS or HFS+ volume and an ISO 9660 (optionally Joliet) volume over
// one copy of the file data. The HFS part lays out and streams the image; the ISO part's
// header is laid into the HFS extents file at byte 0x8000 and its records point into the
// HFS data area.

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/DPMs/FileSystem/DPM_FileSystem_Base.h"
#include "Engine/DPMs/ISO9660/VolumeNames.h"

class DPM_FS_ISO9660;

class DPM_FS_Hybrid : public DPM_FileSystem_Base {
  public:
    // `format`: the DataDiscFormat code; low byte 1 HFS, 2 HFS+; high byte 1 ISO 9660,
    // 2 Joliet, 3 ISO 9660 with sector 17 left empty.
    DPM_FS_Hybrid(FS_Tree* tree, uint16_t format, uint32_t sessionStart, bool appleExt,
                  bool versionSuffix, bool xa);
    ~DPM_FS_Hybrid() override;

    // 0, or -1219 when the format names no HFS or no ISO part.
    int Init() override;
    void Term() override;
    // Makes both parts; 0, -1219, or -1220 when a file is larger than a part records (the
    // file named in the log).
    int GenerateStuffsForHeaders() override;
    // The image length in 2048-byte sectors; 0 (with a log line naming the part and its
    // code) when a part is missing or cannot be laid out, or the ISO header cannot be merged.
    uint32_t PrepareAll(uint16_t* blockSize, DPM_ProgressProc progress, void* context) override;
    // The HFS part's blocks; -1212 without an HFS part.
    int NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                   uint32_t* blocksDelivered) override;
    // The HFS part's list: the ISO records name the same blocks.
    int GetFileLocList(FS_FileLocList** list) override;
    // What the HFS part, which streams the files, could not read as planned.
    const std::vector<FS_SourceProblem>& SourceProblems() const override;
    int SourceResult() const override;

    // The ISO part's descriptor names (before PrepareAll).
    void SetVolumeNames(const iso9660::VolumeNames& names);

    // The ISO part's prepared header, sector 16 first; null before a successful PrepareAll.
    const uint8_t* GetISO9660AllHeaders() const;
    // Bytes of that header; 0 before a successful PrepareAll.
    uint32_t GetISO9660HeaderSize() const;

  private:
    int PrepareParts(uint16_t* blockSize, DPM_ProgressProc progress, void* context,
                     uint32_t* total);
    int CheckForkSizes() const;

    std::unique_ptr<DPM_FS_HFSBase> hfsPart;
    std::unique_ptr<DPM_FS_ISO9660> isoPart;
    uint16_t format;
    bool bAppleExt;
    bool bVersionSuffix;
    bool bXA;
    uint32_t sessionStart;
    iso9660::VolumeNames volumeNames;
    int headerResult = 0;
};

// Whether `format` is one of the hybrids a data disc is written in: 257, 258, 513 and 514.
bool IsDataDiscHybridFormat(uint16_t format);

// The generator a data disc gets for 257, 258, 513 and 514: Apple extensions and ";1" on and
// CD-XA off whatever the burn settings say. Null for any other code.
std::unique_ptr<DPM_FS_Hybrid> MakeDataDiscHybrid(FS_Tree* tree, uint16_t format,
                                                  uint32_t sessionStart);
