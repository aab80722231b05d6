#include "Engine/DPMs/VideoCD/DPM_VCD_AVTrack.h"

#include <algorithm>
#include <utility>

#include "Base/EngineErrors.h"
#include "Engine/DPMs/VideoCD/XaSector.h"

namespace {

constexpr uint32_t kLeadingEmpty = 30;
constexpr uint32_t kTrailingEmpty = 45;
constexpr uint8_t kEmptyChannel = 0;
constexpr uint8_t kPackChannel = 1;

}  // namespace

DPM_VCD_AVTrack::DPM_VCD_AVTrack(bool sessionAtOnce, const char* path, uint16_t trackNumber,
                                 const MU_MPEG_Info* info)
    : sessionAtOnce_(sessionAtOnce),
      scanner_(MU_Init(path)),
      source_(path != nullptr ? path : ""),
      trackNumber_(trackNumber) {
    if (info != nullptr)
        info_ = *info;
    info_.iFrameIndex = nullptr;  // the holder's; the track never reads it
}

DPM_VCD_AVTrack::~DPM_VCD_AVTrack() {
    MU_Term(scanner_);
}

uint32_t DPM_VCD_AVTrack::PrepareAll(uint16_t* blockSize, DPM_ProgressProc, void*) {
    if (scanner_ == nullptr || blockSize == nullptr)
        return 0;
    leadingEmpty_ = kLeadingEmpty;
    trailingEmpty_ = kTrailingEmpty;
    blockSize_ = sessionAtOnce_ ? vcd::kSessionAtOnceBlock : vcd::kTrackAtOnceBlock;
    if (*blockSize != 0 && *blockSize != blockSize_)
        return 0;
    *blockSize = static_cast<uint16_t>(blockSize_);
    const uint64_t total = uint64_t{leadingEmpty_} + trailingEmpty_ + info_.audioPacks +
                           info_.videoPacks + info_.unknownPacks;
    if (total > UINT32_MAX)
        return 0;  // a record no real stream can have
    totalBlocks_ = static_cast<uint32_t>(total);
    delivered_ = 0;
    nextPackPosition_ = 0;
    ahead_.present = false;
    return totalBlocks_;
}

int DPM_VCD_AVTrack::NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                                uint32_t* blocksDelivered) {
    if (buffer == nullptr || blocksDelivered == nullptr)
        return engine_error::kBadArgument;
    *blocksDelivered = 0;
    if (delivered_ >= totalBlocks_ || blockSize_ == 0)
        return 0;
    uint32_t count = std::min({blockCount, totalBlocks_ - delivered_, bufferBytes / blockSize_});
    auto* out = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < count; ++i, ++delivered_)
        WriteBlock(out + size_t{i} * blockSize_);
    *blocksDelivered = count;
    // The packs were counted in the file as it was: one written to meanwhile is cut, one cut
    // short ends in empty sectors.
    if (delivered_ == totalBlocks_)
        ReportSourceChange(source_);
    return 0;
}

void DPM_VCD_AVTrack::WriteBlock(uint8_t* block) {
    if (delivered_ < leadingEmpty_) {
        WriteEmpty(block);
        // The last leading sector ends the record when the file has no good pack at all.
        if (delivered_ + 1 == leadingEmpty_ && !FetchNextPack())
            vcd::AddSubmodeBits(block, vcd::kSubmodeEnd);
    } else if (ahead_.present) {
        WritePack(block);
        if (!FetchNextPack())
            vcd::AddSubmodeBits(block, vcd::kSubmodeEnd);
    } else {
        WriteEmpty(block);
    }
}

void DPM_VCD_AVTrack::WriteEmpty(uint8_t* block) {
    const auto file = static_cast<uint8_t>(trackNumber_ - 1);
    vcd::StartXaBlock(block, blockSize_, {file, kEmptyChannel, vcd::kSubmodeEmpty, 0});
}

void DPM_VCD_AVTrack::WritePack(uint8_t* block) {
    const auto file = static_cast<uint8_t>(trackNumber_ - 1);
    const bool audio = ahead_.isAudio != 0;
    vcd::StartXaBlock(block, blockSize_,
                      {file, kPackChannel, audio ? vcd::kSubmodeAudio : vcd::kSubmodeVideo,
                       audio ? vcd::kCodingAudio : vcd::kCodingVideo});
    std::copy_n(ahead_.bytes, ahead_.length, block + vcd::kSubheaderBytes);
}

bool DPM_VCD_AVTrack::FetchNextPack() {
    ahead_.present = false;
    if (nextPackPosition_ < 0 || nextPackPosition_ > UINT32_MAX)
        return false;
    uint32_t length = sizeof ahead_.bytes;
    const int64_t at = MU_GetNextPack(scanner_, static_cast<uint32_t>(nextPackPosition_),
                                      ahead_.bytes, &length, &ahead_.isAudio);
    // A read that yields nothing ends the packs like the end of the file does.
    if (at < 0 || length == 0) {
        nextPackPosition_ = -1;
        return false;
    }
    // From the pack's own start: bytes skipped before it are never read twice.
    nextPackPosition_ = at + length;
    ahead_.length = length;
    ahead_.present = true;
    return true;
}
