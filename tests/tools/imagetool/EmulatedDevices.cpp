/*
 * Runs the engine's device layer over emulated recorders. Plug puts a drive and its medium into
 * the registry and remembers the product name it gave; Start installs an environment whose device
 * source is that registry, initialises the layer, runs the loop and matches the listed devices to
 * the remembered names. Drives are plugged before Start, because the refs come from the one
 * listing taken there.
 */
#include "tests/tools/imagetool/EmulatedDevices.h"

#include <cstdlib>

#include "Engine/Device/DeviceEnvironment.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/MMC/MMCCommands.h"

namespace {

// An emulated disc has nothing mounted.
class NoMounts final : public platform::drive::MountService {
  public:
    using MountAnswer = platform::drive::MountAnswer;
    MountAnswer Unmount(const std::string&) override { return MountAnswer::Done; }
    MountAnswer Mount(const std::string&) override { return MountAnswer::Done; }
    MountAnswer Eject(const std::string&) override { return MountAnswer::Done; }
};

}  // namespace

EmulatedDevices::~EmulatedDevices() {
    // The layer is ended before the empty environment replaces the one that points at loop_, and
    // both happen while the members still exist.
    if (started_)
        DC_Term();
    engine::device::InstallDeviceEnvironment({});
}

std::string EmulatedDevices::Plug(platform::emulator::RecorderModel model,
                                  std::shared_ptr<platform::emulator::Medium> medium) {
    // Each drive gets a product name of its own, so the list tells them apart; one taking
    // WRITE CONTINUE keeps its model's name before its number, as recorders are known by it.
    const std::string number = std::to_string(products_.size() + 1);
    model.product = model.writeContinue ? model.product + number : "RECORDER " + number;
    products_.push_back(model.product);
    const std::string id = registry_->Plug(std::move(model)).id;
    registry_->Insert(id, std::move(medium));
    return id;
}

std::vector<deviceRef> EmulatedDevices::Start() {
    engine::device::DeviceEnvironment env;
    env.loop = &loop_;
    env.makeSource = [r = registry_](platform::mainloop::MainLoop&) { return r; };
    env.mounts = std::make_shared<NoMounts>();
    engine::device::InstallDeviceEnvironment(std::move(env));
    DC_Init(664.0);
    started_ = true;
    RunLoop();
    DC_Device* list = nullptr;
    const uint16_t count = DC_GetConnectedDeviceList(&list);
    std::vector<deviceRef> refs;
    // Walking the products on the outside gives plug order whatever the list's order. A drive that
    // is not listed is skipped, so there can be fewer refs than drives.
    for (const std::string& product : products_) {
        for (uint16_t i = 0; i < count; ++i) {
            if (product == list[i].model)
                refs.push_back(list[i].ref);
        }
    }
    std::free(list);
    for (deviceRef ref : refs)
        MMC_TestUnitReady(ref, nullptr);
    return refs;
}

void EmulatedDevices::RunLoop() {
    while (loop_.RunOnce(0) > 0) {
    }
}
