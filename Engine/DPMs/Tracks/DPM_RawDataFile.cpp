/*
 * Feeds fixed-size blocks from a regular file's stream or a block device's descriptor, whichever
 * the constructor managed to open. The constructor settles the block count; PrepareAll turns it
 * into the total and blocksLeft_, from which NextBlocks derives how far delivery has got. Reads
 * are sequential, through the stream's own position or devicePosition_. Raw sectors are read whole
 * into the caller's buffer and shrunk there.
 */
#include "Engine/DPMs/Tracks/DPM_RawDataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/Tracks/BlocksThatFit.h"
#include "Platform/Files/ForkStream.h"

namespace {

constexpr uint32_t kRawSector = 2352;
constexpr uint32_t kSyncAndHeader = 16;

bool IsStrippedSize(uint32_t blockSize) {
    return blockSize == 2048 || blockSize == 2332 || blockSize == 2336;
}

}  // namespace

DPM_RawDataFile::DPM_RawDataFile(const char* path, uint32_t blockSize, uint32_t blockCount,
                                 uint64_t startOffset, uint32_t sourceSectorSize)
    : blockCount_(blockCount), sourceSectorSize_(sourceSectorSize) {
    blockSize_ = blockSize;
    // A constructor cannot return an error, so a failure here just leaves nothing open; PrepareAll
    // then reports 0 blocks and NextBlocks kGeneratorNoSource.
    struct stat st {};
    if (path == nullptr || ::stat(path, &st) != 0)
        return;
    if (S_ISBLK(st.st_mode))
        OpenDevice(path, startOffset);
    else if (S_ISREG(st.st_mode))  // never a pipe or a terminal, which could hang a burn
        OpenFile(path, startOffset);
}

DPM_RawDataFile::~DPM_RawDataFile() = default;

void DPM_RawDataFile::OpenDevice(const std::string& path, uint64_t startOffset) {
    if (startOffset != 0 || blockCount_ == 0) {
        engine::DiagLine("raw data: %s is a device, read only whole and for a known count",
                         path.c_str());
        return;
    }
    file_ = platform::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

void DPM_RawDataFile::OpenFile(const std::string& path, uint64_t startOffset) {
    auto source = std::make_unique<TrackSourceFile>(path);
    platform::files::ForkStream* fork = source->Stream();
    if (fork == nullptr)
        return;
    source_ = std::move(source);
    const uint64_t size = fork->Length();
    if (size == 0)
        return;
    const uint32_t unit = UnitBytes();
    if (blockCount_ == 0 && unit != 0 && size > startOffset) {
        // Rounds up so that a partial last unit still counts: 5000 bytes from offset 0 in units of
        // 2048 give 3 blocks, the last one filled up with zeros when it is read.
        const uint64_t units = (size - startOffset + unit - 1) / unit;
        blockCount_ = static_cast<uint32_t>(std::min<uint64_t>(units, UINT32_MAX));
    }
    if (startOffset != 0)
        fork->Seek(static_cast<int64_t>(std::min<uint64_t>(startOffset, INT64_MAX)), 0);
}

uint32_t DPM_RawDataFile::UnitBytes() const {
    return sourceSectorSize_ == kRawSector ? kRawSector : blockSize_;
}

uint32_t DPM_RawDataFile::PrepareAll(uint16_t* blockSize, DPM_ProgressProc, void*) {
    if (!file_.IsOpen() && Fork() == nullptr)
        return 0;
    if (blockSize != nullptr) {
        if (*blockSize != 0)
            blockSize_ = *blockSize;
        else
            *blockSize = static_cast<uint16_t>(blockSize_);
    }
    totalBlocks_ = blockCount_;
    blocksLeft_ = totalBlocks_;
    return totalBlocks_;
}

uint32_t DPM_RawDataFile::SetTotalBlocks(uint32_t blocks) {
    // Progress is worked out against the old total, before the base takes the new one. With 100
    // blocks and 40 left, 60 are out: a new total of 80 leaves 20, and one of 50 leaves 0 instead
    // of wrapping.
    const uint32_t delivered = totalBlocks_ - std::min(blocksLeft_, totalBlocks_);
    blocksLeft_ = blocks - std::min(delivered, blocks);
    return DPM_Base::SetTotalBlocks(blocks);
}

size_t DPM_RawDataFile::ReadSource(uint8_t* out, size_t bytes) {
    if (platform::files::ForkStream* fork = Fork())
        return fork->Read(out, bytes);
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(file_.Get(), out + done, bytes - done,
                                  static_cast<off_t>(devicePosition_ + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    devicePosition_ += done;
    return done;
}

void DPM_RawDataFile::StripSectors(uint8_t* buffer, uint32_t count) const {
    // Working upwards in place never overwrites a sector still to be moved, because each block
    // lands below its source: with 2048-byte blocks, block 1 moves from offset 2368 to 2048. The
    // ranges can overlap, as they do for block 0, hence memmove.
    for (uint32_t i = 0; i < count; ++i)
        std::memmove(buffer + size_t{i} * blockSize_,
                     buffer + size_t{i} * kRawSector + kSyncAndHeader, blockSize_);
}

int DPM_RawDataFile::NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                                uint32_t* blocksDelivered) {
    if (blocksDelivered != nullptr)
        *blocksDelivered = 0;
    if (buffer == nullptr)
        return engine_error::kNoMemory;
    if (!file_.IsOpen() && Fork() == nullptr)
        return engine_error::kGeneratorNoSource;
    const uint32_t unit = UnitBytes();
    // The buffer must hold the source units and not just the results: 10 blocks of 2048 from raw
    // sectors take 23520 bytes before stripping leaves 20480.
    const uint32_t n =
        std::min({blockCount, blocksLeft_, BlocksThatFit(bufferBytes, std::max(unit, blockSize_))});
    if (n == 0)
        return engine_error::kNone;
    auto* out = static_cast<uint8_t*>(buffer);
    const size_t wanted = size_t{n} * unit;
    const uint32_t delivered = totalBlocks_ - std::min(blocksLeft_, totalBlocks_);
    // After LimitSourceBlocks(100), with 95 blocks delivered and n at 10, only 5 are read from the
    // source and the other 5 come out as zeros.
    const uint32_t held = sourceBlocks_ > delivered ? std::min(n, sourceBlocks_ - delivered) : 0;
    const size_t got = ReadSource(out, size_t{held} * unit);
    // What the source lacks reads as zeros; a copy never stops for a short image.
    std::memset(out + got, 0, wanted - got);
    if (got != 0 && unit == kRawSector && IsStrippedSize(blockSize_))
        StripSectors(out, n);
    blocksLeft_ -= n;
    if (blocksDelivered != nullptr)
        *blocksDelivered = n;
    // Its length was fixed from the file as planned: one written to meanwhile is cut, one cut
    // short ends in zeros.
    if (blocksLeft_ == 0 && source_)
        ReportSourceChange(*source_);
    return engine_error::kNone;
}
