/*
 * Plays the part of a sound server in memory: a mutex-guarded list of scripted devices, and
 * streams that each run on a paced thread. Starting a stream looks its device up, builds a step
 * that moves one delivery of samples and hands that step to a Pacer. The step shares ownership of
 * the device record, so it works without the list's mutex and ends itself once the device is
 * unplugged. The backend has to outlive its streams, which count themselves in its running_.
 */
#include "tests/support/Kit/ScriptedAudio.h"

#include <algorithm>
#include <chrono>

#include "Platform/Kit/Core/Threads/Timer.h"
#include "Platform/Kit/Multimedia/AudioDevices.h"

namespace testsupport {

using platform::kit::AudioBackendStream;
using platform::kit::AudioEndpoint;

// Shared by the device list and the steps of its streams, so it lasts through an unplug while a
// stream still holds it. The script is set before the record enters the list and not changed
// after, which lets stream threads read it without a lock.
struct ScriptedAudioBackend::Plugged {
    ScriptedDevice script;
    std::atomic<bool> present{true};
    std::atomic<uint64_t> delivered{0};
    std::atomic<uint64_t> renderedFrames{0};
    std::mutex renderedMutex;
    std::vector<int16_t> rendered;
};

namespace {

// A thread that runs `step` at a scaled rate until it is ended or `step` answers false.
class Pacer final : public AudioBackendStream {
  public:
    // The stream counts as running from here until the destructor, even when `step` has answered
    // false long before. The thread starts in the body, after the members it uses are initialised.
    Pacer(double perSecond, std::function<bool()> step, std::atomic<int>& running)
        : running_(running) {
        ++running_;
        // 44100 / 512 is about 86.1 steps a second, so 11.6 ms apart at a time scale of 1 and 1.16
        // ms at 0.1. The lower bound avoids a division by zero: a rate of 0 gives 1000 s at scale
        // 1. The scale is read once, so a later change does not reach a running stream.
        const auto period =
            std::chrono::duration<double>(platform::kit::timeScale() / std::max(perSecond, 1e-3));
        thread_ = std::thread([this, period, step = std::move(step)] {
            auto next = std::chrono::steady_clock::now();
            std::unique_lock lock(mutex_);
            while (!stop_) {
                // Unlocked while the step runs, so the destructor can set stop_ without waiting
                // for the callback.
                lock.unlock();
                const bool more = step();
                lock.lock();
                if (!more)
                    break;
                // Deadlines add up from the start time, not from the end of a step, so a late step
                // is followed by quicker ones and the average rate holds.
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
                cv_.wait_until(lock, next, [this] { return stop_; });
            }
        });
    }
    // Setting stop_ under the mutex keeps the wake-up from falling between the waiter's check and
    // its sleep. The join lets a step in progress finish, so no callback comes after destruction;
    // a callback must therefore not destroy its own stream.
    ~Pacer() override {
        {
            std::lock_guard guard(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
        --running_;
    }

  private:
    std::atomic<int>& running_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;
};

std::unique_ptr<AudioBackendStream> Fail(QString* error, const QString& text) {
    if (error != nullptr)
        *error = text;
    return nullptr;
}

}  // namespace

ScriptedAudioBackend::ScriptedAudioBackend(std::vector<ScriptedDevice> devices,
                                           QByteArray defaultInput, QByteArray defaultOutput)
    : defaultInput_(std::move(defaultInput)), defaultOutput_(std::move(defaultOutput)) {
    for (ScriptedDevice& device : devices) {
        auto plugged = std::make_shared<Plugged>();
        plugged->script = std::move(device);
        devices_.push_back(std::move(plugged));
    }
}

ScriptedAudioBackend::~ScriptedAudioBackend() = default;

void ScriptedAudioBackend::plug(const ScriptedDevice& device) {
    {
        std::lock_guard guard(mutex_);
        auto plugged = std::make_shared<Plugged>();
        plugged->script = device;
        devices_.push_back(std::move(plugged));
    }
    Changed();
}

// Takes out every device with this id, while Find() answers the first. The counters leave with the
// record: framesDelivered() then gives 0, and plugging the id in again starts a new count.
void ScriptedAudioBackend::unplug(const QByteArray& uniqueId) {
    {
        std::lock_guard guard(mutex_);
        for (auto it = devices_.begin(); it != devices_.end();) {
            if ((*it)->script.uniqueId == uniqueId) {
                (*it)->present = false;
                it = devices_.erase(it);
            } else {
                ++it;
            }
        }
    }
    Changed();
}

// The handler is copied under the lock and called without it, since one that asks for endpoints()
// would lock the same mutex again.
void ScriptedAudioBackend::Changed() {
    std::function<void()> changed;
    {
        std::lock_guard guard(mutex_);
        changed = changed_;
    }
    if (changed)
        changed();
}

std::shared_ptr<ScriptedAudioBackend::Plugged> ScriptedAudioBackend::Find(
    const QByteArray& uniqueId) const {
    std::lock_guard guard(mutex_);
    for (const auto& plugged : devices_) {
        if (plugged->script.uniqueId == uniqueId)
            return plugged;
    }
    return nullptr;
}

uint64_t ScriptedAudioBackend::framesDelivered(const QByteArray& uniqueId) const {
    const auto plugged = Find(uniqueId);
    return plugged ? plugged->delivered.load() : 0;
}

uint64_t ScriptedAudioBackend::framesRendered(const QByteArray& uniqueId) const {
    const auto plugged = Find(uniqueId);
    return plugged ? plugged->renderedFrames.load() : 0;
}

std::vector<int16_t> ScriptedAudioBackend::rendered(const QByteArray& uniqueId) const {
    const auto plugged = Find(uniqueId);
    if (!plugged)
        return {};
    std::lock_guard guard(plugged->renderedMutex);
    return plugged->rendered;
}

std::vector<AudioEndpoint> ScriptedAudioBackend::endpoints() {
    std::lock_guard guard(mutex_);
    std::vector<AudioEndpoint> list;
    for (const auto& plugged : devices_) {
        const ScriptedDevice& s = plugged->script;
        list.push_back({s.uniqueId, s.name, s.inputChannels, s.outputChannels});
    }
    return list;
}

QByteArray ScriptedAudioBackend::defaultInputId() {
    std::lock_guard guard(mutex_);
    return defaultInput_;
}

QByteArray ScriptedAudioBackend::defaultOutputId() {
    std::lock_guard guard(mutex_);
    return defaultOutput_;
}

std::unique_ptr<AudioBackendStream> ScriptedAudioBackend::startInput(const QByteArray& uniqueId,
                                                                     Capture capture,
                                                                     QString* error) {
    const std::shared_ptr<Plugged> plugged = Find(uniqueId);
    if (!plugged || plugged->script.inputChannels <= 0)
        return Fail(error, QStringLiteral("The sound input is not available."));
    // The exchange clears the request as it reads it, so it fails one start, input or output. A
    // start refused above for a missing device leaves it pending.
    if (failNextStart_.exchange(false))
        return Fail(error, QStringLiteral("The sound input could not be opened."));
    const ScriptedDevice& s = plugged->script;
    const int channels = s.deliveredChannels >= 0 ? s.deliveredChannels : s.inputChannels;
    auto samples = std::make_shared<std::vector<int16_t>>(
        s.framesPerDelivery * static_cast<size_t>(std::max(channels, 1)));
    // Copied into the step, so each stream plays the script from frame 0, while `delivered` adds
    // up over all streams of the device.
    uint64_t frame = 0;
    auto step = [plugged, capture = std::move(capture), channels, samples, frame]() mutable {
        if (!plugged->present)
            return false;
        const ScriptedDevice& s = plugged->script;
        size_t n = s.framesPerDelivery;
        // Cuts the last delivery short: with 1000 frames in all and 512 a delivery, the second one
        // has 488. The step then answers false, so the subtraction cannot go below zero.
        if (s.totalFrames != 0)
            n = static_cast<size_t>(std::min<uint64_t>(n, s.totalFrames - frame));
        for (size_t i = 0; i < n; ++i) {
            for (int c = 0; c < channels; ++c)
                (*samples)[i * channels + c] = s.sample ? s.sample(frame + i, c) : 0;
        }
        capture(samples->data(), n, channels);
        frame += n;
        plugged->delivered += n;
        return s.totalFrames == 0 || frame < s.totalFrames;
    };
    return std::make_unique<Pacer>(s.deliveriesPerSecond, std::move(step), running_);
}

std::unique_ptr<AudioBackendStream> ScriptedAudioBackend::startOutput(const QByteArray& uniqueId,
                                                                      Render render,
                                                                      QString* error) {
    const std::shared_ptr<Plugged> plugged = Find(uniqueId);
    if (!plugged || plugged->script.outputChannels <= 0)
        return Fail(error, QStringLiteral("The sound output is not available."));
    if (failNextStart_.exchange(false))
        return Fail(error, QStringLiteral("The sound output could not be opened."));
    const int channels = plugged->script.outputChannels;
    const size_t frames = plugged->script.framesPerDelivery;
    auto samples = std::make_shared<std::vector<int16_t>>(frames * channels);
    // Runs until the device is unplugged or the stream destroyed; totalFrames plays no part for
    // outputs.
    auto step = [plugged, render = std::move(render), channels, frames, samples] {
        if (!plugged->present)
            return false;
        render(samples->data(), frames, channels);
        plugged->renderedFrames += frames;
        std::lock_guard guard(plugged->renderedMutex);
        // Keeps the first 44100 frames. In stereo that is 88200 samples: 86 deliveries of 512
        // frames fill 88064, the next adds 136, and later ones add nothing while renderedFrames
        // goes on counting.
        const size_t room = 44100 * static_cast<size_t>(channels) - plugged->rendered.size();
        const size_t take = std::min(room, samples->size());
        plugged->rendered.insert(plugged->rendered.end(), samples->begin(),
                                 samples->begin() + take);
        return true;
    };
    return std::make_unique<Pacer>(plugged->script.deliveriesPerSecond, std::move(step), running_);
}

void ScriptedAudioBackend::setListChangedHandler(std::function<void()> changed) {
    std::lock_guard guard(mutex_);
    changed_ = std::move(changed);
}

ScopedAudioBackend::ScopedAudioBackend(std::shared_ptr<platform::kit::AudioBackend> backend) {
    platform::kit::AudioDevices::setBackend(std::move(backend));
}

// Sets null rather than the backend installed before, so an inner guard's end also undoes an outer
// one.
ScopedAudioBackend::~ScopedAudioBackend() {
    platform::kit::AudioDevices::setBackend(nullptr);
}

}  // namespace testsupport
