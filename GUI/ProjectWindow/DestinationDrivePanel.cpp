// The destination drive panel: the pop-up of recorders and image writers, the state of the
// chosen destination and the write speeds it offers.

#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"

namespace gui {

void BaseLayoutWinCtlr::deviceListDidChange() {}

void BaseLayoutWinCtlr::deviceStatusDidChange() {}

void BaseLayoutWinCtlr::LayoutUpdateDrive(QObject* /*sender*/) {}

}  // namespace gui
