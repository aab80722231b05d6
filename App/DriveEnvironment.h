#pragma once
// Where the drives of a run come from: the device layer on the Qt event loop, with the
// emulated drives of QM_EMULATED_DRIVES when that variable is set; then QM_EMULATED_TIME_SCALE,
// QM_EMULATED_TRACE and QM_EMULATED_COMMAND_LOG work as they do for the test tools, and
// QM_EMULATED_MOUNTINFO names a file in the form of /proc/self/mountinfo that stands for the
// mount table (the system's mount tools on PATH still do the mounting).

#include <memory>
#include <optional>
#include <string>

#include "Platform/Emulator/Observing/EmulatedTime.h"
#include "Platform/Emulator/Registry/MediaPolling.h"

namespace platform::kit {
class QtMainLoop;
}
namespace platform::emulator {
class EmulatorRegistry;
}

namespace app {

inline constexpr const char* kEmulatedMountInfoVariable = "QM_EMULATED_MOUNTINFO";

class DriveEnvironment {
  public:
    // Installs the device layer's environment for the next DC_Init; create it on the main
    // thread after the application object.
    DriveEnvironment();
    ~DriveEnvironment();
    DriveEnvironment(const DriveEnvironment&) = delete;
    DriveEnvironment& operator=(const DriveEnvironment&) = delete;

    // The emulated drives, null when the run uses the real ones.
    const std::shared_ptr<platform::emulator::EmulatorRegistry>& emulator() const {
        return emulator_;
    }
    // Why QM_EMULATED_DRIVES could not be used; empty when it was or is unset.
    const std::string& error() const { return error_; }

  private:
    // First made, last gone: the drives' threads wait on it.
    std::optional<platform::emulator::ScaledClockFromEnvironment> time_;
    std::unique_ptr<platform::kit::QtMainLoop> loop_;
    std::shared_ptr<platform::emulator::EmulatorRegistry> emulator_;
    // Gone before the drives it asks.
    std::optional<platform::emulator::MediaPolling> polling_;
    std::string error_;
};

}  // namespace app
