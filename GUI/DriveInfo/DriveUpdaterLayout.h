#pragma once

namespace gui {

// Registers the drive-database updater's window layout (once).
void registerDriveUpdaterLayout();

}  // namespace gui
