#include "GUI/AudioWindow/AudioWinCtlr.h"

namespace gui {

void AudioWinCtlr::BSstartDiscBurn(QObject* /*sender*/) {}

}  // namespace gui
