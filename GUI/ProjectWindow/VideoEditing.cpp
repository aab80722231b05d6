// Editing of the video track table and its preview.

#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"

namespace gui {

using platform::kit::Notification;

void BaseLayoutWinCtlr::doubleVideoAction(QObject* /*sender*/) {}

void BaseLayoutWinCtlr::VLDrawerClosing(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::VLDrawerOpened(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::VLDrawerOpening(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::VLupdateVideoTrackInfo(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::invalidVideoFile(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::VLtooManyVideoTracks(const Notification& /*notification*/) {}

}  // namespace gui
