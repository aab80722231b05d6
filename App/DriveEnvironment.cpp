#include "App/DriveEnvironment.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Engine/Device/DeviceEnvironment.h"
#include "Platform/Drive/MountTable.h"
#include "Platform/Emulator/Observing/CommandObserving.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "Platform/Emulator/Registry/MediaPolling.h"
#include "Platform/Kit/Core/MainLoop/QtMainLoop.h"

namespace app {
namespace {

using platform::emulator::EmulatorRegistry;

// The system's own pace for drives that tell media events only when asked.
constexpr uint32_t kMediaPollMs = 2000;

// The system's mount tools over the mount table of QM_EMULATED_MOUNTINFO, read afresh for each
// question, so that a run can have its emulated discs mounted; null when the variable is unset.
std::shared_ptr<platform::drive::MountService> EmulatedMounts() {
    const char* file = std::getenv(kEmulatedMountInfoVariable);
    if (file == nullptr || *file == '\0')
        return nullptr;
    return std::make_shared<platform::drive::SystemMountService>(
        [path = std::string(file)](const std::string& devicePath) {
            std::ostringstream text;
            text << std::ifstream(path).rdbuf();
            return platform::drive::MountPointsOf(text.str(), devicePath);
        });
}

}  // namespace

DriveEnvironment::DriveEnvironment() : loop_(std::make_unique<platform::kit::QtMainLoop>()) {
    engine::device::DeviceEnvironment environment;
    environment.loop = loop_.get();
    if (std::getenv(EmulatorRegistry::kEnvironmentVariable) != nullptr) {
        // Only emulated time may run faster: real drives keep real time-outs.
        time_.emplace();
        emulator_ = EmulatorRegistry::FromEnvironment(&error_);
        // A bad description gives no drives rather than the machine's real ones.
        if (emulator_ == nullptr)
            emulator_ = std::make_shared<EmulatorRegistry>();
        // The system asks real drives for media events; the emulated ones are asked the same.
        polling_.emplace(emulator_, kMediaPollMs);
        environment.mounts = EmulatedMounts();
        environment.makeSource = [source = platform::emulator::ObservedDriveSource(emulator_)](
                                     platform::mainloop::MainLoop&) { return source; };
    }
    engine::device::InstallDeviceEnvironment(std::move(environment));
}

DriveEnvironment::~DriveEnvironment() {
    engine::device::InstallDeviceEnvironment({});
}

}  // namespace app
