#include "App/DriveEnvironment.h"

#include <cstdlib>

#include "Engine/Device/DeviceEnvironment.h"
#include "Platform/Emulator/Observing/CommandObserving.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "Platform/Kit/Core/MainLoop/QtMainLoop.h"

namespace app {

using platform::emulator::EmulatorRegistry;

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
        environment.makeSource = [source = platform::emulator::ObservedDriveSource(emulator_)](
                                     platform::mainloop::MainLoop&) { return source; };
    }
    engine::device::InstallDeviceEnvironment(std::move(environment));
}

DriveEnvironment::~DriveEnvironment() {
    engine::device::InstallDeviceEnvironment({});
}

}  // namespace app
