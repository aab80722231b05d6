#pragma once
// The drives of the description file that scripts/with-emulated-drives names, and the media
// of state files, for subcommands that take "emulated:N" or "state:FILE".

#include <memory>
#include <string>

#include "Platform/Emulator/Registry/DescriptionFile.h"

// Drive N (from 0) of the description file; false with the reason printed.
bool DescribedDriveFromEnvironment(const std::string& number,
                                   platform::emulator::DescribedDrive* out);

// A drive of the preset that fits the medium of a state file; false with the reason printed.
bool DriveForStateFile(const std::string& path, platform::emulator::DescribedDrive* out);
