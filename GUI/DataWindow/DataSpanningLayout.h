#pragma once
// The data window's disc spanning controls: the switch, the disc sizes and the count of discs
// below the outline, the save-log button, the warning sheet with its table of large files
// and the sheet that waits for the next disc of a set.

namespace platform::kit {
class Window;
}

namespace gui {

class DataWinCtlr;

void buildDiscSpanningParts(DataWinCtlr& owner, platform::kit::Window& window);

}  // namespace gui
