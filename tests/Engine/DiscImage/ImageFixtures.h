#pragma once
// Own-format images written through CDImageFile for the tests, and byte patches that damage
// them the way a hostile or broken file would.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Engine/DiscImage/CDImageFile.h"

namespace qrztest {

inline constexpr uint64_t kHeaderBytes = 93774;
inline constexpr uint64_t kTracksAt = 10110;
inline constexpr uint64_t kTrackBytes = 842;

struct TrackPlan {
    uint16_t modeCode;
    uint32_t blockSize;
    uint32_t blocks;
};

// Raw CD-Text of `packs` packs, each with its CRC, as the engine builds and stores it.
std::string RawCDText(size_t packs);

// Blocks whose bytes tell the track and block they belong to.
std::vector<uint8_t> TrackBlocks(uint16_t track, uint32_t blocks, uint32_t blockSize);

// Writes one session per entry of `sessions`, written at once, each track filled with
// TrackBlocks (tracks numbered over the image) and placed right after the one before. Fails the
// test when any step is refused.
void WriteImage(const std::filesystem::path& path,
                const std::vector<std::vector<TrackPlan>>& sessions);

// Overwrites `width` bytes at `offset` with `value`, little-endian.
void PatchLE(const std::filesystem::path& path, uint64_t offset, uint64_t value, int width);

// The file offset of a field of track entry `track` (from 1).
constexpr uint64_t TrackField(uint16_t track, uint64_t field) {
    return kTracksAt + (track - 1u) * kTrackBytes + field;
}

// One field of a sound image changed so that its tracks or its CD-Text cannot be what it says:
// every reader must refuse the image as damaged (-1376) and log `reason`.
struct DamagedImage {
    const char* name;
    uint16_t track;  // the track entry patched (from 1); 0: a field of the file from its start
    uint64_t field;  // offset in the entry; with width 0, the length the file is cut to
    uint64_t value;
    int width;
    const char* reason;
};

inline constexpr uint64_t kDamagedImageCDTextAt = kHeaderBytes + 4 * 2048 + 3 * 2352;
inline constexpr size_t kDamagedImageCDTextPacks = 4;

// Every impossible geometry, each patched into the image WriteDamagedImage makes.
const std::vector<DamagedImage>& DamagedImages();

// A Mode 1 track of 4 blocks, then an audio track of 3, written at once, then CD-Text of
// kDamagedImageCDTextPacks packs at kDamagedImageCDTextAt, with `damage`.
std::filesystem::path WriteDamagedImage(const std::filesystem::path& dir,
                                        const DamagedImage& damage);

// The engine's diagnostics while it lives.
class DiagnosticsCapture {
  public:
    DiagnosticsCapture();
    ~DiagnosticsCapture();
    DiagnosticsCapture(const DiagnosticsCapture&) = delete;
    DiagnosticsCapture& operator=(const DiagnosticsCapture&) = delete;
    std::string Text() const;

  private:
    std::FILE* file_;
    engine::ScopedDiagSink sink_;
};

}  // namespace qrztest
