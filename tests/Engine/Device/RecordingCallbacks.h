#pragma once
// A recording stand-in for the application's two device-layer callbacks. The recorder itself
// is the refcon, so each test gets its own.

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Engine/Device/DeviceList.h"

namespace fakes {

struct DiscChange {
    deviceRef ref;
    int flag;
    std::thread::id thread;
};

class RecordingCallbacks {
  public:
    // Installs both callbacks with this recorder as refcon.
    void Install();
    // Runs inside the next list-update calls (to look at the layer from within the callback).
    void OnListUpdate(std::function<void()> probe) { probe_ = std::move(probe); }

    int ListUpdates() const;
    std::vector<DiscChange> DiscChanges() const;

    static void ListUpdated(void* refcon);
    static void DiscChanged(void* refcon, deviceRef ref, int flag);

  private:
    mutable std::mutex mutex_;
    int listUpdates_ = 0;
    std::vector<DiscChange> discChanges_;
    std::function<void()> probe_;
};

}  // namespace fakes
