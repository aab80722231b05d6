// The run of a burn: progress sheet, cancel and result.

#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"

namespace gui {

void BaseLayoutWinCtlr::BSstartDiscBurn(QObject* /*sender*/) {}

void BaseLayoutWinCtlr::burnCompleted(int /*result*/) {}

void BaseLayoutWinCtlr::cancelBurnProgressFunction(platform::kit::Timer& /*timer*/) {}

void BaseLayoutWinCtlr::ASalertOk(QObject* /*sender*/) {}

}  // namespace gui
