#pragma once
// The layout events the project windows observe. The layout models post them on the main
// thread with their table or outline as object; the encoder posts its two with the project
// window as object.

#include <QString>

namespace gui {

#define QM_LAYOUT_NOTIFICATION(name) inline const QString name = QStringLiteral(#name)

QM_LAYOUT_NOTIFICATION(PYQ_LayoutChangedNotification);
QM_LAYOUT_NOTIFICATION(PYQ_DataRootNodeChangedNotification);
QM_LAYOUT_NOTIFICATION(PYQ_NoFreeSpaceNotification);
QM_LAYOUT_NOTIFICATION(PYQ_ConvertingAACToAIFFNotification);
QM_LAYOUT_NOTIFICATION(PYQ_FinishedConvertingAACToAIFFNotification);
QM_LAYOUT_NOTIFICATION(PYQ_AudioTooManyTracksNotification);
QM_LAYOUT_NOTIFICATION(PYQ_TracksAddedNotification);
QM_LAYOUT_NOTIFICATION(PYQ_Mp3FinishedEncodingNotification);
QM_LAYOUT_NOTIFICATION(PYQ_Mp3FinishedEncodingForAudioConversionNotification);
QM_LAYOUT_NOTIFICATION(PYQ_AudioDiscTitleChangedNotification);
QM_LAYOUT_NOTIFICATION(PYQ_M4PTracksAddedNotification);
QM_LAYOUT_NOTIFICATION(PYQ_M4PMP3TracksAddedNotification);
QM_LAYOUT_NOTIFICATION(PYQ_VCDMovieAddedNotification);
QM_LAYOUT_NOTIFICATION(PYQ_VCDInvalidVideoFileDroppedNotification);
QM_LAYOUT_NOTIFICATION(PYQ_FilesDroppedNotification);
QM_LAYOUT_NOTIFICATION(PYQ_FilesAddedNotification);
QM_LAYOUT_NOTIFICATION(PYQ_AudioSwappingStartingNotification);
QM_LAYOUT_NOTIFICATION(PYQ_AudioSwappingFinishedNotification);
QM_LAYOUT_NOTIFICATION(PYQ_InvalidAudioFileDroppedNotification);
QM_LAYOUT_NOTIFICATION(PYQ_FilesRemovedNotification);

#undef QM_LAYOUT_NOTIFICATION

// User-info keys of the two encoding notifications.
inline const QString kNumEncodedKey = QStringLiteral("NumEncodedKey");
inline const QString kCancelKey = QStringLiteral("CancelKey");
inline const QString kEncodeFailKey = QStringLiteral("EncodeFailKey");
// The sources that failed, a string list.
inline const QString kFailedFilesKey = QStringLiteral("FailedFilesKey");
// Of PYQ_FilesAddedNotification: true when the adding kept the tree's totals as it went, so
// the window shows them without walking the tree again.
inline const QString kTotalsKeptKey = QStringLiteral("TotalsKeptKey");

}  // namespace gui
