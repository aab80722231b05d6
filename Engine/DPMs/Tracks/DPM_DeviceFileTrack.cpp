/*
 * Reads a track's sectors from a file or device and hands on just the part of each that belongs to
 * the track's block type. PrepareAll has to come first: for raw sectors it classifies the track
 * from its first sector and trims the length to what can be read at the end. NextBlocks then reads
 * whole sectors into the caller's buffer and packs the wanted bytes together in place. Read errors
 * end a data track, while an audio track continues with silence.
 */
#include "Engine/DPMs/Tracks/DPM_DeviceFileTrack.h"

#include <algorithm>
#include <cstring>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/Tracks/TrackSectorSource.h"

namespace {

constexpr uint32_t kRawSector = 2352;
constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr uint8_t kForm2Bit = 0x20;  // in the sub-header's submode byte

}  // namespace

DPM_DeviceFileTrack::DPM_DeviceFileTrack(const char* path, uint32_t startBlock, uint32_t blockCount,
                                         bool cooked)
    : path_(path != nullptr ? path : ""),
      source_(TrackSectorSource::Open(path, !cooked)),
      start_(startBlock),
      count_(blockCount),
      cooked_(cooked) {}

DPM_DeviceFileTrack::~DPM_DeviceFileTrack() = default;

// The first sector's sync, header and sub-header say what the track holds.
bool DPM_DeviceFileTrack::ReadKind() {
    uint8_t sector[kRawSector];
    if (source_->Read(start_, 1, kRawSector, sector) != kRawSector)
        return false;
    // Audio sectors have no sync pattern, so its absence in the first sector makes the whole track
    // audio, delivered as full 2352-byte sectors.
    audio_ = std::memcmp(sector, kSync, sizeof kSync) != 0;
    if (audio_) {
        trackMode_ = 0;
        blockSize_ = kRawSector;
        dataOffset_ = 0;
        return true;
    }
    // Byte 15, after 12 sync and 3 address bytes, is the mode; in Mode 2 the sub-header follows,
    // with its submode at byte 18.
    sectorMode_ = sector[15];
    if (sectorMode_ == 2)
        form_ = (sector[18] & kForm2Bit) ? 2 : 1;
    // Skips sync and header: Mode 1 keeps the next 2048 bytes and drops the error correction, the
    // other modes keep all 2336 that remain.
    dataOffset_ = 16;
    if (sectorMode_ == 1) {
        trackMode_ = 8;
        blockSize_ = 2048;
        return true;
    }
    trackMode_ = 9;
    blockSize_ = 2336;
    // Any other mode byte is no sector of a CD.
    return sectorMode_ == 2 || sectorMode_ == 0;
}

// Where the readable sectors end, probing the last two: a shorter file stands for run-out.
uint32_t DPM_DeviceFileTrack::ReadableCount() {
    if (count_ < 2)
        return count_;  // the first sector has been read already
    // Summed in 64 bits so that a start near the 32-bit limit cannot wrap.
    const uint64_t end = uint64_t{start_} + count_;
    uint64_t p = end - 2;
    uint8_t sectors[2 * kRawSector];
    const uint64_t whole = source_->Read(p, 2, kRawSector, sectors) / kRawSector;
    if (whole > 0) {
        p += whole;
    } else {
        // A failed two-sector read may still hide a good first sector, so each is tried alone. For
        // start 1000 and count 300 the probe begins at 1298: both readable gives 300, only the
        // first 299, neither 298.
        while (p < end && source_->Read(p, 1, kRawSector, sectors) == kRawSector)
            ++p;
    }
    return static_cast<uint32_t>(p - start_);
}

