// Editing of the data outline shared by the data, picture and MP3 windows.

#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"

namespace gui {

using platform::kit::Notification;

void BaseLayoutWinCtlr::toggleFormat(QObject* /*sender*/) {}

void BaseLayoutWinCtlr::checkDVDMovieFormat() {}

void BaseLayoutWinCtlr::DLrefreshData() {}

void BaseLayoutWinCtlr::DLtoggleDataOptions(QObject* /*sender*/) {}

void BaseLayoutWinCtlr::filesDroppedInLayout(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::singleDataAction(QObject* /*sender*/) {}

void BaseLayoutWinCtlr::doubleDataAction(QObject* /*sender*/) {}

void BaseLayoutWinCtlr::FPOkAction(QObject* /*sender*/) {}

void BaseLayoutWinCtlr::discSpanSaveLog(QObject* /*sender*/) {}

void BaseLayoutWinCtlr::NotEnoughSpace(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::outlineViewSelectionDidChange(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::updateItemsInfo(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::DLtextDidEndEditing(const Notification& /*notification*/) {}

}  // namespace gui
