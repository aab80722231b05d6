#pragma once
// A track list for the workers' tests: the list model's side of the workers, recorded.

#include <QString>

#include <string>
#include <vector>

#include "GUI/AudioWorkers/AudioWorkerHost.h"

namespace audioworkerstest {

class FakeTrackList final : public gui::AudioWorkerHost {
  public:
    FakeTrackList();
    ~FakeTrackList() override;
    FakeTrackList(const FakeTrackList&) = delete;
    FakeTrackList& operator=(const FakeTrackList&) = delete;

    const void* tracksTable() override { return this; }
    FS_List* trackList() override { return list_; }
    // The length from the file's size (CD audio), the CD source path kept, no texts. Notes
    // the paths whose measure the worker offered (`measuresOffered`).
    void rebuildTrackRecord(FS_Node* node) override;
    void reloadTracks() override { ++reloads; }
    bool addingUnderWay() override { return adding; }
    void removeTrack(FS_Node* node) override;
    AudioCDText* discCDText() override { return &discText; }
    bool copyToHD() override { return copyOn; }
    deviceRef cdRomRef() override { return drive; }
    void setCDRomRef(deviceRef ref) override {
        if (ref != 0)
            drive = ref;
    }
    std::vector<FS_Node*>& cddbNodes() override { return waiting; }
    void setDiscTitle(const QString& title) override { discTitle = title; }

    // A track on `path` titled `title`, with a built record.
    FS_Node* Add(const std::string& path, const std::string& title);
    // A track still being copied from `cdPath` into `path`, as a drop makes it.
    FS_Node* AddPending(const std::string& path, const std::string& title,
                        const std::string& cdPath);
    std::vector<std::string> Titles() const;
    FS_Node* At(uint32_t row) const { return NodeAtIndex(list_, static_cast<uint32_t>(row)); }
    uint32_t Count() const { return SizeOfList(list_); }

    int reloads = 0;
    bool adding = false;
    std::vector<std::string> measuresOffered;
    bool copyOn = true;
    deviceRef drive = 0;
    AudioCDText discText{};
    QString discTitle;
    std::vector<FS_Node*> waiting;

  private:
    FS_List* list_;
};

}  // namespace audioworkerstest
