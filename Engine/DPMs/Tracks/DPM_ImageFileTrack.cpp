/*
 * Delivers the blocks of one stored track from a borrowed image that is read in sequence at a
 * shared position. PrepareAll takes the block count and size from the image and clears the
 * filters, so a filter has to be switched on after it. NextBlocks reads straight into the caller's
 * buffer, or block by block through scratch_ when a filter is on, and adds zero blocks for a total
 * raised above the stored count.
 */
#include "Engine/DPMs/Tracks/DPM_ImageFileTrack.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Base/EngineErrors.h"
#include "Engine/DPMs/Tracks/BlocksThatFit.h"
#include "Engine/DiscImage/CDImageFile.h"

namespace {

constexpr uint32_t kSubheaderBytes = 8;

}  // namespace

DPM_ImageFileTrack::DPM_ImageFileTrack(CDImageFile* image, uint16_t track)
    : image_(image), track_(track) {}

uint32_t DPM_ImageFileTrack::PrepareAll(uint16_t* blockSize, DPM_ProgressProc, void*) {
    if (image_ == nullptr)
        return 0;
    unsigned long stored = 0;
    storedBlocks_ = image_->OpenTrack(track_, &stored);
    storedBlockSize_ = static_cast<uint32_t>(stored);
    blockSize_ = storedBlockSize_;
    totalBlocks_ = storedBlocks_;
    filter2048_ = filter2332_ = false;
    if (blockSize != nullptr)
        *blockSize = static_cast<uint16_t>(blockSize_);
    // Zero also makes the next NextBlocks open the track again, so a repeated PrepareAll restarts
    // delivery from the first block.
    delivered_ = 0;
    source_.reset();
    if (!image_->Path().empty())
        source_ = std::make_unique<TrackSourceFile>(image_->Path());
    return totalBlocks_;
}

void DPM_ImageFileTrack::SetFilterTo2048(bool) {
    filter2048_ = true;
    filter2332_ = false;
    blockSize_ = 2048;
}

void DPM_ImageFileTrack::SetFilterTo2332(bool) {
    filter2332_ = true;
    filter2048_ = false;
    blockSize_ = 2332;
}

uint32_t DPM_ImageFileTrack::ReadStored(uint8_t* out, uint32_t count) {
    return static_cast<uint32_t>(image_->ReadData(out, count));
}

void DPM_ImageFileTrack::CopyWindow(uint8_t* out) const {
    // With the 2048 filter, a 2336-byte stored block gives its bytes 8 to 2055, while a 2048-byte
    // one is copied from byte 0. A 2000-byte one is copied whole and followed by 48 zeros.
    const uint32_t offset = storedBlockSize_ > blockSize_ && filter2048_ ? kSubheaderBytes : 0;
    const uint32_t available = storedBlockSize_ > offset ? storedBlockSize_ - offset : 0;
    const uint32_t copied = std::min(available, blockSize_);
    std::memcpy(out, scratch_.data() + offset, copied);
    std::memset(out + copied, 0, blockSize_ - copied);
}

uint32_t DPM_ImageFileTrack::ReadFiltered(uint8_t* out, uint32_t count) {
    scratch_.resize(storedBlockSize_);
    uint32_t read = 0;
    // A stored block can be wider than its slot in out, so each goes through scratch_ singly; a
    // failed read ends the loop with the count of blocks before it.
    for (; read < count && image_->ReadData(scratch_.data(), 1) == 1; ++read)
        CopyWindow(out + size_t{read} * blockSize_);
    return read;
}

int DPM_ImageFileTrack::NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                                   uint32_t* blocksDelivered) {
    if (blocksDelivered != nullptr)
        *blocksDelivered = 0;
    if (image_ == nullptr || buffer == nullptr || blockCount == 0 || blocksDelivered == nullptr)
        return engine_error::kBadArgument;
    // Other producers of the same image may have moved the shared position since planning.
    if (delivered_ == 0)
        image_->OpenTrack(track_, nullptr);
    const uint32_t left = totalBlocks_ > delivered_ ? totalBlocks_ - delivered_ : 0;
    // Say 100 blocks are stored, the total was raised to 110, 96 are delivered and 8 requested
    // with room for them: left is 14, count 8, storedLeft 4, so 4 are read and 4 zeroed. If only 3
    // can be read, 3 are delivered and nothing is zeroed.
    const uint32_t count = std::min({blockCount, left, BlocksThatFit(bufferBytes, blockSize_)});
    const uint32_t storedLeft = storedBlocks_ > delivered_ ? storedBlocks_ - delivered_ : 0;
    const uint32_t toRead = std::min(count, storedLeft);
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t read = 0;
    if (toRead > 0)
        read = filter2048_ || filter2332_ ? ReadFiltered(out, toRead) : ReadStored(out, toRead);
    uint32_t delivered = read;
    // Zeros only stand for blocks beyond the stored ones, never for a failed read.
    if (read == toRead) {
        std::memset(out + size_t{read} * blockSize_, 0, size_t{count - read} * blockSize_);
        delivered = count;
    }
    delivered_ += delivered;
    *blocksDelivered = delivered;
    // The blocks were counted in the image as it was: one written to meanwhile keeps them, one
    // cut short ends the delivery where it ends.
    if (source_ && (delivered < count || (delivered != 0 && delivered_ == totalBlocks_)))
        ReportSourceChange(*source_);
    return engine_error::kNone;
}
