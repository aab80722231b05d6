#pragma once
// The record of a video track node: its icon, then the scanner's description of the movie
// (the burn engine reads the description). The icon is a QIcon the record owns.

#include <QIcon>
#include <QString>

#include <optional>
#include <vector>

#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/MPEG/VideoTrackInfo.h"
#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/ProjectWindow/Editing/VideoScans.h"

namespace gui {

// The record of a track node; null without one.
VideoTrackInfo* videoTrackRecord(FS_Node* node);
// Attaches a fresh record: `icon`, then the quick scan of the node's file (all zero when the
// file cannot be opened), the one offered when an adding's worker took it. The node's former record goes.
void attachVideoTrackRecord(FS_Node* node, const QIcon& icon);
// Frees the icon, the I-frame index and the record.
void releaseVideoTrackRecord(void* record);

// The version a disc kind takes: 1 for a Video CD, 2 for a Super Video CD, 0 for no kind.
int mpegVersionForLayout(int layoutType);

// Why a movie of a disc of `layoutType` cannot be burnt as it stands: what the file system
// says of its path, else no stream of the disc's version in it. None for a movie it takes.
std::optional<LeftOutReason> movieProblem(const QString& path, int layoutType);
// The movies of `list` that cannot be burnt, each with why; their records, scanned as they were
// made, tell the version: no file is opened.
LeftOutFiles unusableMovies(FS_List* list, int layoutType);

// "m:ss" of whole seconds: 0:09, 1:00, 61:01. Anything below 0 or not a number counts as 0.
QString videoTimeString(double seconds);

// Moves the tracks at `rows` (ascending) together, in their order, to just before the track
// at `row` (or to the end when `row` is the count); answers the moved nodes.
std::vector<FS_Node*> moveListRows(FS_List* list, const QList<int>& rows, int row);

}  // namespace gui
