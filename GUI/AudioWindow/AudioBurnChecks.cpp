#include "GUI/AudioWindow/AudioWinCtlr.h"

namespace gui {

bool AudioWinCtlr::BSburnDisc(QObject* sender) {
    return BaseLayoutWinCtlr::BSburnDisc(sender);
}

}  // namespace gui
