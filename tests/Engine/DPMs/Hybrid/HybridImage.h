#pragma once
// Where each side of a hybrid image says a file's forks are: the HFS or HFS+ catalog, and the
// ISO 9660 or Joliet directory records. Both as maps from a fork's first disc sector to its
// length in bytes, so the two sides can be compared whole.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hybridtest {

using ForkSectors = std::map<uint32_t, uint64_t>;

// The forks of every file in the catalog of the HFS or HFS+ volume at byte 0x4800 of
// `image`; `problem` tells why nothing could be read.
ForkSectors MacForkSectors(const std::string& image, uint32_t sessionStart, std::string* problem);

// The files (and associated files) of the tree whose volume descriptor is at
// `descriptorSector` of `image`, walked through the directory records.
ForkSectors IsoForkSectors(const std::string& image, uint32_t sessionStart,
                           uint32_t descriptorSector);

struct ByteRange {
    size_t at = 0, bytes = 0;
};

// The bytes that the clock of the run that wrote `image` decides: the dates of both volumes,
// of every ISO 9660 and Joliet folder record and of every HFS or HFS+ folder record. Two runs
// over the same tree may differ there and nowhere else. `problem` (empty when called) tells
// why the Mac side could not be read.
std::vector<ByteRange> RunDateFields(const std::string& image, uint32_t sessionStart,
                                     std::string* problem);
void ZeroBytes(std::string* image, const std::vector<ByteRange>& ranges);

// The files (and associated files) `isoinfo -l` lists.
ForkSectors IsoinfoForkSectors(const std::string& isoinfoList);

}  // namespace hybridtest
