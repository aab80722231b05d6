// The device layer's list: numbers for the backend's endpoints and the list-changed
// notification with the devices that left.
#include <QVariantList>

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Multimedia/AudioBackend.h"
#include "Platform/Kit/Multimedia/AudioDevices.h"

namespace platform::kit {
namespace {

// The mutex guards backend and listed, and is not held during calls into the backend. It is not
// recursive, so code that holds it must not call AudioDevices::backend() or Install, which lock it
// themselves.
struct DeviceLayer {
    std::mutex mutex;
    std::shared_ptr<AudioBackend> backend;
    AudioDeviceIds ids;
    std::set<AudioDeviceId> listed;  // the numbers of the last list, to tell who left
};

DeviceLayer& Layer() {
    static DeviceLayer* layer = new DeviceLayer;  // lives until the process ends
    return *layer;
}

// Keeps the backend's order. Takes no lock itself, so it can run right after
// AudioDevices::backend() has released its own.
std::vector<AudioDevice> Number(AudioBackend& backend) {
    std::vector<AudioDevice> list;
    for (const AudioEndpoint& endpoint : backend.endpoints()) {
        list.push_back({Layer().ids.idFor(endpoint.uniqueId), endpoint.uniqueId, endpoint.name,
                        endpoint.inputChannels, endpoint.outputChannels});
    }
    return list;
}

std::set<AudioDeviceId> NumbersOf(const std::vector<AudioDevice>& list) {
    std::set<AudioDeviceId> numbers;
    for (const AudioDevice& device : list) {
        // Devices without a unique id share the number 0, so one of them leaving could not be told
        // from another.
        if (device.id != 0)
            numbers.insert(device.id);
    }
    return numbers;
}

// Compares the backend's present list with the last one. With listed {1, 2, 3} and now {1, 3},
// gone holds 2. A device that only joined still causes a notification, with an empty gone list.
void ListChanged() {
    const std::shared_ptr<AudioBackend> backend = AudioDevices::backend();
    const std::set<AudioDeviceId> now = NumbersOf(Number(*backend));
    QVariantList gone;
    {
        std::lock_guard guard(Layer().mutex);
        for (AudioDeviceId id : Layer().listed) {
            if (now.count(id) == 0)
                gone.push_back(QVariant::fromValue(id));
        }
        // The next change is measured from here, so a device that left is reported once.
        Layer().listed = now;
    }
    // Posted after the lock is released: an observer that asks for devices() reaches backend(),
    // which takes the same mutex.
    NotificationCenter::defaultCenter().post(AudioDevices::kListChangedNotification, nullptr,
                                             {{AudioDevices::kGoneIdsKey, gone}});
}

void Install(std::shared_ptr<AudioBackend> backend) {
    {
        std::lock_guard guard(Layer().mutex);
        Layer().backend = backend;
    }
    backend->setListChangedHandler(ListChanged);
    // Records the starting list; with listed left empty, a device that leaves at the first change
    // would not be reported as gone.
    const std::set<AudioDeviceId> now = NumbersOf(Number(*backend));
    std::lock_guard guard(Layer().mutex);
    Layer().listed = now;
}

// An empty id must be turned away first, since it would match a listed device that has no unique
// id.
std::optional<AudioDevice> DeviceWithUniqueId(const QByteArray& uniqueId) {
    if (uniqueId.isEmpty())
        return std::nullopt;
    for (const AudioDevice& device : AudioDevices::devices()) {
        if (device.uniqueId == uniqueId)
            return device;
    }
    return std::nullopt;
}

}  // namespace

const QString AudioDevices::kListChangedNotification = QStringLiteral("QMAudioDevicesListChanged");
const QString AudioDevices::kGoneIdsKey = QStringLiteral("GoneIds");

// Swaps the backend without posting a notification: listed is emptied, so the old backend's
// devices are not reported as gone. With null the layer stays empty until backend() makes one.
void AudioDevices::setBackend(std::shared_ptr<AudioBackend> backend) {
    std::shared_ptr<AudioBackend> previous;
    {
        std::lock_guard guard(Layer().mutex);
        previous = std::exchange(Layer().backend, nullptr);
        Layer().listed.clear();
    }
    // The old backend is silenced before the new one is installed, so its late notices cannot be
    // compared with the new list.
    if (previous)
        previous->setListChangedHandler({});
    if (backend)
        Install(std::move(backend));
}

std::shared_ptr<AudioBackend> AudioDevices::backend() {
    {
        std::lock_guard guard(Layer().mutex);
        if (Layer().backend)
            return Layer().backend;
    }
    // Install locks the mutex itself, so the scope above has to end first.
    Install(makeSoundServerBackend());
    std::lock_guard guard(Layer().mutex);
    return Layer().backend;
}

std::vector<AudioDevice> AudioDevices::devices() {
    return Number(*backend());
}

std::optional<AudioDevice> AudioDevices::defaultInputDevice() {
    return DeviceWithUniqueId(backend()->defaultInputId());
}

std::optional<AudioDevice> AudioDevices::defaultOutputDevice() {
    return DeviceWithUniqueId(backend()->defaultOutputId());
}

// Searches the present list again, so the number of a device that has left gives nothing, as does
// 0, which names no single device.
std::optional<AudioDevice> AudioDevices::deviceWithId(AudioDeviceId id) {
    if (id == 0)
        return std::nullopt;
    return DeviceWithUniqueId(Layer().ids.uniqueIdOf(id));
}

}  // namespace platform::kit
