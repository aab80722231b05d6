/*
 * Measures how fast a source drive delivers blocks by extracting its tracks in order.
 * measureSourceSpeed walks the tracks and ReadTrack adds to one shared reading, so the block limit
 * and the rate span all tracks read. The limit and the cancel flag are tested between reads, so a
 * read under way is finished first.
 */
#include "GUI/CopyWindow/SourceSpeedMeasure.h"

#include <vector>

#include "Engine/Queries/DiscActions.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/CopyWindow/SourceSpeedRules.h"

namespace gui {
namespace {

// One track's reads. A track's first read also waits for the disc to spin up (the drive
// reads those blocks twice), so the clock starts after it: only the blocks of the reads that
// follow are counted against the time they took.
void ReadTrack(const SourceSpeedJob& job, uint16_t track, const std::atomic<bool>& cancel,
               const SourceSpeedProgress& progress, SourceSpeedReading& reading) {
    uint16_t blockSize = 0;
    uint32_t blockCount = 0;
    GDT_Extraction* extraction = GDT_ExtractTrack_Start(job.source, track, &blockSize, &blockCount);
    const uint32_t perRead = speedTestBlocksPerRead(blockSize);
    if (extraction == nullptr || perRead == 0 || blockCount == 0) {
        // A started extraction must be ended even if nothing can be read from it; a null one has
        // nothing to end.
        if (extraction != nullptr)
            GDT_ExtractTrack_End(extraction, false);
        return;
    }
    std::vector<uint8_t> buffer(size_t{perRead} * blockSize, 0);
    // Time from earlier tracks. With 120 ticks here, a start at 1000 and a read ending at 1030,
    // the total becomes 150; the gap between tracks is not counted.
    const uint64_t ticksBefore = reading.ticks;
    uint64_t start = 0;
    bool clockRuns = false;
    uint32_t delivered = 0;
    do {
        delivered = 0;
        GDT_ExtractTrack_Continue(extraction, perRead, buffer.data(),
                                  static_cast<uint32_t>(buffer.size()), &delivered);
        // An empty delivery ends this track only; the caller goes on to the next.
        if (delivered == 0)
            break;
        const uint64_t now = speedTestTicks();
        reading.blocks += delivered;
        if (clockRuns) {
            reading.timedBlocks += delivered;
            reading.ticks = ticksBefore + (now - start);
        } else {
            start = now;
            clockRuns = true;
        }
        // A limit of 0 reports 100 percent instead of dividing by zero.
        if (progress)
            progress(job.limit == 0 ? 100.0 : static_cast<double>(reading.blocks) * 100.0 / job.limit,
                     shownRateInX(reading.timedBlocks, reading.ticks, job.dvd));
    } while (reading.blocks <= job.limit && !cancel.load());
    GDT_ExtractTrack_End(extraction, false);
}

}  // namespace

SourceSpeedReading measureSourceSpeed(const SourceSpeedJob& job, const std::atomic<bool>& cancel,
                                      const SourceSpeedProgress& progress) {
    SourceSpeedReading reading;
    // The comparison includes equality, so even a limit of 0 starts one read.
    for (int32_t n = 1; n <= job.tracks && reading.blocks <= job.limit && !cancel.load(); ++n)
        ReadTrack(job, static_cast<uint16_t>(n), cancel, progress, reading);
    GDT_ReserveDrive(job.source, false);
    // Taken after the loop, so a cancel that arrives during the last read still marks the result.
    reading.cancelled = cancel.load();
    return reading;
}

}  // namespace gui
