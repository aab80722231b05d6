#pragma once
// A sound server of the tests' own: devices that are listed, plugged and unplugged on cue,
// and inputs that deliver scripted samples on an I/O thread of their own, in deliveries of a
// chosen size at a chosen rate (scaled by the Kit's time scale).

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Kit/Multimedia/AudioBackend.h"

namespace testsupport {

struct ScriptedDevice {
    QByteArray uniqueId;
    QString name;
    int inputChannels = 2;
    int outputChannels = 0;
    // Each delivery of an input: this many frames of `deliveredChannels` channels (the
    // input's own count when negative), `deliveriesPerSecond` times a (scaled) second,
    // until `totalFrames` frames were delivered (no end when 0).
    size_t framesPerDelivery = 512;
    double deliveriesPerSecond = 44100.0 / 512;
    int deliveredChannels = -1;
    uint64_t totalFrames = 0;
    // The sample of `channel` in frame `frame`; silence when empty.
    std::function<int16_t(uint64_t frame, int channel)> sample;
};

class ScriptedAudioBackend final : public platform::kit::AudioBackend {
  public:
    explicit ScriptedAudioBackend(std::vector<ScriptedDevice> devices, QByteArray defaultInput = {},
                                  QByteArray defaultOutput = {});
    ~ScriptedAudioBackend() override;

    // Main thread; each tells the device layer that the list changed.
    void plug(const ScriptedDevice& device);
    void unplug(const QByteArray& uniqueId);
    // The next start of a stream fails as a device that cannot be opened does.
    void failNextStart() { failNextStart_ = true; }

    // How many frames the inputs of `uniqueId` delivered, all its streams together.
    uint64_t framesDelivered(const QByteArray& uniqueId) const;
    // Streams running now, and the frames the outputs of `uniqueId` were asked for.
    int streamsRunning() const { return running_; }
    uint64_t framesRendered(const QByteArray& uniqueId) const;
    // The first samples rendered to `uniqueId`'s outputs (at most a second's worth).
    std::vector<int16_t> rendered(const QByteArray& uniqueId) const;

    std::vector<platform::kit::AudioEndpoint> endpoints() override;
    QByteArray defaultInputId() override;
    QByteArray defaultOutputId() override;
    std::unique_ptr<platform::kit::AudioBackendStream> startInput(const QByteArray& uniqueId,
                                                                  Capture capture,
                                                                  QString* error) override;
    std::unique_ptr<platform::kit::AudioBackendStream> startOutput(const QByteArray& uniqueId,
                                                                   Render render,
                                                                   QString* error) override;
    void setListChangedHandler(std::function<void()> changed) override;

    struct Plugged;

  private:
    std::shared_ptr<Plugged> Find(const QByteArray& uniqueId) const;
    void Changed();

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Plugged>> devices_;
    QByteArray defaultInput_;
    QByteArray defaultOutput_;
    std::function<void()> changed_;
    std::atomic<bool> failNextStart_{false};
    std::atomic<int> running_{0};
};

// Installs `backend` as the device layer's for the guard's life, then the sound server's.
class ScopedAudioBackend {
  public:
    explicit ScopedAudioBackend(std::shared_ptr<platform::kit::AudioBackend> backend);
    ~ScopedAudioBackend();
    ScopedAudioBackend(const ScopedAudioBackend&) = delete;
    ScopedAudioBackend& operator=(const ScopedAudioBackend&) = delete;
};

}  // namespace testsupport
