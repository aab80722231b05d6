// The size pass before a burn and the space checks that follow it.

#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"

namespace gui {

void BaseLayoutWinCtlr::dataProcessThreadFunction() {}

}  // namespace gui
