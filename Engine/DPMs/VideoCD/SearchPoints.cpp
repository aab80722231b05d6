#include "Engine/DPMs/VideoCD/SearchPoints.h"

#include <algorithm>
#include <cmath>

#include "Engine/MPEG/IFrameIndex.h"

namespace vcd {
namespace {

// Half a tick of the 90 kHz clock: times that stand for the same tick compare equal.
constexpr double kSameTime = 0.5 / 90000;

struct Steps {
    double origin;
    uint32_t count;
};

// From the movie's first picture to the end of its last; a record that does not say when its
// pictures are shown runs from its first I picture to its last.
Steps StepsOf(const MPEG_TrackInfo& movie, uint32_t iPictures, uint32_t room) {
    double origin = movie.firstPictureTime;
    double seconds = movie.pictureSeconds;
    if (!(seconds > 0) || !std::isfinite(seconds) || !std::isfinite(origin)) {
        origin = MU_IFrameIndexEntry(movie.iFrameIndex, 0).time;
        seconds = MU_IFrameIndexEntry(movie.iFrameIndex, iPictures - 1).time - origin + 2 * kSameTime;
    }
    // A step at the end's own time would show nothing.
    const double steps = std::ceil((seconds - kSameTime) / kSearchStepSeconds);
    return {origin, static_cast<uint32_t>(std::clamp(steps, 1.0, static_cast<double>(room)))};
}

}  // namespace

std::vector<uint32_t> SearchPoints(const MPEG_TrackInfo& movie, uint32_t room) {
    const uint32_t iPictures = MU_IFrameIndexCount(movie.iFrameIndex);
    if (iPictures == 0 || room == 0)
        return {};
    const Steps steps = StepsOf(movie, iPictures, room);
    std::vector<uint32_t> points;
    uint32_t shown = 0;  // the last I picture shown by the current step; the first before it
    for (uint32_t k = 0; k < steps.count; ++k) {
        const double at = steps.origin + k * kSearchStepSeconds + kSameTime;
        while (shown + 1 < iPictures && MU_IFrameIndexEntry(movie.iFrameIndex, shown + 1).time <= at)
            ++shown;
        points.push_back(MU_IFrameIndexEntry(movie.iFrameIndex, shown).packNumber);
    }
    return points;
}

}  // namespace vcd
