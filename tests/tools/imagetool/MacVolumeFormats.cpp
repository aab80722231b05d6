#include "tests/tools/imagetool/MacVolumeFormats.h"

#include "Engine/DPMs/HFS/DPM_FS_HFS.h"
#include "Engine/DPMs/HFSPlus/DPM_FS_HFSPlus.h"
#include "Engine/DPMs/Hybrid/DPM_FS_Hybrid.h"

std::unique_ptr<DPM_FileSystem_Base> MakeMacVolumeGenerator(FS_Tree* tree, uint32_t format,
                                                            uint32_t sessionStart) {
    if (format == 1)
        return std::make_unique<DPM_FS_HFS>(tree, sessionStart);
    if (format == 2)
        return std::make_unique<DPM_FS_HFSPlus>(tree, sessionStart);
    if (format > 0xFFFF)
        return nullptr;
    // --apple and --xa do not reach a hybrid: its ISO side always has Apple extensions.
    return MakeDataDiscHybrid(tree, uint16_t(format), sessionStart);
}
