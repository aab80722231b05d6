#include "tests/tools/imagetool/MacVolumeFormats.h"

#include "Engine/DPMs/HFS/DPM_FS_HFS.h"

std::unique_ptr<DPM_FileSystem_Base> MakeMacVolumeGenerator(FS_Tree* tree, uint32_t format,
                                                            uint32_t sessionStart) {
    if (format == 1)
        return std::make_unique<DPM_FS_HFS>(tree, sessionStart);
    return nullptr;
}
