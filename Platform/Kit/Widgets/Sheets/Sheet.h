#pragma once
// Window-modal sheets that never block: begin() shows the panel on the window and returns at
// once; end() hides it and calls the end handler once with the code.

#include <QDialog>

#include <functional>

namespace platform::kit {

class Window;

class Sheet {
  public:
    using EndHandler = std::function<void(int returnCode)>;

    // False (and nothing shown, the handler never called) when `window` already has a sheet.
    // Escape presses the panel's cancel button; a panel closed by other means ends with 0.
    static bool begin(QDialog* panel, Window* window, EndHandler onEnd);
    // Does nothing for a panel that is not up as a sheet.
    static void end(QDialog* panel, int returnCode);
    static bool isAttached(const QDialog* panel);
};

}  // namespace platform::kit
