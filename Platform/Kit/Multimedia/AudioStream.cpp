/*
 * Runs one device's sound through an I/O target that works in floats, while the backend works in
 * 16-bit samples. startIO opens a backend stream whose callback cuts the backend's buffers into
 * blocks, converts them in scratch_ and calls the target; stopIO destroys that stream. The target
 * has to be set before startIO, and the callback uses both it and scratch_ while the I/O runs.
 * Separately, the list-changed notification marks the stream when its device has left.
 */
#include "Platform/Kit/Multimedia/AudioStream.h"

#include <QVariantList>

#include <algorithm>
#include <cmath>

#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Multimedia/AudioBackend.h"

namespace platform::kit {
namespace {

// The list only points at `data`, which must outlive its use. 512 stereo frames give 512 x 2 x 4 =
// 4096 bytes.
AudioBufferList OneBuffer(float* data, size_t frames, int channels) {
    AudioBufferList list;
    list.numberBuffers = 1;
    list.buffers[0].channels = static_cast<uint32_t>(channels);
    list.buffers[0].dataByteSize = static_cast<uint32_t>(frames * channels * sizeof(float));
    list.buffers[0].data = data;
    return list;
}

// Makes room for a full block, 1024 floats for stereo, and never shrinks, so later calls with no
// more channels do not allocate.
void Reserve(std::vector<float>& scratch, int channels) {
    const size_t needed = AudioStream::kMaxBlockFrames * static_cast<size_t>(channels);
    if (scratch.size() < needed)
        scratch.resize(needed);
}

// Clipped before scaling, since a value beyond 1.0 could leave the range of int16_t. 0.5 becomes
// 16384 and -1.0 becomes -32767.
int16_t ToSample(float value) {
    const float clipped = std::clamp(value, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lround(clipped * 32767.0f));
}

}  // namespace

AudioStream::AudioStream(const AudioDevice& device, AudioDirection direction)
    : device_(device), direction_(direction) {
    // Enough for a stereo device, so that its I/O thread never allocates.
    Reserve(scratch_, std::max(2, device.channelsFor(direction)));
    NotificationCenter::defaultCenter().addObserver(
        this, AudioDevices::kListChangedNotification, nullptr, [this](const Notification& n) {
            DeviceListChanged(n.userInfo.value(AudioDevices::kGoneIdsKey).toList());
        });
}

// The observer goes first, so no list change reaches a stream being torn down; then the I/O ends
// while target_ and scratch_ still exist.
AudioStream::~AudioStream() {
    NotificationCenter::defaultCenter().removeObserver(this);
    stopIO();
}

bool AudioStream::startIO() {
    // A running stream is kept as it is, not opened again.
    if (stream_ != nullptr)
        return true;
    error_.clear();
    if (!target_) {
        error_ = QStringLiteral("The sound device has nothing to play or record into.");
        return false;
    }
    const std::shared_ptr<AudioBackend> backend = AudioDevices::backend();
    if (direction_ == AudioDirection::Input) {
        stream_ = backend->startInput(
            device_.uniqueId,
            [this](const int16_t* samples, size_t frames, int channels) {
                deliverInBlocks(samples, frames, channels, scratch_, target_);
            },
            &error_);
    } else {
        stream_ = backend->startOutput(
            device_.uniqueId,
            [this](int16_t* samples, size_t frames, int channels) {
                renderInBlocks(samples, frames, channels, scratch_, target_);
            },
            &error_);
    }
    return stream_ != nullptr;
}

// With the Qt backend, destroying the stream waits for its I/O thread, so a call from inside the
// I/O target would deadlock.
void AudioStream::stopIO() {
    stream_.reset();
}

// Only sets the flag and tells the handler; the I/O is not stopped here. A device numbered 0 is
// never matched, as that number names no single device.
void AudioStream::DeviceListChanged(const QVariantList& goneIds) {
    if (!goneIds.contains(QVariant::fromValue(device_.id)) || device_.id == 0)
        return;
    deviceGone_ = true;
    if (gone_)
        gone_();
}

void AudioStream::deliverInBlocks(const int16_t* samples, size_t frames, int channels,
                                  std::vector<float>& scratch, const AudioIOProc& target) {
    if (channels <= 0 || samples == nullptr)
        return;
    Reserve(scratch, channels);
    AudioBufferList none;
    // 1200 frames go out as blocks of 512, 512 and 176; for stereo the second block starts 1024
    // samples in.
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(kMaxBlockFrames, frames - done);
        const int16_t* from = samples + done * channels;
        // Dividing by 32768 maps -32768 to exactly -1.0 and keeps 32767 just under 1.0.
        for (size_t i = 0; i < n * channels; ++i)
            scratch[i] = static_cast<float>(from[i]) / 32768.0f;
        target(OneBuffer(scratch.data(), n, channels), none);
        done += n;
    }
}

void AudioStream::renderInBlocks(int16_t* samples, size_t frames, int channels,
                                 std::vector<float>& scratch, const AudioIOProc& target) {
    if (channels <= 0 || samples == nullptr)
        return;
    Reserve(scratch, channels);
    const AudioBufferList none;
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(kMaxBlockFrames, frames - done);
        // Cleared for each block, so a target that writes nothing gives silence and not the
        // previous block again.
        std::fill_n(scratch.begin(), n * channels, 0.0f);
        AudioBufferList out = OneBuffer(scratch.data(), n, channels);
        target(none, out);
        int16_t* to = samples + done * channels;
        // Reads scratch, not the list's data pointer, so the target must write into the buffer it
        // was given and not point the list elsewhere.
        for (size_t i = 0; i < n * channels; ++i)
            to[i] = ToSample(scratch[i]);
        done += n;
    }
}

}  // namespace platform::kit
