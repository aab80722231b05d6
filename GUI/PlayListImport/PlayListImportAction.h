#pragma once
// The Import Playlist menu action: a play list chosen in an open panel becomes a new audio CD
// project.

#include <QString>

#include <functional>

namespace gui {

// The open panel (txt and xml, one file), once the menu's event is over, then
// importPlayListFile with the chosen path.
void importPlaylist();
// Reads the play list at `path` by its extension ("txt" or "xml" exactly; any other is
// ignored) on a worker, then opens a new "Audio CD" document holding its tracks; a file that
// is no valid play list, or no file that can be read as one, gets the "Invalid Playlist" alert
// and no document. `done` runs on the main thread after that.
void importPlayListFile(const QString& path, std::function<void()> done = {});

}  // namespace gui
