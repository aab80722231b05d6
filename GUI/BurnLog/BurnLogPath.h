#pragma once
// Where the burn log lives: $XDG_STATE_HOME/quillmar/pyqlog.txt (~/.local/state when the
// variable is unset, empty or relative).

#include <QString>

namespace gui {

QString burnLogPath();
// Makes the log's folder, each missing level 0700, as the state folder's rules ask; false
// with the reason in `error` when it cannot be had.
bool makeBurnLogFolder(QString* error);

}  // namespace gui
