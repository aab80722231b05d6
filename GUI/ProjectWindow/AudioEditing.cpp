// Editing of the audio track table: adding and copying tracks, CDDB titles, the preview.

#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"

namespace gui {

using platform::kit::Notification;

void BaseLayoutWinCtlr::doubleAudioAction(QObject* /*sender*/) {}

void BaseLayoutWinCtlr::singleAudioAction(QObject* /*sender*/) {}

void BaseLayoutWinCtlr::ALtoggleSwapToHDMode(QObject* /*sender*/) {}

void BaseLayoutWinCtlr::ALConvertAACToAIFF(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::ALFinishedConvertingAACToAIFF(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::ALtooManyAudioTracks(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::ALupdateAudioTrackInfo(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::ALMP3ConvertFinished(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::ALDiscTitleChanged(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::ALNoCDDBMatchesFound(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::ALMultipleCDDBMatchesFound(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::M4PTracksAdded(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::audioSwapStarted(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::audioSwapFinished(const Notification& /*notification*/) {}

void BaseLayoutWinCtlr::invalidAudioFile(const Notification& /*notification*/) {}

}  // namespace gui
