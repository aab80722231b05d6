/*
 * Finds a drive for a subcommand, either by number in the description file that an environment
 * variable names or by building one around a saved medium. Both functions print the reason for a
 * failure and fill the result only on success.
 */
#include "tests/tools/imagetool/DescribedDrives.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "Platform/Emulator/State/MediumState.h"
#include "tests/tools/imagetool/ImageCommand.h"

namespace emu = platform::emulator;

bool DescribedDriveFromEnvironment(const std::string& number, emu::DescribedDrive* out) {
    uint32_t n = 0;
    const char* path = std::getenv(emu::EmulatorRegistry::kEnvironmentVariable);
    if (!ParseNumber(number.c_str(), &n) || !path) {
        std::fprintf(stderr, "imagetool: emulated:N needs a drive number and %s\n",
                     emu::EmulatorRegistry::kEnvironmentVariable);
        return false;
    }
    std::vector<emu::DescribedDrive> described;
    std::string error;
    // The order matters: the index is checked before described[n] is read. With two drives, 2 is
    // refused. An empty error then means the file loaded but the slot is missing or has no medium.
    if (!emu::LoadDescriptionFile(path, &described, &error) || n >= described.size() ||
        !described[n].medium) {
        std::fprintf(stderr, "imagetool: emulated:%u: %s\n", n,
                     error.empty() ? "no such drive, or no medium in it" : error.c_str());
        return false;
    }
    *out = std::move(described[n]);
    return true;
}

bool DriveForStateFile(const std::string& path, emu::DescribedDrive* out) {
    std::string error;
    auto medium = emu::LoadMediumState(path, &error);
    if (!medium) {
        std::fprintf(stderr, "imagetool: %s\n", error.c_str());
        return false;
    }
    // The medium is asked for its type before it is moved into the result.
    out->model = medium->IsDvd() ? emu::DvdRecorderModel() : emu::CdRecorderModel();
    out->medium = std::move(medium);
    out->statePath = path;
    return true;
}
