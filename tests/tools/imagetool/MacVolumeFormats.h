#pragma once
// The Mac volume formats of `imagetool image`: 1 HFS, 2 HFS+ (both behind an Apple
// partition map), and the hybrids 257, 258, 513, 514 that add an ISO 9660 or Joliet volume
// over the same data.

#include <cstdint>
#include <memory>

class DPM_FileSystem_Base;
class FS_Tree;

// The generator for `format`, or null when it is not a Mac volume format.
std::unique_ptr<DPM_FileSystem_Base> MakeMacVolumeGenerator(FS_Tree* tree, uint32_t format,
                                                            uint32_t sessionStart);
