#pragma once
// One track read through a device node or an image file: 2048-byte cooked sectors, or
// 2352-byte raw sectors whose kind the first sector's header tells.

#include <cstdint>
#include <memory>
#include <string>

#include "Engine/DPMs/DPM_Base.h"

class TrackSectorSource;

class DPM_DeviceFileTrack : public DPM_Base {
  public:
    DPM_DeviceFileTrack(const char* path, uint32_t startBlock, uint32_t blockCount, bool cooked);
    ~DPM_DeviceFileTrack() override;

    // The readable length (a track's last two sectors may be unreadable run-out); 0 when the
    // start cannot be read. *blockSize receives the block size.
    uint32_t PrepareAll(uint16_t* blockSize, DPM_ProgressProc progress, void* context) override;
    // 0; blocks that cannot be read are delivered as zeros. -1002 for a null buffer.
    int NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                   uint32_t* blocksDelivered) override;
    // Any pointer may be null; 0.
    virtual int GetTrackParams(bool* audio, uint8_t* trackMode, uint8_t* sectorMode, uint8_t* form);
    // 13 on a Mode 2 track delivers 2332-byte blocks (sub-header and user data); anything
    // else changes nothing. 0.
    virtual int SetDataBlockType(uint8_t trackMode);

  private:
    bool ReadKind();
    uint32_t ReadableCount();
    uint32_t SectorBytes() const { return cooked_ ? 2048 : 2352; }

    std::string path_;
    std::unique_ptr<TrackSectorSource> source_;
    uint32_t start_;
    uint32_t count_;
    uint32_t delivered_ = 0;
    bool audio_ = false;
    uint8_t sectorMode_ = 1;
    uint8_t form_ = 1;
    uint8_t trackMode_ = 8;
    bool cooked_;
    uint16_t dataOffset_ = 0;
};
