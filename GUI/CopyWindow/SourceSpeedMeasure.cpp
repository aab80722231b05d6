#include "GUI/CopyWindow/SourceSpeedMeasure.h"

#include <vector>

#include "Engine/Queries/DiscActions.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/CopyWindow/SourceSpeedRules.h"

namespace gui {
namespace {

struct Clocking {
    uint64_t start = 0;
    uint64_t end = 0;
};

// One track's reads.
void ReadTrack(const SourceSpeedJob& job, uint16_t track, const std::atomic<bool>& cancel,
               const SourceSpeedProgress& progress, SourceSpeedReading& reading, Clocking& clock) {
    uint16_t blockSize = 0;
    uint32_t blockCount = 0;
    GDT_Extraction* extraction = GDT_ExtractTrack_Start(job.source, track, &blockSize, &blockCount);
    const uint32_t perRead = speedTestBlocksPerRead(blockSize);
    if (extraction == nullptr || perRead == 0 || blockCount == 0) {
        if (extraction != nullptr)
            GDT_ExtractTrack_End(extraction, false);
        return;
    }
    std::vector<uint8_t> buffer(size_t{perRead} * blockSize, 0);
    uint32_t delivered = 0;
    do {
        // The clock starts before the first read that delivers, so the rate counts every
        // block read with the time it took.
        const uint64_t before = speedTestTicks();
        delivered = 0;
        GDT_ExtractTrack_Continue(extraction, perRead, buffer.data(),
                                  static_cast<uint32_t>(buffer.size()), &delivered);
        if (delivered == 0)
            break;
        if (reading.blocks == 0)
            clock.start = before;
        clock.end = speedTestTicks();
        reading.blocks += delivered;
        reading.ticks = clock.end - clock.start;
        if (progress)
            progress(job.limit == 0 ? 100.0 : static_cast<double>(reading.blocks) * 100.0 / job.limit,
                     shownRateInX(reading.blocks, reading.ticks, job.dvd));
    } while (reading.blocks <= job.limit && !cancel.load());
    GDT_ExtractTrack_End(extraction, false);
}

}  // namespace

SourceSpeedReading measureSourceSpeed(const SourceSpeedJob& job, const std::atomic<bool>& cancel,
                                      const SourceSpeedProgress& progress) {
    SourceSpeedReading reading;
    Clocking clock;
    for (int32_t n = 1; n <= job.tracks && reading.blocks <= job.limit && !cancel.load(); ++n)
        ReadTrack(job, static_cast<uint16_t>(n), cancel, progress, reading, clock);
    GDT_ReserveDrive(job.source, false);
    reading.cancelled = cancel.load();
    return reading;
}

}  // namespace gui
