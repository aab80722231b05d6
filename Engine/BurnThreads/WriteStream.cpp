#include "Engine/BurnThreads/WriteStream.h"

#include <algorithm>

#include "Engine/BurnThreads/IdleWait.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/DriveDigests/DriveDigests.h"
#include "Engine/Writers/CDWriterEx.h"

bool CacheReadyToBegin(const myBP_Pack& pack) {
    return pack.dstCount == 1 ? pack.bCacheFull.load() : pack.bCacheFilled.load();
}

// A single recorder begins each stream with a full cache, for a long burst; once it records,
// it takes whatever has arrived: waiting for the whole cache to fill again would let its own
// buffer run dry whenever reading falls behind for a moment. Several recorders wait only for
// the first fill, so a source that fails early fails before any disc was touched.
bool WriteStream::MayTake(bool streaming) const {
    return (pack_.dstCount == 1 ? streaming : began_) || CacheReadyToBegin(pack_);
}

// The next block for this destination, waiting while there is none yet; false with the
// outcome set when the stream has to end.
bool WriteStream::NextBlock(CacheBlock* block, StreamOutcome* outcome, bool streaming) {
    BP_RuntimeSharedData& shared = pack_.shared;
    for (;;) {
        if (writer_.bForceQuit.load(std::memory_order_acquire)) {
            outcome->end = StreamEnd::kQuit;
            return false;
        }
        const uint64_t seen = pack_.cache->Changes();
        // Read before looking at the cache: once reading is done, an empty cache stays empty.
        const bool readDone = shared.bReadDone.load(std::memory_order_acquire);
        if (readDone)
            pack_.bCacheFull.store(true);
        // Before the stop: a reading that fails stops the burn before it marks the cache full.
        const bool mayTake = MayTake(streaming);
        const bool stopped = shared.bAbort.load(std::memory_order_acquire);
        if (!stopped && mayTake && pack_.cache->Popup_Data(dev_, block) == 0 &&
            block->dataBytes != 0) {
            began_ = true;
            return true;
        }
        if (readDone) {
            outcome->end = StreamEnd::kShort;
            return false;
        }
        if (!stopped)
            pack_.bCacheFull.store(false);
        const bool full = pack_.bCacheFull.load();
        IdleUntil([&] {
            return pack_.cache->Changes() != seen || pack_.bCacheFull.load() != full ||
                   MayTake(streaming) != mayTake ||
                   shared.bAbort.load(std::memory_order_acquire) != stopped ||
                   shared.bReadDone.load(std::memory_order_acquire) ||
                   writer_.bForceQuit.load(std::memory_order_acquire);
        });
    }
}

int16_t WriteStream::WriteZeros(uint32_t blocks, uint32_t blockSize) {
    const size_t bytes = size_t{blocks} * blockSize;
    if (zeros_.size() < bytes)
        zeros_.assign(bytes, 0);
    return CDWriterEx_WriteCD(handle_, zeros_.data(), static_cast<uint16_t>(blocks),
                              static_cast<uint16_t>(blockSize), &writer_.bForceQuit);
}

// With `roundTo`, the data's last partial packet goes out with its padding in one write: a
// restricted-overwrite disc takes whole packets only.
int16_t WriteStream::WriteBlock(const CacheBlock& block, uint32_t blocks, uint32_t pad,
                                uint32_t roundTo) {
    const uint32_t tail = roundTo != 0 && pad != 0 ? blocks % roundTo : 0;
    if (blocks > tail) {
        if (int16_t rc =
                CDWriterEx_WriteCD(handle_, block.buffer, static_cast<uint16_t>(blocks - tail),
                                   static_cast<uint16_t>(block.sectorSize), &writer_.bForceQuit))
            return rc;
    }
    if ((tail == 0 && pad == 0) || writer_.bForceQuit.load(std::memory_order_acquire))
        return 0;
    if (tail == 0)
        return WriteZeros(pad, block.sectorSize);
    const size_t size = block.sectorSize;
    std::vector<uint8_t> packet((size_t{tail} + pad) * size, 0);
    std::copy_n(block.buffer + size_t{blocks - tail} * size, size_t{tail} * size, packet.data());
    return CDWriterEx_WriteCD(handle_, packet.data(), static_cast<uint16_t>(tail + pad),
                              static_cast<uint16_t>(size), &writer_.bForceQuit);
}

void WriteStream::ReportUsage(uint32_t bonus) {
    pack_.shared.appCacheUsage.store(CacheUsagePercent(*pack_.cache, bonus));
    if (pack_.dstCount != 1)
        return;  // a drive's buffer means little while others hold the pace
    const bool showsBuffer =
        writer_.mediaProfile <= media_profile::kDvdRom || writer_.actualBurnSpeed.load() == 1;
    writer_.driveCacheUsage.store(showsBuffer ? getDriveCacheUsage(dev_) : 100);
}

StreamOutcome WriteStream::Run(const StreamPlan& plan) {
    StreamOutcome outcome;
    int64_t remaining = plan.blocks;
    while (remaining > 0) {
        CacheBlock block;
        if (!NextBlock(&block, &outcome, remaining != plan.blocks))
            break;
        const uint32_t n =
            static_cast<uint32_t>(std::min<int64_t>(block.dataBytes / block.sectorSize, remaining));
        uint32_t pad = 0;
        if (n == remaining) {
            pad = plan.padBlocks;
            if (plan.roundTo != 0)
                pad += (plan.roundTo - n % plan.roundTo) % plan.roundTo;
        }
        const int32_t startAddr = handle_->nextWriteAddr;
        const int16_t rc = WriteBlock(block, n, pad, plan.roundTo);
        pack_.cache->Push_Empty(dev_, &block);
        if (rc != 0) {
            // What the drive took of this block before the failure is on the medium.
            writer_.sectorsWritten.fetch_add(static_cast<uint32_t>(
                std::clamp<int64_t>(int64_t{handle_->nextWriteAddr} - startAddr, 0, n)));
            outcome.end = StreamEnd::kWriteFailed;
            outcome.code = rc;
            break;
        }
        // The writer answers 0 also when the stop cut the write short: not counted, so a
        // track of which nothing was counted is not closed.
        if (writer_.bForceQuit.load(std::memory_order_acquire)) {
            outcome.end = StreamEnd::kQuit;
            break;
        }
        remaining -= n;
        writer_.sectorsWritten.fetch_add(plan.countPadding ? n + pad : n);
        ReportUsage(plan.usageBonus);
    }
    outcome.blocksLeft = remaining;
    return outcome;
}
