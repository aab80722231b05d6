#include "Engine/Burn/RuntimeSharedData.h"

BP_WriterRTInfo* getWriterSharedData(BP_RuntimeSharedData* shared, deviceRef ref) {
    if (shared == nullptr || ref == kNoDeviceRef)
        return nullptr;
    for (uint16_t i = 0; i < shared->numWriters && i < shared->maxWriters; ++i) {
        if (shared->writers[i].deviceRef == ref)
            return &shared->writers[i];
    }
    return nullptr;
}

bool BP_HasBurnEnded(const BP_RuntimeSharedData* shared) {
    if (shared == nullptr)
        return false;
    if (!shared->bReadDone.load(std::memory_order_acquire))
        return false;
    for (uint16_t i = 0; i < shared->numWriters; ++i) {
        if (!shared->writers[i].bWriteThreadDone.load(std::memory_order_acquire))
            return false;
    }
    return shared->bAbort.load(std::memory_order_acquire);
}
