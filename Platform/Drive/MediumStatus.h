#pragma once
// Whether an optical drive holds a medium, asked of its block node read-only: no command
// channel, no exclusive hold, a mounted disc stays mounted.

#include <string>

namespace platform::drive {

// False when the node cannot be opened or is no CD-ROM node.
bool DriveNodeHoldsMedium(const std::string& devicePath);

}  // namespace platform::drive
