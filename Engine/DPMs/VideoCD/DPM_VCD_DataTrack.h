#pragma once
// Track 1 of a Video CD 2.0 or Super Video CD: the ISO 9660 file system in its Video CD form,
// the control files a player reads, and with menus the menu stills as segment items. The whole
// track is built in memory by PrepareAll and copied out by NextBlocks.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Engine/DPMs/DPM_Base.h"
#include "Engine/DPMs/VideoCD/ControlFiles.h"
#include "Engine/DPMs/VideoCD/MPEG_TrackInfo.h"
#include "Platform/Media/Drawing/StillCanvas.h"

class DPM_VCD_DataTrack : public DPM_Base {
  public:
    // tracks: n records, copied (their I-frame indexes stay borrowed until the producer is
    // destroyed). volumeSize: the session's blocks, written into the primary volume descriptor.
    DPM_VCD_DataTrack(const char* title, bool sessionAtOnce, uint16_t n,
                      const MPEG_TrackInfo* tracks, uint32_t volumeSize, bool videoCD, bool menus);

    static uint32_t DataTrackSectors(uint16_t n, bool menus, bool videoCD);

    // 0 when the track cannot be made whole; PrepareError() then says why.
    uint32_t PrepareAll(uint16_t* blockSize, DPM_ProgressProc progress, void* context) override;
    int NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                   uint32_t* blocksDelivered) override;
    // The engine error behind a PrepareAll of 0: -1001 bad arguments, -1002 memory, -1123 a
    // still or the file system could not be made (a disc pointing at nothing). 0 otherwise.
    int PrepareError() const { return prepareError_; }

  private:
    uint32_t Fail(int error);
    uint8_t* Sector(uint32_t block);
    void WriteForm1(uint32_t firstBlock, const uint8_t* data, uint32_t bytes);
    int BuildTrack();
    int writeSegmentData();
    // Draws one still into a new canvas; -1 when the canvas cannot be made.
    int generateRawData(uint16_t movie, bool activated);
    int prepareMenuMPEG(uint16_t movie, bool activated, std::vector<uint8_t>* stream);
    void WriteSegmentItem(uint32_t item, const std::vector<uint8_t>& stream);
    void write_PSD_LOT_Data();
    int FillUpISO9660Data();
    void WriteControlFiles();

    std::string title_;
    bool sessionAtOnce_;
    std::vector<MPEG_TrackInfo> records_;
    std::span<const MPEG_TrackInfo> movies_;
    uint32_t volumeSize_;
    bool videoCD_;
    bool menus_;
    vcd::DiscPlan plan_;
    std::vector<uint8_t> track_;
    std::vector<uint32_t> itemSectors_;
    std::unique_ptr<platform::media::StillCanvas> canvas_;  // the last still drawn
    uint32_t psdBytes_ = 0;
    uint32_t delivered_ = 0;
    int prepareError_ = 0;
};
