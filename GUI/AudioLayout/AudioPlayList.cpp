#include "GUI/AudioLayout/AudioLayoutCtlr.h"

namespace gui {

void AudioLayoutCtlr::setPlayList(const PlayList& /*playList*/) {}

}  // namespace gui
