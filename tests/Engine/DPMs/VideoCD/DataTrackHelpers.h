#pragma once
// Movies as the planning describes them, and a data track drained into memory.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/DPMs/VideoCD/DPM_VCD_DataTrack.h"
#include "Engine/DPMs/VideoCD/MPEG_TrackInfo.h"
#include "tests/support/TempDir.h"

namespace vcdtest {

inline MPEG_TrackInfo Movie(uint32_t start, uint32_t sectors, double duration,
                            const char* title = "Movie", bool pal = true,
                            uint8_t* index = nullptr) {
    MPEG_TrackInfo m{};
    m.startSector = start;
    m.sectorCount = sectors;
    m.palFlag = pal ? 1 : 0;
    m.duration = duration;
    std::strncpy(m.title, title, sizeof m.title - 1);
    m.iFrameIndex = index;
    return m;
}

// An I-frame index of `count` entries, pack numbers 0, 2, 4, ...; freed with the holder.
struct OwnedIndex {
    uint8_t* bytes = nullptr;
    explicit OwnedIndex(uint32_t count);
    ~OwnedIndex() { std::free(bytes); }
    OwnedIndex(const OwnedIndex&) = delete;
    OwnedIndex& operator=(const OwnedIndex&) = delete;
};

struct Track {
    uint32_t total = 0;
    uint16_t blockSize = 0;
    std::vector<uint8_t> bytes;

    const uint8_t* Sector(uint32_t block) const { return bytes.data() + size_t{block} * blockSize; }
    const uint8_t* Data(uint32_t block) const { return Sector(block) + 8; }
    uint8_t Submode(uint32_t block) const { return Sector(block)[2]; }
    std::string Text(uint32_t block, size_t offset, size_t n) const {
        return std::string(reinterpret_cast<const char*>(Data(block)) + offset, n);
    }
    // The 2048 data bytes of every block, as an ISO 9660 image for independent readers.
    std::filesystem::path WriteIso(const testsupport::TempDir& folder) const;
};

// PrepareAll, then NextBlocks in uneven chunks until the track ends.
Track Drain(DPM_VCD_DataTrack& producer);

// A track of a disc being assembled: its first block and its producer, prepared for 2336-byte
// blocks.
struct DiscTrack {
    uint32_t start;
    DPM_Base* producer;
    uint32_t blocks;
};

// The tracks as a bin/cue of full Mode 2 sectors, empty Form 2 sectors between them and the
// last 150 of each gap as the next track's pre-gap; the cue's path.
std::filesystem::path WriteBinCue(const testsupport::TempDir& dir,
                                  const std::vector<DiscTrack>& tracks);

// Every part appears somewhere in a peer's report.
void ExpectHas(const std::string& text, const std::vector<std::string>& parts);

// The `count` segment items vcdxrip took out into `folder` (item0001.mpg ...): whole packs
// within 150 sectors, the still-picture stream, and what ffprobe reads from them.
void ExpectStillItems(const std::filesystem::path& folder, bool videoCD, uint32_t count);

// Makes the repository's resources visible to the menu stills.
void UseSourceResources();

}  // namespace vcdtest
