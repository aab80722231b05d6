#include "Platform/Kit/Multimedia/AudioDevices.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace platform::kit {
namespace {

QAudioFormat RecordingFormat() {
    QAudioFormat format;
    format.setSampleRate(AudioRecorder::kSampleRate);
    format.setChannelCount(AudioRecorder::kChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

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

}  // namespace

std::vector<AudioInput> AudioDevices::inputs() {
    const QByteArray defaultId = QMediaDevices::defaultAudioInput().id();
    std::vector<AudioInput> list;
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        list.push_back({device.id(), device.description(), device.id() == defaultId});
    return list;
}

std::optional<AudioInput> AudioDevices::defaultInput() {
    for (const AudioInput& input : inputs()) {
        if (input.isDefault)
            return input;
    }
    return std::nullopt;
}

AudioRecorder::AudioRecorder() = default;

AudioRecorder::~AudioRecorder() {
    stop();
}

bool AudioRecorder::start(const QByteArray& id, Sink sink) {
    stop();
    const std::optional<QAudioDevice> device = FindInput(id);
    if (!device) {
        error_ = id.isEmpty() ? QStringLiteral("No sound input is available.")
                              : QStringLiteral("The sound input \"%1\" is not available.")
                                    .arg(QString::fromUtf8(id));
        return false;
    }
    if (!device->isFormatSupported(RecordingFormat())) {
        error_ = QStringLiteral("\"%1\" cannot record 44,100 Hz 16-bit stereo sound.")
                     .arg(device->description());
        return false;
    }
    input_ = std::make_unique<QAudioSource>(*device, RecordingFormat());
    QIODevice* source = input_->start();
    if (source == nullptr || input_->error() != QAudio::NoError) {
        error_ =
            QStringLiteral("\"%1\" could not be opened for recording.").arg(device->description());
        input_.reset();
        return false;
    }
    return startReadingFrom(source, std::move(sink));
}

bool AudioRecorder::startReadingFrom(QIODevice* source, Sink sink) {
    if (source == nullptr || !source->isReadable()) {
        error_ = QStringLiteral("The sound source cannot be read.");
        return false;
    }
    error_.clear();
    source_ = source;
    sink_ = std::move(sink);
    QObject::connect(source_, &QIODevice::readyRead, source_, [this] { Deliver(); });
    Deliver();  // what is there already
    return true;
}

void AudioRecorder::stop() {
    if (source_ != nullptr)
        QObject::disconnect(source_, nullptr, nullptr, nullptr);
    source_ = nullptr;
    if (input_ != nullptr)
        input_->stop();
    input_.reset();
    pending_.clear();
}

void AudioRecorder::Deliver() {
    if (source_ == nullptr)
        return;
    pending_ += source_->readAll();
    const qsizetype whole = pending_.size() - pending_.size() % kBytesPerFrame;
    if (whole == 0)
        return;
    const QByteArray block = pending_.left(whole);
    pending_.remove(0, whole);
    level_ = peakLevel(block);
    if (sink_)
        sink_(block);
}

double AudioRecorder::peakLevel(const QByteArray& pcm) {
    int peak = 0;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) {
        const int sample = qFromLittleEndian<qint16>(pcm.constData() + i);
        peak = std::max(peak, std::abs(sample));
    }
    return std::min(1.0, peak / 32767.0);
}

}  // namespace platform::kit
