#include "RecordingCallbacks.h"

namespace fakes {

void RecordingCallbacks::Install() {
    DC_InstallListUpdateCallback(&RecordingCallbacks::ListUpdated, this);
    DC_InstallDiscChangedCallback(&RecordingCallbacks::DiscChanged, this);
}

int RecordingCallbacks::ListUpdates() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return listUpdates_;
}

std::vector<DiscChange> RecordingCallbacks::DiscChanges() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return discChanges_;
}

void RecordingCallbacks::ListUpdated(void* refcon) {
    auto* self = static_cast<RecordingCallbacks*>(refcon);
    if (self->probe_)
        self->probe_();
    std::lock_guard<std::mutex> guard(self->mutex_);
    ++self->listUpdates_;
}

void RecordingCallbacks::DiscChanged(void* refcon, deviceRef ref, int flag) {
    auto* self = static_cast<RecordingCallbacks*>(refcon);
    std::lock_guard<std::mutex> guard(self->mutex_);
    self->discChanges_.push_back({ref, flag, std::this_thread::get_id()});
}

}  // namespace fakes
