#pragma once
// Application-wide state the windows share. It lives here, not in the shell, so that windows
// the shell creates do not link back into it.

#include <memory>

class TempFolderMgr;

namespace gui {

// Running erases; quitting is refused while it is not 0. Main thread only.
extern int numberOfDrivesErasing;
// The temporary folders of the windows; from launch to quit.
extern std::unique_ptr<TempFolderMgr> tmpFolderMgr;

}  // namespace gui
