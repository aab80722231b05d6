#pragma once
// What the sound devices of the machine are and how their sound moves, as the device layer
// (AudioDevices, AudioStream) reads it. The program uses the sound server through the sound
// module; tests install a scripted backend.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform::kit {

struct AudioEndpoint {
    QByteArray uniqueId;  // the sound server's name of the device; may be empty
    QString name;         // what a person sees; may be empty
    int inputChannels = 0;
    int outputChannels = 0;
};

// A running flow of sound; ending it (the destructor) returns only once its callback has
// returned for the last time.
class AudioBackendStream {
  public:
    virtual ~AudioBackendStream() = default;
};

class AudioBackend {
  public:
    // Called on the stream's own thread with interleaved 16-bit frames of `channels`
    // channels at 44,100 Hz, as many as the device delivers at once.
    using Capture = std::function<void(const int16_t* samples, size_t frames, int channels)>;
    // Called on the stream's own thread to fill `frames` interleaved 16-bit frames.
    using Render = std::function<void(int16_t* samples, size_t frames, int channels)>;

    virtual ~AudioBackend() = default;
    virtual std::vector<AudioEndpoint> endpoints() = 0;
    virtual QByteArray defaultInputId() = 0;
    virtual QByteArray defaultOutputId() = 0;
    // Null, with `error` set, when the device is gone or cannot run in this format.
    virtual std::unique_ptr<AudioBackendStream> startInput(const QByteArray& uniqueId,
                                                           Capture capture, QString* error) = 0;
    virtual std::unique_ptr<AudioBackendStream> startOutput(const QByteArray& uniqueId,
                                                            Render render, QString* error) = 0;
    // `changed` runs on the main thread whenever the list of endpoints changed.
    virtual void setListChangedHandler(std::function<void()> changed) = 0;
};

// The backend over the sound server, from the sound module; one without devices when the
// module cannot be loaded. Needs the application object.
std::shared_ptr<AudioBackend> makeSoundServerBackend();

}  // namespace platform::kit
