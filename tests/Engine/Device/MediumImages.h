#pragma once
// Disc images made by independent tools for the medium tests, and what those tools read back.

#include <cstdint>
#include <filesystem>
#include <string>

#include "Engine/Device/UsedSpaceScan.h"

namespace fakes {

// Runs genisoimage over a small folder (with -udf for the UDF bridge); the image's bytes.
std::string MakeIsoImage(const std::filesystem::path& dir, bool udf);
// A UDF volume alone, as mkudffs formats a rewritable DVD, in a 20 MiB image; its bytes.
std::string MakeUdfOnlyImage(const std::filesystem::path& dir);
// An HFS volume of `kib` KiB made by hformat (hfsutils), filling the whole image; its bytes.
std::string MakeHfsImage(const std::filesystem::path& dir, uint32_t kib);
// The output of a command line (a test's own fixed command, no outside input).
std::string CommandOutput(const std::string& command);
// "Volume size is: N" of isoinfo -d.
uint32_t IsoinfoVolumeBlocks(const std::filesystem::path& image);
// start + blocks of the PSPACE line of udfinfo.
uint32_t UdfinfoPartitionEnd(const std::filesystem::path& image);

// Reads from bytes held in memory; reads beyond the end fail.
engine::device::MediumReader MemoryReader(const std::string& bytes);

}  // namespace fakes
