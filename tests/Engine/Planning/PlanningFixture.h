#pragma once
// Burn handles planned against emulated recorders or image files, on the test's clock.

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/FileTree/FS_List.h"
#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/Planning/PrepareBurn.h"
#include "tests/Engine/Burn/DestinationList.h"
#include "tests/Engine/DriveDigests/RecordedMedia.h"

namespace plantest {

inline bool NoThreads(int16_t, BP_ThreadProc, BP_RuntimeSharedData*, uint64_t) {
    return true;
}

struct TreeDeleter {
    void operator()(FS_Tree* tree) const { termTree(tree); }
};
using TreePtr = std::unique_ptr<FS_Tree, TreeDeleter>;

// A burn handle deleted with the test.
class Burn {
  public:
    Burn(uint32_t route, uint32_t layout, uint16_t maxWriters = 1)
        : ref(BP_Create(route << 8 | layout, &shared, maxWriters)) {
        BP_SetThreadCreatorCallback(ref, NoThreads);
    }
    ~Burn() { BP_Delete(ref); }
    Burn(const Burn&) = delete;
    Burn& operator=(const Burn&) = delete;

    myBP_Pack& Pack() const { return *getValidBP_Pack(ref); }
    const mySession& Session(size_t i = 0) const { return Pack().sessions.at(i); }
    const myTrack& Track(size_t session = 0, size_t i = 0) const {
        return Session(session).tracks.at(i);
    }

    BP_RuntimeSharedData* shared = nullptr;  // before ref, which BP_Create sets it with
    BPRef ref = 0;
};

class PlanningFixture : public testsupport::RecorderFixture {
  protected:
    PlanningFixture() {
        tree.reset(initTree(nullptr));
        SetTreetitle(tree.get(), "Disc");
        // Files without a source: planned by their sizes, streamed as zeros.
        for (const char* title : {"a.txt", "b.dat"}) {
            auto* file = new FS_Node(title, tree->GetRootNode(), false);
            file->SetFolder(false);
            file->SetDataSize(300 * 1024);
        }
        auto* track = new FS_Node("song.wav", nullptr, false);
        track->SetFolder(false);
        tracks.Append(track);
    }

    // A data burn of the test's tree in `format` to `destination`.
    void SetData(const Burn& burn, deviceRef destination, DataDiscFormat format = 512) {
        BP_SetDataTree(burn.ref, tree.get());
        BP_SetDataDiscFormat(burn.ref, format);
        BP_SetDstDevice(burn.ref, destination);
    }
    // The tree as a Joliet data track beside the track list (mixed mode, CD-Extra).
    void SetTreeAndTracks(const Burn& burn) {
        BP_SetDataTree(burn.ref, tree.get());
        BP_SetDataDiscFormat(burn.ref, 512);
        BP_SetAudioList(burn.ref, &tracks);
    }
    void SetImage(const Burn& burn) {
        BP_SetDstImageFilePath(burn.ref, "/tmp/never-written.qrz", 1);
        BP_SetDstDevice(burn.ref, kImageFileDeviceRef);
    }

    // A closed CD whose tracks are given as {start, length, audio}; its lead-out at `leadOut`.
    static std::shared_ptr<platform::emulator::Medium> SourceCd(
        const std::vector<std::tuple<uint32_t, uint32_t, bool>>& tracks, uint32_t leadOut) {
        namespace emu = platform::emulator;
        auto m = emu::MakeBlankMedium(emu::BlankKind::CdR);
        m->status = emu::DiscStatus::Complete;
        m->lastSession = emu::SessionState::Complete;
        uint8_t number = 1;
        for (const auto& [start, length, audio] : tracks) {
            emu::TrackInfo t;
            t.number = number++;
            t.start = start;
            t.length = length;
            t.mode = audio ? emu::SectorMode::Audio : emu::SectorMode::Mode1;
            t.control = audio ? 0 : 4;
            m->tracks.push_back(t);
        }
        emu::SessionInfo s;
        s.lastTrack = static_cast<uint8_t>(tracks.size());
        s.leadOut = leadOut;
        m->sessions.push_back(s);
        return m;
    }

    TreePtr tree;
    FS_List tracks;
};

}  // namespace plantest
