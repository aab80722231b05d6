#pragma once
// Numeric identifiers of sound devices, keyed by their unique ids: never 0, one per unique
// id, and the same for as long as the program runs, so a device that leaves and comes back
// keeps its number.

#include <QByteArray>

#include <cstdint>
#include <map>
#include <mutex>

namespace platform::kit {

using AudioDeviceId = uint32_t;

class AudioDeviceIds {
  public:
    // The number of `uniqueId`, given out now when it has none yet; 0 for an empty id.
    AudioDeviceId idFor(const QByteArray& uniqueId);
    // The unique id numbered `id`; empty when no device has that number.
    QByteArray uniqueIdOf(AudioDeviceId id) const;

  private:
    mutable std::mutex mutex_;
    std::map<QByteArray, AudioDeviceId> ids_;
    std::map<AudioDeviceId, QByteArray> uniqueIds_;
    AudioDeviceId next_ = 1;
};

}  // namespace platform::kit
