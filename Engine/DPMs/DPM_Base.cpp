#include "Engine/DPMs/DPM_Base.h"

#include "Base/EngineErrors.h"

uint32_t DPM_Base::SetTotalBlocks(uint32_t blocks) {
    totalBlocks_ = blocks;
    return blocks;
}

int DPM_Base::GetCurrentSenseCode(MMC_SenseData* /*sense*/) {
    return engine_error::kNoSenseData;
}
