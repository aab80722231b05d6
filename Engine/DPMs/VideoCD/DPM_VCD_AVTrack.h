#pragma once
// One movie of a Video CD or Super Video CD as a track: 30 empty sectors, one Mode 2 Form 2
// sector per good pack of the program stream, 45 empty sectors. A movie that changed while its
// packs were read is told in SourceProblems() once the last block is out.

#include <cstdint>

#include "Engine/DPMs/DPM_Base.h"
#include "Engine/DPMs/TrackSourceFile.h"
#include "Engine/MPEG/MU_MPEG.h"

class DPM_VCD_AVTrack : public DPM_Base {
  public:
    // info: the movie's record from a full walk (copied); its counts fix the track length.
    DPM_VCD_AVTrack(bool sessionAtOnce, const char* path, uint16_t trackNumber,
                    const MU_MPEG_Info* info);
    ~DPM_VCD_AVTrack() override;

    uint32_t PrepareAll(uint16_t* blockSize, DPM_ProgressProc progress, void* context) override;
    int NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                   uint32_t* blocksDelivered) override;

  private:
    // The pack after the one being written, read ahead so that the last pack's sector gets
    // its end bits before it is handed out.
    struct Lookahead {
        bool present = false;
        uint32_t length = 0;
        int isAudio = 0;
        uint8_t bytes[kMU_MaxPackBytes];
    };

    void WriteBlock(uint8_t* block);
    void WriteEmpty(uint8_t* block);
    void WritePack(uint8_t* block);
    // Reads the next good pack into the lookahead; false once the packs are exhausted.
    bool FetchNextPack();

    bool sessionAtOnce_;
    uint32_t leadingEmpty_ = 0;
    uint32_t trailingEmpty_ = 0;
    uint32_t delivered_ = 0;
    MURef scanner_ = nullptr;
    TrackSourceFile source_;  // opened with the scanner
    uint16_t trackNumber_;
    int64_t nextPackPosition_ = 0;  // -1 once the packs are exhausted
    MU_MPEG_Info info_{};
    Lookahead ahead_;
};
