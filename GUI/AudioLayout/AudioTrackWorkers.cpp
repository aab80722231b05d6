#include "GUI/AudioLayout/AudioTrackWorkers.h"

#include "GUI/AudioLayout/AudioLayoutCtlr.h"

namespace gui {

AudioTrackWorkers::AudioTrackWorkers(AudioLayoutCtlr& list) : list_(list) {}

AudioTrackWorkers::~AudioTrackWorkers() = default;

void AudioTrackWorkers::install(platform::kit::TableView& /*view*/) {}

void AudioTrackWorkers::convertAACToAIFFTitleArtistPosition(const QString& /*path*/,
                                                            const QString& /*title*/,
                                                            const QString& /*artist*/,
                                                            int /*position*/) {}

void AudioTrackWorkers::startSwapCDTrackToHDThreadFromDriveRef(
    const std::vector<CDTrackCopyJob>& /*jobs*/, deviceRef /*drive*/) {}

void AudioTrackWorkers::startUpdateCDDBTimer() {}

QString AudioTrackWorkers::currentAACConvertFile() {
    return {};
}

void AudioTrackWorkers::setWindowIsClosing(bool /*closing*/) {}

}  // namespace gui
