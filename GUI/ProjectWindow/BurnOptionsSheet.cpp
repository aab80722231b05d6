// The first check of every Burn button, the burn options sheet and the hand-overs that start
// a burn without it.

#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"

namespace gui {

bool BaseLayoutWinCtlr::BSburnDisc(QObject* /*sender*/) {
    return false;
}

void BaseLayoutWinCtlr::BSToggleSmartSwitch(QObject* /*sender*/) {}

void BaseLayoutWinCtlr::BSCancelSheet(QObject* /*sender*/) {}

void BaseLayoutWinCtlr::PSWaitOK(QObject* /*sender*/) {}

void BaseLayoutWinCtlr::PSWaitCancel(QObject* /*sender*/) {}

void BaseLayoutWinCtlr::sheetDidEndReturnCodeContextInfo(QDialog* /*sheet*/, int /*returnCode*/,
                                                         void* /*contextInfo*/) {}

}  // namespace gui
