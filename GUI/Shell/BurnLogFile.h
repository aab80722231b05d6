#pragma once
// The burn log's file as the menu's View Log and Clear Log see it.

#include <QString>

namespace gui {

class BurnLogFile {
  public:
    // $XDG_STATE_HOME/quillmar/pyqlog.txt (burnLogPath).
    static QString path();
    // Creates an empty log when there is none, then has the desktop open it
    // (platform::kit::Workspace, whose opener tests replace).
    static void view();
    // Deletes the log without asking; nothing when there is none.
    static void clear();
};

}  // namespace gui
