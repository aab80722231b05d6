#pragma once
// Raw blocks of a disk-image file or a block device (a loop device, say), optionally stripping
// raw 2352-byte sectors to what follows their sync and header. A file that changed while it was
// read is told in SourceProblems() once the last block is out.

#include <cstdint>
#include <memory>
#include <string>

#include "Base/UniqueFd.h"
#include "Engine/DPMs/DPM_Base.h"
#include "Engine/DPMs/TrackSourceFile.h"

namespace platform::files {
class ForkStream;
}

class DPM_RawDataFile : public DPM_Base {
  public:
    // A block device is opened only from its start and for a known count. For a file, a count
    // of 0 becomes the source units from startOffset to the end. sourceSectorSize 2352 means
    // the source holds raw sectors whose first 16 bytes are dropped.
    DPM_RawDataFile(const char* path, uint32_t blockSize, uint32_t blockCount, uint64_t startOffset,
                    uint32_t sourceSectorSize);
    ~DPM_RawDataFile() override;

    // 0 when nothing is open; a non-zero *blockSize replaces the block size, 0 receives it.
    uint32_t PrepareAll(uint16_t* blockSize, DPM_ProgressProc progress, void* context) override;
    // 0; -1002 for a null buffer; -1212 when nothing is open. A short source reads as zeros.
    int NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                   uint32_t* blocksDelivered) override;
    // A cut or raised length also bounds what is still delivered (zeros past the source).
    uint32_t SetTotalBlocks(uint32_t blocks) override;
    // Blocks after the first `blocks` read as zeros: silence the source file does not hold.
    void LimitSourceBlocks(uint32_t blocks) { sourceBlocks_ = blocks; }

  private:
    void OpenDevice(const std::string& path, uint64_t startOffset);
    void OpenFile(const std::string& path, uint64_t startOffset);
    uint32_t UnitBytes() const;
    platform::files::ForkStream* Fork() const { return source_ ? source_->Stream() : nullptr; }
    size_t ReadSource(uint8_t* out, size_t bytes);
    void StripSectors(uint8_t* buffer, uint32_t count) const;

    platform::UniqueFd file_;
    std::unique_ptr<TrackSourceFile> source_;  // a file, read through its stream
    uint64_t devicePosition_ = 0;
    uint32_t blockCount_ = 0;
    uint32_t blocksLeft_ = 0;
    uint32_t sourceSectorSize_ = 0;
    uint32_t sourceBlocks_ = UINT32_MAX;
};
