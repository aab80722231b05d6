/*
 * Connects an audio track list with the three workers that do its slow jobs. Calls from the list
 * go straight through AudioTrackWorkers to the worker concerned. The workers reach back through
 * one shared Host, which turns their requests into calls on the list's public members. Host keeps
 * no track data of its own, only a reference to the list, so the list must outlive this object.
 */
#include "GUI/AudioLayout/AudioTrackWorkers.h"

#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/AudioWorkers/AacConversionQueue.h"
#include "GUI/AudioWorkers/AudioWorkerHost.h"
#include "GUI/AudioWorkers/CDTrackCopyWorkers.h"
#include "GUI/AudioWorkers/CddbTitleUpdate.h"

namespace gui {

// The list as the workers see it.
class AudioTrackWorkers::Host final : public AudioWorkerHost {
  public:
    explicit Host(AudioLayoutCtlr& list) : list_(list) {}

    // The cast comes before the change to void*, so the address is that of the QObject part; a
    // QObject pointer to the same table then compares equal.
    const void* tracksTable() override { return static_cast<QObject*>(list_.tableView()); }
    FS_List* trackList() override { return list_.listData(); }
    void rebuildTrackRecord(FS_Node* node) override { list_.setupNodeInfo(node); }
    void reloadTracks() override { list_.reloadTable(); }
    bool addingUnderWay() override { return list_.isAdding(); }
    // The node leaves the CDDB waiting list first, so no pointer to it stays there once its row is
    // deleted. A node that has no row is still taken off the waiting list.
    void removeTrack(FS_Node* node) override {
        std::vector<FS_Node*>& waiting = list_.getArrayOfCDDBNodes();
        std::erase(waiting, node);
        const int row = RowOfTrack(list_.listData(), node);
        if (row >= 0)
            DeleteItemAt(list_.listData(), static_cast<uint32_t>(row));
    }
    AudioCDText* discCDText() override { return list_.getDiscCDText(); }
    bool copyToHD() override { return list_.copyToHDOn(); }
    deviceRef cdRomRef() override { return list_.cdRomRef(); }
    void setCDRomRef(deviceRef drive) override { list_.setCDRomRef(drive); }
    std::vector<FS_Node*>& cddbNodes() override { return list_.getArrayOfCDDBNodes(); }
    void setDiscTitle(const QString& title) override { list_.setDiscTitle(title); }

  private:
    AudioLayoutCtlr& list_;
};

// Each worker is given *host_, so host_ has to be declared before them in the class: members are
// built in that order and destroyed in reverse, which keeps the Host alive until the workers are
// gone.
AudioTrackWorkers::AudioTrackWorkers(AudioLayoutCtlr& list)
    : list_(list),
      host_(std::make_unique<Host>(list)),
      copy_(std::make_unique<CDTrackCopyWorkers>(*host_)),
      conversion_(std::make_unique<AacConversionQueue>(*host_)),
      titles_(std::make_unique<CddbTitleUpdate>(*host_)) {}

// Defined here because the unique_ptr members need the complete worker types, which the header
// only declares.
AudioTrackWorkers::~AudioTrackWorkers() = default;

// The view is not passed on: workers ask for the table through Host::tracksTable().
void AudioTrackWorkers::install(platform::kit::TableView& /*view*/) {
    titles_->observeTable();
}

void AudioTrackWorkers::convertAACToAIFFTitleArtistPosition(const QString& path,
                                                            const QString& title,
                                                            const QString& artist, int position) {
    conversion_->convertAACToAIFFTitleArtistPosition(path, title, artist, position);
}

void AudioTrackWorkers::startSwapCDTrackToHDThreadFromDriveRef(
    const std::vector<CDTrackCopyJob>& jobs, deviceRef drive) {
    copy_->startSwapCDTrackToHDThreadFromDriveRef(jobs, drive);
}

void AudioTrackWorkers::startUpdateCDDBTimer() {
    titles_->startUpdateCDDBTimer();
}

QString AudioTrackWorkers::currentAACConvertFile() {
    return conversion_->currentAACConvertFile();
}

void AudioTrackWorkers::setWindowIsClosing(bool closing) {
    copy_->setWindowIsClosing(closing);
    conversion_->setWindowIsClosing(closing);
}

CDTrackCopyWorkers& AudioTrackWorkers::copyWorkers() {
    return *copy_;
}

AacConversionQueue& AudioTrackWorkers::conversionQueue() {
    return *conversion_;
}

CddbTitleUpdate& AudioTrackWorkers::titleUpdate() {
    return *titles_;
}

}  // namespace gui
