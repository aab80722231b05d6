#pragma once
// Where each side of a hybrid image says a file's forks are: the HFS or HFS+ catalog, and the
// ISO 9660 or Joliet directory records. Both as maps from a fork's first disc sector to its
// length in bytes, so the two sides can be compared whole.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace hybridtest {

using ForkSectors = std::map<uint32_t, uint64_t>;

// The forks of every file in the catalog of the HFS or HFS+ volume at byte 0x4800 of
// `image`; `problem` tells why nothing could be read.
ForkSectors MacForkSectors(const std::string& image, uint32_t sessionStart, std::string* problem);

// The files (and associated files) of the tree whose volume descriptor is at
// `descriptorSector` of `image`, walked through the directory records.
ForkSectors IsoForkSectors(const std::string& image, uint32_t sessionStart,
                           uint32_t descriptorSector);

// The files (and associated files) `isoinfo -l` lists.
ForkSectors IsoinfoForkSectors(const std::string& isoinfoList);

}  // namespace hybridtest
