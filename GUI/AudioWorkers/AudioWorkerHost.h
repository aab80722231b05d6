#pragma once
// What the audio track workers ask of the track list they work for. Called on the main
// thread only; a worker hands its steps over and the list's side runs there.

#include <QString>

#include <vector>

#include "Engine/Burn/BurnTypes.h"
#include "Engine/Device/DeviceTypes.h"
#include "Engine/FileTree/FileTreeHandles.h"

namespace gui {

class AudioWorkerHost {
  public:
    virtual ~AudioWorkerHost() = default;
    // The object of the list's notifications: its table view.
    virtual const void* tracksTable() = 0;
    virtual FS_List* trackList() = 0;
    // Builds the node's record from its file (keeping its CD source path).
    virtual void rebuildTrackRecord(FS_Node* node) = 0;
    virtual void reloadTracks() = 0;
    // Whether an adding (a drop, the Add panel) still puts tracks in at its own rows: results
    // wait for its end, so that neither shifts the other.
    virtual bool addingUnderWay() { return false; }
    // Takes the track out of the list (and out of every list of the model that names it)
    // and deletes it.
    virtual void removeTrack(FS_Node* node) = 0;
    // The disc's CD-Text record.
    virtual AudioCDText* discCDText() = 0;
    // Whether CD tracks are copied to disk before use.
    virtual bool copyToHD() = 0;
    // The drive of the last CD track added; setting 0 is ignored.
    virtual deviceRef cdRomRef() = 0;
    virtual void setCDRomRef(deviceRef drive) = 0;
    // The CD tracks waiting for a CDDB lookup.
    virtual std::vector<FS_Node*>& cddbNodes() = 0;
    // "performer - title" of the last CDDB answer.
    virtual void setDiscTitle(const QString& title) = 0;
};

// The row of `node` in `list`; -1 when it is no longer there.
inline int RowOfTrack(FS_List* list, FS_Node* node) {
    if (list == nullptr || node == nullptr)
        return -1;
    const uint32_t count = SizeOfList(list);
    for (uint32_t i = 0; i < count; ++i) {
        if (NodeAtIndex(list, static_cast<uint32_t>(i)) == node)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace gui
