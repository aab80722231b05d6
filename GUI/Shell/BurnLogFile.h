#pragma once
// The burn log's file as the menu's View Log and Clear Log see it.

#include <QString>

#include <functional>

namespace gui {

class BurnLogFile {
  public:
    using Opener = std::function<void(const QString& path)>;

    // The user's home folder followed by "/Library/Logs/pyqlog.txt".
    static QString path();
    // Creates an empty log when there is none, then has the desktop open it.
    static void view();
    // Deletes the log without asking; nothing when there is none.
    static void clear();
    // How view() opens the file (the desktop's handler when not set); tests record it.
    static void setOpener(Opener opener);
};

}  // namespace gui
