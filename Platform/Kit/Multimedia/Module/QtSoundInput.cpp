// Sound inputs through Qt Multimedia, recording in AudioRecorder's format.
#include "Platform/Kit/Multimedia/Module/QtSoundInput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

#include <optional>

namespace platform::kit {
namespace {

// Used both to test a device and to open it, so the format that was checked is the format that is
// recorded.
QAudioFormat RecordingFormat() {
    QAudioFormat format;
    format.setSampleRate(AudioRecorder::kSampleRate);
    format.setChannelCount(AudioRecorder::kChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

// An empty `id` asks for the system's default input, which is a null device on a machine without
// one. A named input that is gone gives nullopt; it does not fall back to the default.
std::optional<QAudioDevice> FindInput(const QByteArray& id) {
    if (id.isEmpty()) {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        return device.isNull() ? std::nullopt : std::optional<QAudioDevice>(device);
    }
    for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
        if (device.id() == id)
            return device;
    }
    return std::nullopt;
}

class QtSoundInput final : public SoundInput {
  public:
    explicit QtSoundInput(const QAudioDevice& device) : source_(device, RecordingFormat()) {}
    ~QtSoundInput() override { source_.stop(); }

    // The recorded PCM's device; null when the input cannot start.
    QIODevice* start() {
        // In this form start() returns a QIODevice that the source owns, so `device_` is only
        // borrowed and ends with `source_`. The error is checked as well, and a failed start
        // leaves `device_` null.
        device_ = source_.start();
        if (source_.error() != QAudio::NoError)
            device_ = nullptr;
        return device_;
    }
    QIODevice* device() override { return device_; }

  private:
    QAudioSource source_;
    QIODevice* device_ = nullptr;
};

}  // namespace

std::vector<AudioInput> qtSoundInputs() {
    // Read once before the loop, then compared with each listed device to mark the default one.
    const QByteArray defaultId = QMediaDevices::defaultAudioInput().id();
    std::vector<AudioInput> list;
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        list.push_back({device.id(), device.description(), device.id() == defaultId});
    return list;
}

// Finds the device, checks its format, then opens it; each failing step writes its own sentence
// and returns null. `error` must point to a string, and success leaves it untouched.
std::unique_ptr<SoundInput> openQtSoundInput(const QByteArray& id, QString* error) {
    const std::optional<QAudioDevice> device = FindInput(id);
    if (!device) {
        *error = id.isEmpty() ? QStringLiteral("No sound input is available.")
                              : QStringLiteral("The sound input \"%1\" is not available.")
                                    .arg(QString::fromUtf8(id));
        return nullptr;
    }
    if (!device->isFormatSupported(RecordingFormat())) {
        *error = QStringLiteral("\"%1\" cannot record 44,100 Hz 16-bit stereo sound.")
                     .arg(device->description());
        return nullptr;
    }
    // When the start fails, leaving the function deletes `input`, whose destructor stops the
    // source.
    auto input = std::make_unique<QtSoundInput>(*device);
    if (input->start() == nullptr) {
        *error =
            QStringLiteral("\"%1\" could not be opened for recording.").arg(device->description());
        return nullptr;
    }
    return input;
}

}  // namespace platform::kit
