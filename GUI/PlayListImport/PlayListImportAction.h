#pragma once
// The Import Playlist menu action: a play list chosen in an open panel becomes a new audio CD
// project.

#include <QString>

namespace gui {

// The open panel (txt and xml, one file), then importPlayListFile with the chosen path.
void importPlaylist();
// Reads the play list at `path` by its extension ("txt" or "xml" exactly; any other is
// ignored) and opens a new "Audio CD" document holding its tracks; a file that is no valid
// play list gets the "Invalid Playlist" alert and no document.
void importPlayListFile(const QString& path);

}  // namespace gui
