// The sound module's one entry: its table of calls.
#include <QVideoWidget>

#include "Platform/Kit/Multimedia/Module/MediaPreparation.h"
#include "Platform/Kit/Multimedia/Module/QtAudioBackend.h"
#include "Platform/Kit/Multimedia/Module/QtPreviewEngine.h"
#include "Platform/Kit/Multimedia/Module/QtSoundInput.h"
#include "Platform/Kit/Multimedia/SoundCalls.h"

namespace {

QWidget* MakeVideoView(QWidget* parent) {
    return new QVideoWidget(parent);
}

}  // namespace

// C linkage keeps the name unmangled and default visibility exports it, so the loader can find it
// by its string name.
extern "C" __attribute__((visibility("default"))) const platform::kit::SoundCalls*
qm_sound_module_calls() {
    using namespace platform::kit;
    // The values fill SoundCalls by position, so their order must follow its fields. The table is
    // static, so the returned pointer stays good after the call.
    static const SoundCalls calls{kSoundCallsVersion, makeQtAudioBackend, makeQtPreviewEngine,
                                  qtSoundInputs,      openQtSoundInput,   MakeVideoView,
                                  prepareMedia};
    return &calls;
}
