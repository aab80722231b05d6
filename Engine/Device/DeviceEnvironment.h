#pragma once
// What DC_Init builds the device layer on. A real run takes the defaults (udev discovery,
// the process's main loop, the system's mount tools); tests and emulated whole-program runs
// install their own before DC_Init.

#include <functional>
#include <memory>

#include "Platform/Drive/DriveSource.h"
#include "Platform/Drive/MountService.h"
#include "Platform/MainLoop/MainLoop.h"

namespace engine::device {

struct DeviceEnvironment {
    platform::mainloop::MainLoop* loop = nullptr;  // null: DefaultMainLoop()
    // Empty: udev discovery on the loop.
    std::function<std::shared_ptr<platform::drive::DriveSource>(platform::mainloop::MainLoop&)>
        makeSource;
    std::shared_ptr<platform::drive::MountService> mounts;  // null: the system's tools
};

// Used by the next DC_Init (and every later one until replaced).
void InstallDeviceEnvironment(DeviceEnvironment environment);

}  // namespace engine::device
