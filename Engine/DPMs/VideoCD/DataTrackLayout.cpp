/*
 * Sizes the data track; with menus, each movie adds two 150-block stills.
 */
#include "Engine/DPMs/VideoCD/DataTrackLayout.h"

namespace vcd {

uint32_t DataTrackSectors(uint16_t movies, bool menus, bool videoCD) {
    if (!menus)
        return 300;
    return 300 * uint32_t{movies} + (videoCD ? 228 : 278);
}

}  // namespace vcd
