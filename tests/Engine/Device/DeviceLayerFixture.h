#pragma once
// Starts the device layer on fake drives, a test-owned main loop and recorded mount requests.

#include <gtest/gtest.h>

#include <vector>

#include "Base/Diagnostics.h"
#include "Engine/Device/DeviceEnvironment.h"
#include "Engine/Device/DeviceList.h"
#include "FakeDrives.h"
#include "Platform/MainLoop/PollMainLoop.h"
#include "RecordingCallbacks.h"

namespace fakes {

class DeviceLayerFixture : public ::testing::Test {
  protected:
    // Drives from `drives`, the fake source when null.
    void StartLayer(double appKitVersion = 664.0,
                    std::shared_ptr<platform::drive::DriveSource> drives = nullptr) {
        if (!drives)
            drives = source;
        engine::device::DeviceEnvironment env;
        env.loop = &loop;
        env.makeSource = [drives](platform::mainloop::MainLoop&) { return drives; };
        env.mounts = mountTools ? mountTools : mounts;
        engine::device::InstallDeviceEnvironment(std::move(env));
        DC_Init(appKitVersion);
        callbacks.Install();
    }
    void TearDown() override {
        DC_Term();
        engine::device::InstallDeviceEnvironment({});
    }

    std::vector<DC_Device> List() {
        DC_Device* list = nullptr;
        uint16_t count = DC_GetConnectedDeviceList(&list);
        std::vector<DC_Device> devices(list, list + count);
        free(list);
        return devices;
    }
    // The deviceRef of the listed drive with this model name; 0 when none.
    deviceRef RefOf(const std::string& model) {
        for (const DC_Device& d : List()) {
            if (std::string(d.model) == model)
                return d.ref;
        }
        return kNoDeviceRef;
    }
    void RunLoop() {
        while (loop.RunOnce(0) > 0) {
        }
    }

    engine::ScopedDiagSink quiet{nullptr};
    platform::mainloop::PollMainLoop loop;
    std::shared_ptr<FakeDriveSource> source = std::make_shared<FakeDriveSource>();
    std::shared_ptr<RecordingMounts> mounts = std::make_shared<RecordingMounts>();
    std::shared_ptr<platform::drive::MountService> mountTools;  // in place of `mounts` when set
    RecordingCallbacks callbacks;
};

}  // namespace fakes
