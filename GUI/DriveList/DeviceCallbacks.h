#pragma once
// The device layer's two callbacks and the drive list model they create and keep up to date.

#include <cstdint>

namespace gui {

class DeviceListManager;

// The model; null before the first callback and after releaseUpdatedDeviceList.
DeviceListManager* updatedDeviceList();

// Installs both callbacks (refcon 0) and makes the start-up calls: the model is built, then
// every drive's disc is read.
void installDeviceCallbacks();
// Termination began: work the callbacks queued for the main thread is dropped from now on,
// and the model goes.
void releaseUpdatedDeviceList();
// After a test's termination.
void resetDeviceCallbacksForTesting();

void DC_ListUpdateCBProc(void* refcon);
void DC_DiscChangedCBProc(void* refcon, uint32_t ref, int flag);

}  // namespace gui
