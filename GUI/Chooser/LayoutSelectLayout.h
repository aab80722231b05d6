#pragma once

namespace gui {

// Registers the chooser's window layout (once).
void registerLayoutSelectLayout();

}  // namespace gui
