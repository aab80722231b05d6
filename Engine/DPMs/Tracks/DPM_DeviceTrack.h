#pragma once
// One track of the disc in a source drive, read with READ CD (CD) or READ(12) (DVD).

#include <cstdint>
#include <optional>

#include "Engine/DPMs/DPM_Base.h"
#include "Engine/Device/DeviceTypes.h"

class DPM_DeviceTrack : public DPM_Base {
  public:
    // blockCount 0xFFFFFFFF keeps the track's own length; any other value replaces it.
    DPM_DeviceTrack(deviceRef device, uint16_t track, uint32_t blockCount);

    // 0, or -1: no device or track, the track cannot be described, or its data mode is unusable.
    int Init() override;
    // *blockSize 2332 asks for the first 2332 bytes of each Mode 2 sector; anything else
    // receives the producer's own size.
    uint32_t PrepareAll(uint16_t* blockSize, DPM_ProgressProc progress, void* context) override;
    // 0; -1129 when a block of a data track stays unreadable (GetCurrentSenseCode gives why).
    // Unreadable audio blocks read as zeros, counted; run-out reads as zeros, counted apart:
    // the run-out blocks before the run-out's end that do not read (RunOutTakesUnread: one
    // of a data track's, both of an audio track's), and two or more a data track ends in.
    int NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                   uint32_t* blocksDelivered) override;
    // The sense of the last failed command; 0.
    int GetCurrentSenseCode(MMC_SenseData* sense) override;
    // The unreadable data block that ended the track's reading.
    bool GetFailedBlock(uint32_t* block) override;
    // Any pointer may be null. startLBA is the next block to read (the track's start before any).
    virtual int GetTrackParams(uint8_t* session, bool* audio, uint8_t* trackMode,
                               uint32_t* startLBA, uint16_t* blockSize);

    // Whether the drive reads `count` blocks from `lba` as this track's sectors: the run-out
    // blocks a track written at once ends in do not read. *blank (may be null) tells whether
    // what read holds only zeros, as a recorder's run-out may read.
    bool ReadsBlocks(uint32_t lba, uint32_t count, bool* blank = nullptr);

    // Where the run-out the track can end in stops: the next track's pre-gap or the session's
    // end, which a track written at once is followed by. Without one (std::nullopt) its blocks
    // that do not read are counted as any other. Until set: an audio track's end; a data
    // track's run-out blocks are taken only where it ends in two or more that do not read.
    void SetRunOutEnd(std::optional<uint32_t> end);
    // The unreadable blocks the track ended in that were read as zeros for its run-out, and the
    // first of them.
    uint32_t RunOutBlocksTaken() const { return runOutTaken_; }
    uint32_t FirstRunOutBlockTaken() const { return firstRunOutTaken_; }

    deviceRef GetDeviceRef() const { return device_; }
    uint16_t TrackNumber() const { return track_; }
    uint32_t UnreadableBlocks() const { return unreadable_; }
    // The first audio block read as zeros; meaningful while UnreadableBlocks() is not 0.
    uint32_t FirstUnreadableBlock() const { return firstUnreadable_; }

  private:
    int16_t readData(uint32_t lba, uint8_t* buffer, uint32_t count);
    void prepareReadCDParams(bool audio, uint8_t dataMode);
    bool UsesDvdReads();
    uint8_t DataModeFromToc(uint8_t session);
    void SpinUp(uint8_t* buffer, uint32_t count);
    int ReadWithRetries(uint8_t* buffer, uint32_t* count);
    int ReadOneByOne(uint8_t* buffer, uint32_t count);
    uint32_t TrackEnd() const;
    // Where the run-out stops; nothing when the track can have none.
    std::optional<uint32_t> RunOutEnd() const;
    // The run-out blocks before `end` that do not read, `failed` one of them.
    uint32_t UnreadRunOutBlocks(uint32_t end, uint32_t failed);
    // The first of two or more unreadable blocks a data track ends in before `end` (`end` when
    // none), never before the run-out where its end is set.
    uint32_t RunOutStart(uint32_t end);
    bool IsRunOut(uint32_t lba);
    void Compact(uint8_t* buffer, uint32_t count) const;

    deviceRef device_;
    uint16_t track_;
    uint8_t sectorType_ = 0;
    uint8_t fieldByte_ = 0;
    uint32_t nextLBA_ = 0;
    uint8_t trackMode_ = 0;
    uint8_t session_ = 0;
    uint32_t delivered_ = 0;
    bool useRead12_ = false;
    MMC_SenseData sense_;
    uint16_t readSize_ = 0;
    uint16_t blockOffset_ = 0;
    bool spunUp_ = false;
    std::optional<uint32_t> runOutStart_;
    std::optional<uint32_t> runOutUnread_;
    uint32_t unreadable_ = 0;
    bool runOutPossible_ = true;
    std::optional<uint32_t> runOutEnd_;  // the track's end when not set
    uint32_t runOutTaken_ = 0;
    uint32_t firstRunOutTaken_ = 0;
    uint32_t firstUnreadable_ = 0;
    bool failed_ = false;
    uint32_t failedBlock_ = 0;
};
