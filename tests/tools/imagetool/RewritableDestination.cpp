#include "tests/tools/imagetool/RewritableDestination.h"

#include <cstdlib>

#include "Engine/Burn/BurnSettings.h"
#include "Engine/Queries/DiscQueries.h"

namespace {
constexpr uint8_t kDvdPlusRwSpec = 5;
constexpr uint8_t kDvdRamSpec = 7;
}  // namespace

void AppendBehindUsedBlocks(BPRef burn, deviceRef first) {
    GDT_DiscInfo* info = nullptr;
    if (GDT_GetDiscInfo(first, &info, nullptr) != 0 || info == nullptr)
        return;
    if (info->mediaType == kGdtMediaDvd &&
        (info->dvdSpec == kDvdPlusRwSpec || info->dvdSpec == kDvdRamSpec))
        BP_SetDVDPlusRWUsedBlocks(burn, info->usedBlocks);
    std::free(info);
}
