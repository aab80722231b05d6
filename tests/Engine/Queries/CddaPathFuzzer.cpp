// Paths come from drops and play lists: reading a GVFS cdda track path must stay inside the
// text given, and any number it yields is a CD track number.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Engine/Queries/DiscQueries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path(reinterpret_cast<const char*>(data), size);
    const uint16_t track = GDT_CddaTrackOfPath(path.c_str());
    if (track > 99)
        std::abort();
    deviceRef drive = 0;
    GDT_IsPathFromCDROM(path.c_str(), &drive);
    return 0;
}
