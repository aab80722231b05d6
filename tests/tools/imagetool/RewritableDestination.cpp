/*
 * Asks the drive for its disc info and, for a disc that overwrites in place, hands the used-block
 * count to the burn; a failed query leaves the burn untouched.
 */
#include "tests/tools/imagetool/RewritableDestination.h"

#include <cstdlib>

#include "Engine/Burn/BurnSettings.h"
#include "Engine/Queries/DiscQueries.h"

void AppendBehindUsedBlocks(BPRef burn, deviceRef first) {
    GDT_DiscInfo* info = nullptr;
    if (GDT_GetDiscInfo(first, &info, nullptr) != 0 || info == nullptr)
        return;
    if (GDT_OverwritesInPlace(info))
        BP_SetDVDPlusRWUsedBlocks(burn, info->usedBlocks);
    std::free(info);
}
