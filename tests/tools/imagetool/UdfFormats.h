#pragma once
// imagetool's UDF formats: 16 UDF 1.02, 32 UDF 1.50, 64 DVD-Video.

#include <cstdint>
#include <memory>

class DPM_FileSystem_Base;
class FS_Tree;

// The UDF generator of DataDiscFormat `format` for a session at `start`; null for another
// format.
std::unique_ptr<DPM_FileSystem_Base> MakeUdfGenerator(FS_Tree* tree, uint32_t format,
                                                      uint32_t start);
