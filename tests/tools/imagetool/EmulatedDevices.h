#pragma once
// The device layer over emulated drives, for the life of the object.

#include <memory>
#include <string>
#include <vector>

#include "Engine/Device/DeviceTypes.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "Platform/MainLoop/PollMainLoop.h"

class EmulatedDevices {
  public:
    EmulatedDevices() = default;
    ~EmulatedDevices();
    EmulatedDevices(const EmulatedDevices&) = delete;
    EmulatedDevices& operator=(const EmulatedDevices&) = delete;

    // Plugs a drive of `model` holding `medium`; its id in the registry.
    std::string Plug(platform::emulator::RecorderModel model,
                     std::shared_ptr<platform::emulator::Medium> medium);
    // Starts the layer; the refs of the drives in the order they were plugged, each past the
    // unit attention of its loaded disc.
    std::vector<deviceRef> Start();
    void RunLoop();
    platform::emulator::EmulatorRegistry& Registry() { return *registry_; }

  private:
    platform::mainloop::PollMainLoop loop_;
    std::shared_ptr<platform::emulator::EmulatorRegistry> registry_ =
        std::make_shared<platform::emulator::EmulatorRegistry>();
    std::vector<std::string> products_;
    bool started_ = false;
};
