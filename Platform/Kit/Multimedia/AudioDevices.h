#pragma once
// The machine's sound inputs and a recorder that delivers 44,100 Hz 16-bit stereo PCM
// (little-endian, interleaved) to a callback on the main thread, with its level. A machine
// without sound inputs gives an empty list and a clear error, never a crash.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAudioSource;
class QIODevice;

namespace platform::kit {

struct AudioInput {
    QByteArray id;
    QString description;
    bool isDefault = false;
};

class AudioDevices {
  public:
    static std::vector<AudioInput> inputs();
    static std::optional<AudioInput> defaultInput();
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

    std::unique_ptr<QAudioSource> input_;
    QIODevice* source_ = nullptr;
    Sink sink_;
    QByteArray pending_;  // a partial frame kept for the next block
    QString error_;
    double level_ = 0.0;
};

}  // namespace platform::kit
