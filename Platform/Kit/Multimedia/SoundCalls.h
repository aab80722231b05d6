#pragma once
// What the sound module (Qt Multimedia and the sound server's client library) hands the Kit:
// one table of calls, taken from qm_sound_module_calls() once the module is loaded, so that
// a program maps them only when a window plays, records or lists sound. Module and Kit come
// from one build; the version only guards against a stray file of another.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Kit/Multimedia/AudioBackend.h"
#include "Platform/Kit/Multimedia/AudioDevices.h"

class QIODevice;
class QObject;
class QWidget;

namespace platform::kit {

inline constexpr uint32_t kSoundCallsVersion = 2;

// What a preview player plays with.
class PreviewEngine {
  public:
    virtual ~PreviewEngine() = default;
    // An absolute local file; empty for none.
    virtual void setSource(const QString& file) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    virtual void setVolume(float volume) = 0;
    virtual qint64 position() const = 0;
    virtual void setPosition(qint64 milliseconds) = 0;
    virtual qint64 duration() const = 0;
    virtual void setVideoOutput(QObject* output) = 0;
    // On the main thread: `ended` at the end of the media; `failed` when it cannot be played,
    // with the media system's message (empty when it gave none).
    virtual void setHandlers(std::function<void()> ended,
                             std::function<void(const QString& message)> failed) = 0;
};

// A sound input recording in AudioRecorder's format; stops when deleted.
class SoundInput {
  public:
    virtual ~SoundInput() = default;
    // Where the recorded PCM arrives; owned by the input.
    virtual QIODevice* device() = 0;
};

struct SoundCalls {
    uint32_t version;
    std::shared_ptr<AudioBackend> (*makeAudioBackend)();
    std::unique_ptr<PreviewEngine> (*makePreviewEngine)();
    std::vector<AudioInput> (*inputs)();
    // The input `id` (the default one when empty); null with `error` set.
    std::unique_ptr<SoundInput> (*openInput)(const QByteArray& id, QString* error);
    // A widget that shows a preview engine's pictures (its video output).
    QWidget* (*makeVideoView)(QWidget* parent);
    // Starts the media system on the calling thread, any thread, ahead of the first engine
    // (long: it builds the media system's registry and tries each sound system in turn).
    // Makes no Qt object.
    void (*prepareMedia)();
};

// The module's calls; null (the cause in the diagnostics) when it cannot be loaded.
const SoundCalls* SoundModule();

}  // namespace platform::kit

extern "C" const platform::kit::SoundCalls* qm_sound_module_calls();