uint32_t DPM_DeviceFileTrack::PrepareAll(uint16_t* blockSize, DPM_ProgressProc, void*) {
    totalBlocks_ = 0;
    delivered_ = 0;
    if (source_ == nullptr)
        return 0;
    // Cooked sectors carry no header to classify, so the track keeps the default data values, and
    // one readable first sector is enough to accept the full count.
    if (cooked_) {
        blockSize_ = 2048;
        uint8_t sector[2048];
        if (source_->Read(start_, 1, 2048, sector) == 2048)
            totalBlocks_ = count_;
    } else {
        if (!ReadKind()) {
            engine::DiagLine("device file track: %s has no readable sector at %u", path_.c_str(),
                             start_);
            return 0;
        }
        totalBlocks_ = ReadableCount();
    }
    if (blockSize != nullptr)
        *blockSize = static_cast<uint16_t>(blockSize_);
    return totalBlocks_;
}

int DPM_DeviceFileTrack::NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                                    uint32_t* blocksDelivered) {
    if (blocksDelivered != nullptr)
        *blocksDelivered = 0;
    if (buffer == nullptr)
        return engine_error::kNoMemory;
    const uint32_t unit = SectorBytes();
    // The buffer is measured in source sectors, not delivered blocks, because raw sectors land in
    // it before packing: 4096 bytes take one 2352-byte sector, though two 2048-byte blocks would
    // fit. The inner min keeps the subtraction from wrapping.
    const uint32_t n = std::min(
        {blockCount, totalBlocks_ - std::min(delivered_, totalBlocks_), bufferBytes / unit});
    if (n == 0 || source_ == nullptr)
        return engine_error::kNone;
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t bytes = source_->Read(uint64_t{start_} + delivered_, n, unit, out);
    if (bytes == 0) {
        if (cooked_ || !audio_) {
            // Zeros in a data track would make a copy that ends "successfully" corrupt.
            engine::DiagLine("device file track: blocks from %u of %s unreadable",
                             start_ + delivered_, path_.c_str());
            return engine_error::kSourceReadFailed;
        }
        engine::DiagLine("device file track: %u blocks from %u of %s read as zeros", n,
                         start_ + delivered_, path_.c_str());
        bytes = uint64_t{n} * unit;
        std::memset(out, 0, bytes);
    }
    // A short read delivers only its whole sectors; the rest is requested again by the next call,
    // since delivered_ moves on by whole alone.
    uint32_t whole = static_cast<uint32_t>(bytes / unit);
    if (whole == 0) {
        std::memset(out + bytes, 0, unit - bytes);  // a partial sector ends in zeros
        whole = 1;
    }
    if (dataOffset_ != 0) {
        // Packing in ascending order is sound because each block moves toward the front: with
        // 2048-byte blocks, sector 1 goes from offset 2368 to 2048, ahead of any sector still to
        // be moved.
        for (uint32_t i = 0; i < whole; ++i)
            std::memmove(out + size_t{i} * blockSize_, out + size_t{i} * unit + dataOffset_,
                         blockSize_);
    }
    delivered_ += whole;
    if (blocksDelivered != nullptr)
        *blocksDelivered = whole;
    return engine_error::kNone;
}

int DPM_DeviceFileTrack::GetTrackParams(bool* audio, uint8_t* trackMode, uint8_t* sectorMode,
                                        uint8_t* form) {
    if (audio != nullptr)
        *audio = audio_;
    if (trackMode != nullptr)
        *trackMode = trackMode_;
    if (sectorMode != nullptr)
        *sectorMode = sectorMode_;
    if (form != nullptr)
        *form = form_;
    return engine_error::kNone;
}

// Takes effect only after PrepareAll, which finds the sector mode and would reset the block size
// and track mode chosen here. Sectors are still read at 2352 bytes; 2332 from offset 16 leaves out
// the last 4.
int DPM_DeviceFileTrack::SetDataBlockType(uint8_t trackMode) {
    if (sectorMode_ == 2 && trackMode == 13) {
        trackMode_ = 13;
        blockSize_ = 2332;
        dataOffset_ = 16;
    }
    return engine_error::kNone;
}
