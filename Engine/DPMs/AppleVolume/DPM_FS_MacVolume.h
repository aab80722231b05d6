#pragma once
// What the HFS and HFS+ generators share: an image of a header area built in memory, the
// data area streamed from the files, and a tail holding the alternate volume header, all
// behind the Apple partition map; and the merging of a hybrid's ISO 9660 header.

#include <cstdint>
#include <vector>

#include "Engine/DPMs/FileSystem/DPM_FileSystem_Base.h"

class DPM_FS_MacVolume : public DPM_FS_HFSBase {
  public:
    DPM_FS_MacVolume(FS_Tree* tree, uint32_t sessionStart);

    int Init() override { return 0; }
    // Releases the header area and empties the file location table.
    void Term() override;

    void SetISO9660HeaderSize(uint32_t bytes) override;
    uint32_t GetDataAreaOffset() override;
    // 0; -1001 null; -1002 before the header area exists; -1215 a size other than the
    // announced one, or one the header area has no room for at byte 0x8000.
    int CombineISO9660Header(const void* iso, uint32_t bytes) override;
    // The image length in 2048-byte sectors; 0 (with a log line) when the volume cannot be
    // laid out, the block size is refused or the producer was prepared before.
    uint32_t PrepareAll(uint16_t* blockSize, DPM_ProgressProc progress, void* context) override;
    int NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                   uint32_t* blocksDelivered) override;

  protected:
    static constexpr uint32_t kVolumeHeaderAt = 0x4C00;

    // Builds the header area when header generation left it to preparation; 0 or a code.
    virtual int BuildHeaderArea() { return 0; }
    // Image bytes from the start up to the end of the data area, and of the whole image.
    virtual uint64_t DataEnd() const = 0;
    virtual uint64_t ImageBytes() const = 0;
    // 0 for HFS, 1 for HFS+ (driver descriptor).
    virtual uint16_t DeviceId() const = 0;
    virtual const char* VolumeKind() const = 0;
    uint32_t FillImage(uint64_t position, uint8_t* out, uint32_t bytes) override;

    // The image's dates as seconds since 1904, local and UTC: one reading for the whole image.
    uint32_t ImageDateLocal() const;
    uint32_t ImageDateUTC() const;

    uint32_t isoHeaderSize = 0;
    uint32_t headerSize = 0;
    std::vector<uint8_t> header;
    int headerResult = 0;
    bool bPrepared = false;

  private:
    const int64_t imageDate;  // Unix seconds
};
