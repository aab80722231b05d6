/*
 * Keeps one drive list model between the device layer's callbacks and termination. Whichever
 * callback comes first builds the model and stops there, since a new model has just listed the
 * drives; later ones update the list or refresh discs. Disc changes are moved to the main thread,
 * and the termination flag is tested again when they run there.
 */
#include "GUI/DriveList/DeviceCallbacks.h"

#include <atomic>
#include <memory>

#include "Engine/Device/DeviceList.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "Platform/Kit/Core/Threads/MainThread.h"

namespace gui {
namespace {

std::unique_ptr<DeviceListManager> g_updatedDeviceList;
// Set once termination released the model: a callback must not build it again.
std::atomic<bool> g_terminating{false};

// Builds the model when it is missing; answers whether it existed before.
bool EnsureModel() {
    if (g_updatedDeviceList != nullptr)
        return true;
    g_updatedDeviceList = std::make_unique<DeviceListManager>();
    return false;
}

void RefreshDiscs(uint32_t ref, bool refresh) {
    // Building the model reads no disc, so a call that had to build it refreshes nothing.
    if (g_terminating.load() || !EnsureModel())
        return;
    g_updatedDeviceList->checkDiskStatusProgressRefresh(ref, refresh);
}

}  // namespace

DeviceListManager* updatedDeviceList() {
    return g_updatedDeviceList.get();
}

void DC_ListUpdateCBProc(void*) {
    if (g_terminating.load() || !EnsureModel())
        return;
    g_updatedDeviceList->updateDeviceList();
}

void DC_DiscChangedCBProc(void*, uint32_t ref, int flag) {
    const bool refresh = flag != 0;
    if (platform::kit::isMainThread()) {
        RefreshDiscs(ref, refresh);
        return;
    }
    platform::kit::performOnMainThread([ref, refresh] { RefreshDiscs(ref, refresh); }, false);
}

void installDeviceCallbacks() {
    // Cleared first, or the two start-up calls below would be dropped.
    g_terminating = false;
    DC_InstallListUpdateCallback(&DC_ListUpdateCBProc, nullptr);
    DC_InstallDiscChangedCallback(&DC_DiscChangedCBProc, nullptr);
    DC_ListUpdateCBProc(nullptr);
    DC_DiscChangedCBProc(nullptr, 0, 1);
}

void releaseUpdatedDeviceList() {
    g_terminating = true;
    g_updatedDeviceList.reset();
}

void resetDeviceCallbacksForTesting() {
    g_updatedDeviceList.reset();
    g_terminating = false;
}

}  // namespace gui
