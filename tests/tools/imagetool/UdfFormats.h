#pragma once
// imagetool's UDF formats: 16 UDF 1.02, 32 UDF 1.50, 64 DVD-Video.

#include <memory>

#include "tests/tools/imagetool/ImageCommand.h"

class DPM_FileSystem_Base;

// The UDF generator for `settings.format`, or null for another format.
std::unique_ptr<DPM_FileSystem_Base> MakeUdfGenerator(FS_Tree* tree, const ImageSettings& settings);
