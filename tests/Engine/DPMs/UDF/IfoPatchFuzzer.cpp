// IFO files come from the user's VIDEO_TS folder: any bytes must patch without reaching
// outside the file, and patching twice changes nothing more.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/DPMs/UDF/IfoPatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> ifo(data, data + size);
    const uint32_t starts[] = {20, 8340, 0, 7};
    dvdvideo::PatchField(ifo, dvdvideo::kMenuVobField, 20);
    dvdvideo::PatchField(ifo, dvdvideo::kTitleVobField, 120);
    dvdvideo::PatchVideoManager(ifo, 10u, starts);
    if (dvdvideo::PatchVideoManager(ifo, 10u, starts) || ifo.size() != size)
        __builtin_trap();
    return 0;
}
