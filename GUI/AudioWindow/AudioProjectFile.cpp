#include "GUI/AudioWindow/AudioWinCtlr.h"

#include "GUI/Project/LayoutFileIO.h"

namespace gui {

void AudioWinCtlr::loadLayout(LayoutFileIO& /*layoutFile*/) {}

void AudioWinCtlr::saveLayout(LayoutFileIO& /*layoutFile*/) {}

}  // namespace gui
