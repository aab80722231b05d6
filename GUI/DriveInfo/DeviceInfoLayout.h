#pragma once

namespace gui {

// Registers the drive information panel's window layout (once).
void registerDeviceInfoLayout();

}  // namespace gui
