// The pack reader of the AV track producer: good packs only, oversized ones skipped.

#include <algorithm>

#include "Engine/MPEG/PackReader.h"
#include "Engine/MPEG/ScannerHandle.h"

// On -1, *length and *isAudio keep their old values. To read on, the caller passes the returned
// start plus *length as the next position.
int64_t MU_GetNextPack(MURef ref, uint32_t position, void* buffer, uint32_t* length, int* isAudio) {
    if (ref == nullptr || buffer == nullptr || length == nullptr || isAudio == nullptr ||
        *length < kMU_MaxPackBytes)
        return -1;
    mpeg::ScanWindow window(ref->reader);
    if (!mpeg::UsableSize(window.Size()))
        return -1;
    for (uint64_t pos = position;;) {
        // Payload details are not asked for, since only the pack's extent and kind are used here.
        const auto pack = mpeg::ReadPack(window, pos, false);
        if (!pack)
            return -1;
        if (mpeg::IsGoodPack(*pack)) {
            *length = window.Copy(buffer, pack->start, static_cast<uint32_t>(pack->length));
            *isAudio = pack->audio ? 1 : 0;
            return static_cast<int64_t>(pack->start);
        }
        // Searching on from the end of the rejected pack keeps the loop moving forward.
        pos = pack->start + pack->length;
    }
}
