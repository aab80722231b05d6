/*
 * Keeps two maps in step under one mutex, so that a number given out for a name leads back to it.
 */
#include "Platform/Kit/Multimedia/AudioDeviceIds.h"

namespace platform::kit {

AudioDeviceId AudioDeviceIds::idFor(const QByteArray& uniqueId) {
    if (uniqueId.isEmpty())
        return 0;
    std::lock_guard guard(mutex_);
    // A known id keeps its number, and next_ stays unused.
    const auto [it, added] = ids_.try_emplace(uniqueId, next_);
    if (added) {
        uniqueIds_.emplace(next_, uniqueId);
        ++next_;
    }
    return it->second;
}

QByteArray AudioDeviceIds::uniqueIdOf(AudioDeviceId id) const {
    std::lock_guard guard(mutex_);
    const auto it = uniqueIds_.find(id);
    return it == uniqueIds_.end() ? QByteArray() : it->second;
}

}  // namespace platform::kit
