#pragma once
// Reading media back through a command channel (to an in-process recorder, or by SG_IO to an
// interposed one), checked byte for byte against their sources with cmp.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "EmulatorTestSupport.h"

namespace emulatortest {

int Shell(const std::string& command);  // its exit status; output dropped

Answer Read12(platform::drive::ScsiTransport& ch, uint32_t lba, uint32_t count);
Answer ReadCd(platform::drive::ScsiTransport& ch, uint8_t expected, uint32_t lba, uint32_t count,
              uint8_t fields, uint32_t bytesPerBlock, uint8_t subchannel = 0);
uint32_t CapacityBlocks(platform::drive::ScsiTransport& ch);  // READ CAPACITY's last block + 1
void Append(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

// Reads the pressed CD of `iso` whole through READ(12) and READ CD into `scratch` (read12.iso,
// readcd.iso) and compares both copies with it.
void ExpectPressedCdReadsBack(platform::drive::ScsiTransport& ch, const std::filesystem::path& iso,
                              const std::filesystem::path& scratch);

struct AudioDisc {
    std::vector<std::filesystem::path> wavs;
    std::vector<std::filesystem::path> raws;  // sox's own PCM of each track
};

// The three tracks' files in `dir`; MakeAudioDisc makes them with sox.
AudioDisc AudioDiscFiles(const std::filesystem::path& dir);
AudioDisc MakeAudioDisc(const std::filesystem::path& dir);

// The full TOC of the disc's three tracks, then each track read through READ CD and compared
// with its PCM.
void ExpectAudioDiscReadsBack(platform::drive::ScsiTransport& ch, const AudioDisc& disc,
                              const std::filesystem::path& scratch);

}  // namespace emulatortest
