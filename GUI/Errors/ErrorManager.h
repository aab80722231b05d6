#pragma once
// An engine error shown to the user: its title from the "EngineErrorMsgs" table (key: the
// code in decimal) and the drive's sense line.

#include <QString>

#include <cstdint>

#include "Base/SenseData.h"

namespace platform::kit {
class Window;
}

namespace gui {

class ErrorManager {
  public:
    // A critical alert sheet on `window` (free-standing without one) with the single button
    // "OK"; returns at once.
    static void displayErrorWindowSense(int16_t code, platform::kit::Window* window,
                                        const MMC_SenseData* sense);
    // Sets nothing through a null pointer.
    static void returnErrorStringsSenseTitleStringMessageString(int16_t code,
                                                                const MMC_SenseData* sense,
                                                                QString* title, QString* message);
};

}  // namespace gui
