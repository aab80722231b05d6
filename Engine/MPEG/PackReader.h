#pragma once
// Reads one pack: where it starts, how long it is and what it carries.

#include <cstdint>
#include <optional>

#include "Engine/MPEG/MU_MPEG.h"
#include "Engine/MPEG/ScanWindow.h"

namespace mpeg {

struct PackInfo {
    uint64_t start = 0;
    uint64_t length = 0;  // never past the file's end
    bool audio = false;
    bool system = false;
    bool unknown = false;        // no stream, no system header and no end code
    bool iPicture = false;       // a video stream of the pack starts an I picture
    double iPictureTime = 0;     // its stream's PTS, seconds
    int64_t iPictureFrames = 0;  // frames it is shown after the picture that PTS belongs to
};

// The pack whose header is the first at or after `from`; nothing when none is left.
std::optional<PackInfo> ReadPack(ScanWindow& window, uint64_t from, bool wantIPicture);

// A pack that fits one Mode 2 Form 2 sector.
inline bool IsGoodPack(const PackInfo& pack) {
    return pack.length <= kMU_MaxPackBytes;
}

}  // namespace mpeg
