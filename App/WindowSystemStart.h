#pragma once
// Starting the window system without a display ends the program with one line and exit
// status 1 instead of an abort. Messages Qt gives while it starts are held back until it
// started, and then passed on.

namespace app {

class WindowSystemStart {
  public:
    static constexpr int kNoDisplayStatus = 1;

    WindowSystemStart();
    // Passes on what was held back.
    ~WindowSystemStart();
    WindowSystemStart(const WindowSystemStart&) = delete;
    WindowSystemStart& operator=(const WindowSystemStart&) = delete;
};

}  // namespace app
