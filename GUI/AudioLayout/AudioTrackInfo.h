#pragma once
// The record of an audio track node (the engine's AudioTrackInfo) as the audio track list
// builds it from the track's file, and the time text of its Length column.

#include <QIcon>
#include <QString>

#include <cstdint>

#include "Engine/Burn/AudioTrackInfo.h"
#include "Engine/FileTree/FileTreeHandles.h"

namespace gui {

// Seconds and time scale of an audio file as the decoder measures it; both 0 when the
// decoder cannot open it.
struct AudioFileLength {
    uint32_t seconds = 0;
    uint32_t timeScale = 0;
};
AudioFileLength MeasureAudioFile(const QString& path);

// The pauses the Pause column offers, in seconds, and the one an unset pause (-1) becomes.
inline constexpr int16_t kLongestPause = 10;
inline constexpr int16_t kDefaultPause = 2;

// A stored pause as the column can show it: unset becomes kDefaultPause, anything else is held
// to 0..kLongestPause. A project file may hold any 16-bit value.
int16_t BoundedPause(int16_t pause);

// A fresh record (malloc'ed, freed by the node with ReleaseAudioTrackRecord): the length of
// the node's file, `icon`, gain 1.0, no CD-Text, no copy pending; the CD source path of the
// node's former record is carried over. The node's pause becomes its BoundedPause. The record
// is attached to the node, replacing (and freeing) the former one.
AudioTrackInfo* AttachNewTrackRecord(FS_Node* node, const QIcon& icon);
// The same with the file's length known already (a copy of another list's track): the file is
// not opened.
AudioTrackInfo* AttachMeasuredTrackRecord(FS_Node* node, const QIcon& icon,
                                          AudioFileLength length);

// "m:ss": minutes as a plain number, seconds with two digits.
QString FrameToTime(uint64_t seconds);

}  // namespace gui
