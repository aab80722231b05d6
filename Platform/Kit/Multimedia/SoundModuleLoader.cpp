/*
 * Loads the sound module on first use and hands the Kit its table of calls. makeSoundServerBackend
 * takes the audio backend from that table; when loading failed it returns a backend that lists no
 * devices and refuses each stream with a message, so callers need no separate path for a missing
 * module.
 */
#include "Platform/Kit/Multimedia/SoundCalls.h"
#include "Platform/Modules/ModuleFile.h"

namespace platform::kit {
namespace {

// A machine whose sound system cannot be reached: no devices, and nothing starts.
class NoSoundBackend final : public AudioBackend {
  public:
    std::vector<AudioEndpoint> endpoints() override { return {}; }
    QByteArray defaultInputId() override { return {}; }
    QByteArray defaultOutputId() override { return {}; }
    std::unique_ptr<AudioBackendStream> startInput(const QByteArray&, Capture,
                                                   QString* error) override {
        return Refuse(error);
    }
    std::unique_ptr<AudioBackendStream> startOutput(const QByteArray&, Render,
                                                    QString* error) override {
        return Refuse(error);
    }
    void setListChangedHandler(std::function<void()>) override {}

  private:
    // The one answer to both kinds of stream: null, with the reason written when the caller passed
    // a string for it.
    static std::unique_ptr<AudioBackendStream> Refuse(QString* error) {
        if (error != nullptr)
            *error = QStringLiteral("The sound system cannot be loaded.");
        return nullptr;
    }
};

}  // namespace

const SoundCalls* SoundModule() {
    // A static local is initialised once, even when the preview worker and the main thread call
    // together. A null result is kept too, so a failed load is not tried again in this run.
    static const SoundCalls* const calls = modules::OpenModuleCalls<SoundCalls>(
        {"sound", QM_SOUND_MODULE_INSTALLED, QM_SOUND_MODULE_BUILT, "qm_sound_module_calls"},
        kSoundCallsVersion);
    return calls;
}

std::shared_ptr<AudioBackend> makeSoundServerBackend() {
    if (const SoundCalls* calls = SoundModule())
        return calls->makeAudioBackend();
    return std::make_shared<NoSoundBackend>();
}

}  // namespace platform::kit
