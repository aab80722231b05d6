#pragma once
// One audio file as 2352-byte CD-DA blocks (16-bit little-endian stereo at 44.1 kHz),
// optionally scaled by a gain. At least 300 blocks, silence after the decoded audio. A file
// that changed while it was decoded is told in SourceProblems() once the last block is out.

#include <cstdint>
#include <memory>
#include <string>

#include "Engine/DPMs/DPM_Base.h"
#include "Engine/DPMs/TrackSourceFile.h"

class MP3Reader;

class DPM_Audio_Base : public DPM_Base {
  public:
    DPM_Audio_Base(const char* path, float gain);
    ~DPM_Audio_Base() override;

    // Makes the decoder; -1216 for an empty path.
    int Init() override;
    void Term() override;
    // 0 without blockSize or when the file cannot be decoded; else the blocks, *blockSize 2352.
    uint32_t PrepareAll(uint16_t* blockSize, DPM_ProgressProc progress, void* context) override;
    // 0 (a source that ends early pads with silence); -1001 without a buffer or count pointer;
    // -1322 when the source cannot be read on.
    int NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                   uint32_t* blocksDelivered) override;

  private:
    struct DecoderCloser {
        void operator()(MP3Reader* decoder) const;
    };

    std::string path_;
    std::unique_ptr<MP3Reader, DecoderCloser> decoder_;
    std::unique_ptr<TrackSourceFile> source_;  // opened with the decoder
    uint32_t remaining_ = 0;
    float gain_;
};
