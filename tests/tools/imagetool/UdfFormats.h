#pragma once
// imagetool's UDF formats: 16 UDF 1.02, 32 UDF 1.50, 64 DVD-Video.

#include <cstddef>
#include <cstdint>
#include <memory>

class DPM_FileSystem_Base;
class FS_Tree;

// The UDF generator of DataDiscFormat `format` for a session at `start`; null for another
// format.
std::unique_ptr<DPM_FileSystem_Base> MakeUdfGenerator(FS_Tree* tree, uint32_t format,
                                                      uint32_t start);

// The DVD-Video files a DVD-Video generator could not patch (each named in the log already);
// 0 for any other generator.
size_t UnpatchedDvdFileCount(const DPM_FileSystem_Base& generator);
