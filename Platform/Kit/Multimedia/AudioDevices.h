#pragma once
// The machine's sound inputs and a recorder that delivers 44,100 Hz 16-bit stereo PCM
// (little-endian, interleaved) to a callback on the main thread, with its level. A machine
// without sound inputs gives an empty list and a clear error, never a crash.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Kit/Multimedia/AudioDeviceIds.h"

class QIODevice;

namespace platform::kit {

class AudioBackend;
class SoundInput;

enum class AudioDirection { Output = 0, Input = 1 };

// One sound device as the device layer lists it: its number (never 0), unique id and name,
// and how many channels it has each way.
struct AudioDevice {
    AudioDeviceId id = 0;
    QByteArray uniqueId;
    QString name;
    int inputChannels = 0;
    int outputChannels = 0;

    int channelsFor(AudioDirection direction) const {
        return direction == AudioDirection::Input ? inputChannels : outputChannels;
    }
};

struct AudioInput {
    QByteArray id;
    QString description;
    bool isDefault = false;
};

class AudioDevices {
  public:
    static std::vector<AudioInput> inputs();
    static std::optional<AudioInput> defaultInput();

    // The device layer (main thread): every device of the sound server, in its order, each
    // with its number; a device without a unique id is listed with the number 0.
    static std::vector<AudioDevice> devices();
    static std::optional<AudioDevice> defaultInputDevice();
    static std::optional<AudioDevice> defaultOutputDevice();
    static std::optional<AudioDevice> deviceWithId(AudioDeviceId id);

    // Posted on the main thread, no object, whenever the list changed; the user info key
    // kGoneIdsKey holds the numbers (uint) of the devices that left it.
    static const QString kListChangedNotification;
    static const QString kGoneIdsKey;

    // The backend the layer reads; with null the sound server's is made at the next use.
    // Main thread.
    static void setBackend(std::shared_ptr<AudioBackend> backend);
    static std::shared_ptr<AudioBackend> backend();
};

class AudioRecorder {
  public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    static constexpr int kBytesPerFrame = 4;

    using Sink = std::function<void(const QByteArray& pcm)>;

    AudioRecorder();
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // Records from the input `id` (the default one when empty). False, with error() set,
    // when there is no such input or it cannot record in this format.
    bool start(const QByteArray& id, Sink sink);
    // Reads PCM in this format from `source` instead of a sound input (imports and tests).
    // The recorder does not own `source`.
    bool startReadingFrom(QIODevice* source, Sink sink);
    void stop();
    bool isRecording() const { return source_ != nullptr; }
    const QString& error() const { return error_; }

    // The peak of the last delivered block, 0.0 .. 1.0.
    double level() const { return level_; }
    // The peak of 16-bit samples, 0.0 .. 1.0; a trailing odd byte is ignored.
    static double peakLevel(const QByteArray& pcm);

  private:
    void Deliver();

    std::unique_ptr<SoundInput> input_;
    QIODevice* source_ = nullptr;
    Sink sink_;
    QByteArray pending_;  // a partial frame kept for the next block
    QString error_;
    double level_ = 0.0;
};

}  // namespace platform::kit
