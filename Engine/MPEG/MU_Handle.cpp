/*
 * Ties a file reader to the handle that owns it: a failed handle allocation closes the reader, and
 * MU_Term releases both.
 */
#include <new>

#include "Engine/MPEG/ScannerHandle.h"

MURef MU_Init(const char* path) {
    GU_SFB_Rec* reader = GU_SFB_Init(path, mpeg::kWindowBytes);
    if (reader == nullptr)
        return nullptr;
    auto* ref = new (std::nothrow) MU_Handle{reader};
    if (ref == nullptr)
        GU_SFB_Term(reader);
    return ref;
}

void MU_Term(MURef ref) {
    if (ref == nullptr)
        return;
    GU_SFB_Term(ref->reader);
    delete ref;
}
