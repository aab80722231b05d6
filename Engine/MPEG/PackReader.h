#pragma once
// Reads one pack: where it starts, how long it is and what it carries.

#include <cstdint>
#include <optional>
#include <vector>

#include "Engine/MPEG/MU_MPEG.h"
#include "Engine/MPEG/ScanWindow.h"

namespace mpeg {

// The bytes a video stream carries after its MPEG-2 PES header, inside the file.
struct VideoPayload {
    uint64_t offset = 0;
    uint32_t length = 0;
    std::optional<double> pts;  // the header's, seconds
};

struct PackInfo {
    uint64_t start = 0;
    uint64_t length = 0;  // never past the file's end
    bool audio = false;
    bool system = false;
    bool unknown = false;  // no stream, no system header and no end code
    std::vector<VideoPayload> video;  // only when asked for
};

// The pack whose header is the first at or after `from`; nothing when none is left.
std::optional<PackInfo> ReadPack(ScanWindow& window, uint64_t from, bool wantVideo);

// A pack that fits one Mode 2 Form 2 sector.
inline bool IsGoodPack(const PackInfo& pack) {
    return pack.length <= kMU_MaxPackBytes;
}

}  // namespace mpeg
