#pragma once
// One track of an open own-format image, block by block, optionally stripped to the 2048 user
// bytes behind a Mode 2 subheader or to the first 2332 bytes. The image is borrowed and may be
// shared with the producers of its other tracks, read one after another. An image file that
// changed while it was read is told in SourceProblems() once the track's last block is out, or
// where a block it lost could not be read.

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/DPMs/DPM_Base.h"
#include "Engine/DPMs/TrackSourceFile.h"

class CDImageFile;

class DPM_ImageFileTrack : public DPM_Base {
  public:
    DPM_ImageFileTrack(CDImageFile* image, uint16_t track);

    // The track's stored blocks, in its stored block size; 0 without an image or track.
    // Switches any filter off.
    uint32_t PrepareAll(uint16_t* blockSize, DPM_ProgressProc progress, void* context) override;
    // -1001 without an image, buffer, count or count pointer; else 0. Blocks beyond the
    // stored ones (a raised total) are zeros; a stored block that cannot be read ends the
    // delivery there, never replaced by zeros (an image cut short since planning is told).
    int NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                   uint32_t* blocksDelivered) override;

    // Each switches its filter on, whatever the argument, and sets the block size. Stored
    // blocks of any larger size give the same bytes; smaller ones are delivered whole,
    // zero-filled.
    virtual void SetFilterTo2048(bool on);
    virtual void SetFilterTo2332(bool on);

  private:
    uint32_t ReadStored(uint8_t* out, uint32_t count);
    uint32_t ReadFiltered(uint8_t* out, uint32_t count);
    void CopyWindow(uint8_t* out) const;

    CDImageFile* image_;
    uint16_t track_;
    bool filter2048_ = false;
    bool filter2332_ = false;
    uint32_t storedBlocks_ = 0;
    uint32_t storedBlockSize_ = 0;
    uint32_t delivered_ = 0;
    std::vector<uint8_t> scratch_;
    std::unique_ptr<TrackSourceFile> source_;  // the image's file, as planned
};
