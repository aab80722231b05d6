#pragma once
// The device layer over emulated recorders, with the engine clock under the test's control.

#include <memory>
#include <string>
#include <vector>

#include "Base/Clock.h"
#include "Engine/Device/DeviceQueries.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "tests/Engine/Device/DeviceLayerFixture.h"

namespace mmctest {

class EmulatedMmcFixture : public fakes::DeviceLayerFixture {
  protected:
    // Plugs a recorder, starts the layer if needed and answers the power-on unit attention.
    deviceRef AddDrive(platform::emulator::RecorderModel model,
                       std::shared_ptr<platform::emulator::Medium> medium = nullptr,
                       double appKitVersion = 664.0) {
        const std::string product = model.product;
        id = registry->Plug(std::move(model)).id;
        if (medium)
            registry->Insert(id, std::move(medium));
        if (!started_) {
            StartLayer(appKitVersion, registry);
            started_ = true;
        }
        RunLoop();
        const deviceRef ref = RefOf(product);
        DC_MacX_TestUnitReady(ref, nullptr);
        Recorder()->ClearCommandLog();
        return ref;
    }
    std::shared_ptr<platform::emulator::EmulatedRecorder> Recorder() const {
        return registry->Recorder(id);
    }
    std::vector<platform::emulator::LoggedCommand> Log() const { return Recorder()->CommandLog(); }
    std::vector<uint8_t> Opcodes() const {
        std::vector<uint8_t> opcodes;
        for (const auto& c : Log())
            opcodes.push_back(c.Opcode());
        return opcodes;
    }

    engine::ManualClock clock;
    engine::ScopedClock useClock{clock};
    std::shared_ptr<platform::emulator::EmulatorRegistry> registry =
        std::make_shared<platform::emulator::EmulatorRegistry>();
    std::string id;  // of the drive added last

  private:
    bool started_ = false;
};

}  // namespace mmctest
