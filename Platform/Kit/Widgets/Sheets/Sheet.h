#pragma once
// Window-modal sheets that never block: begin() shows the panel on the window and returns at
// once; end() hides it and calls the end handler once with the code. A window shows one sheet
// at a time: one asked for while another is up waits for it and is shown after it, in the
// order asked for, never lost.

#include <QDialog>

#include <functional>

namespace platform::kit {

class Window;

// The word a request refused under a modal dialog leaves on it.
inline constexpr char kRefusedUnderModalText[] = "Finish with this panel first.";

class Sheet {
  public:
    using EndHandler = std::function<void(int returnCode)>;

    // Shows `panel` now when the window shows no sheet, else after that one and those waiting
    // before it. False
    // (and the handler never called) only without a panel or window, or for a panel already
    // begun. Escape presses the panel's cancel button; a panel closed by other means ends
    // with 0.
    static bool begin(QDialog* panel, Window* window, EndHandler onEnd);
    // Runs `show` now when the window shows no sheet, else in its turn after the sheets
    // before it; for what stands in for a sheet (a scripted alert's answer).
    static void whenFree(Window* window, std::function<void()> show);
    // Ends a sheet that is up, or one still waiting (which is then never shown); does nothing
    // for a panel not begun.
    static void end(QDialog* panel, int returnCode);
    // Begun and not ended: shown, or waiting to be.
    static bool isAttached(const QDialog* panel);
    // What holds `widget`'s window modal: its sheet, a modal dialog over it, or one over the
    // whole application; null while the window takes input.
    static QWidget* modalOver(const QWidget* widget);
    // A request made under a modal dialog (a screen reader's action passes the modal state by)
    // is refused as pointAt tells it, and true. False, and nothing done, while the window
    // takes input.
    static bool refusedUnderModal(const QWidget* widget);
    // What holds any window of the application modal (the first found), or null.
    static QWidget* modalOverAnyWindow();
    // How a request is refused under `modal`: a beep, the dialog (or what it asks over itself)
    // brought forward with its focus, and a short word shown on it.
    static void pointAt(QWidget* modal);
};

}  // namespace platform::kit
