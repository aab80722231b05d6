#pragma once
// Small disc images made at test time: patterned blocks, and one-track cue/bin pairs.

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace tracktest {

// `count` blocks of `blockBytes` from block `first` on: every byte depends on its block and place.
std::string PatternBlocks(uint32_t first, uint32_t count, uint32_t blockBytes);

enum class SectorKind { Audio, Mode1, Mode2Form1, Mode2Form2 };

// `count` whole 2352-byte sectors from sector `first` on: patterned, with sync, header and
// sub-header where the kind has them.
std::string RawSectors(SectorKind kind, uint32_t first, uint32_t count);

// disc.bin of `blocks` patterned blocks and disc.cue with one track of `mode` ("AUDIO",
// "MODE1/2048", "MODE2/2336", ...) over it; the cue sheet's path.
std::filesystem::path WriteOneTrackImage(const testsupport::TempDir& dir, const std::string& mode,
                                         uint32_t blocks, uint32_t blockBytes);

}  // namespace tracktest
