/*
 * Launching installs the device callbacks and pumps events until no refresh of the drive list is
 * pending; the destructor waits the same way first, then resets the callbacks if a launch took
 * place.
 */
#include "tests/GUI/DriveInfo/DriveInfoFixture.h"

#include "GUI/DriveList/DeviceCallbacks.h"

namespace driveinfotest {

DriveInfoFixture::~DriveInfoFixture() {
    WaitForDiscs();
    if (launched_)
        gui::resetDeviceCallbacksForTesting();
}

gui::DeviceListManager& DriveInfoFixture::Launch() {
    gui::DeviceListManager& drives = LaunchWithoutWaiting();
    WaitForDiscs();
    return drives;
}

gui::DeviceListManager& DriveInfoFixture::LaunchWithoutWaiting() {
    StartLayer();
    gui::installDeviceCallbacks();
    launched_ = true;
    return *gui::updatedDeviceList();
}

void DriveInfoFixture::WaitForDiscs() {
    testsupport::pumpUntil([] {
        const gui::DeviceListManager* drives = gui::updatedDeviceList();
        // With no drive list there is nothing to wait for.
        return drives == nullptr || drives->pendingRefreshes() == 0;
    });
}

}  // namespace driveinfotest
