/*
 * Lists the sound inputs and records from one through the calls that SoundModule() supplies;
 * without that module the list is empty and recording fails with an error. A recording starts from
 * an opened input or a given QIODevice, and each readyRead leads to Deliver, which passes whole
 * frames to the sink and keeps the rest for the next round.
 */
#include "Platform/Kit/Multimedia/AudioDevices.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

#include "Platform/Kit/Multimedia/SoundCalls.h"

namespace platform::kit {

std::vector<AudioInput> AudioDevices::inputs() {
    const SoundCalls* calls = SoundModule();
    return calls != nullptr ? calls->inputs() : std::vector<AudioInput>{};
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
    const SoundCalls* calls = SoundModule();
    if (calls == nullptr) {
        error_ = QStringLiteral("No sound input is available.");
        return false;
    }
    input_ = calls->openInput(id, &error_);
    if (input_ == nullptr)
        return false;
    return startReadingFrom(input_->device(), std::move(sink));
}

bool AudioRecorder::startReadingFrom(QIODevice* source, Sink sink) {
    if (source == nullptr || !source->isReadable()) {
        error_ = QStringLiteral("The sound source cannot be read.");
        return false;
    }
    error_.clear();
    source_ = source;
    sink_ = std::move(sink);
    // The source is also the connection's context, so the connection ends with it.
    QObject::connect(source_, &QIODevice::readyRead, source_, [this] { Deliver(); });
    Deliver();  // what is there already
    return true;
}

// The source is disconnected and forgotten before input_ goes, because it may have come from
// input_. Clearing pending_ keeps a leftover partial frame from shifting the samples of the next
// recording.
void AudioRecorder::stop() {
    if (source_ != nullptr)
        QObject::disconnect(source_, nullptr, nullptr, nullptr);
    source_ = nullptr;
    input_.reset();
    pending_.clear();
}

void AudioRecorder::Deliver() {
    if (source_ == nullptr)
        return;
    pending_ += source_->readAll();
    // With 10 bytes pending, 10 - 10 % 4 = 8 go out as two frames and 2 bytes wait.
    const qsizetype whole = pending_.size() - pending_.size() % kBytesPerFrame;
    if (whole == 0)
        return;
    const QByteArray block = pending_.left(whole);
    pending_.remove(0, whole);
    // Set before the sink runs, so level() already describes the block the sink receives.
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
    // A sample of -32768 gives slightly more than 1.0, hence the cap; its absolute value fits
    // because it is taken as an int.
    return std::min(1.0, peak / 32767.0);
}

}  // namespace platform::kit
