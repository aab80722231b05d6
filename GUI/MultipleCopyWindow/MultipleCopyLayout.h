#pragma once
// The multiple copy window's layout: the copy window's source area, the table of recorders
// with their check boxes, and the progress sheet whose striped container holds the entries.

namespace gui {

// Registers the layout kMultipleCopyWindowLayout (once).
void registerMultipleCopyWindowLayout();

}  // namespace gui
