#pragma once
// The application's menus. Linux has no menu bar without a window, so every window carries
// its own copy.

#include <functional>

class QMenuBar;
class QWidget;

namespace gui {

struct MenuActions {
    std::function<void()> newDocument;
    std::function<void()> quit;
    std::function<void()> showAbout;
    std::function<void()> viewLogFile;
    std::function<void()> clearLogFile;
    std::function<void()> showDeviceInfoPanel;
    std::function<void()> showDBUpdaterPanel;
    std::function<void()> showPreferencePanel;
    std::function<void()> showDiscInfoPanel;
    std::function<void()> showErasePanel;
};

// The menu actions for every window that shows the menus: each calls the one the application
// delegate set last, and does nothing while none is set.
const MenuActions& mainMenuActions();
void setMainMenuActions(MenuActions actions);

// Puts the menus at the top of `window` (whose layout must exist).
QMenuBar* attachMainMenu(QWidget* window, const MenuActions& actions);
// The Recorder menu is disabled until launch ends: then the drive list exists.
void enableMenusAfterLaunch(QWidget* window);

}  // namespace gui
