/*
 * Maps a format number to a UDF revision and builds the generator for it, with null for a number
 * it does not know. The count of unpatched files works on any generator: the cast yields null for
 * one that is not UDF, which counts as 0.
 */
#include "tests/tools/imagetool/UdfFormats.h"

#include "Engine/DPMs/UDF/DPM_UDF.h"

std::unique_ptr<DPM_FileSystem_Base> MakeUdfGenerator(FS_Tree* tree, uint32_t format,
                                                      uint32_t start) {
    uint16_t revision = 0;
    switch (format) {
        case 16:
            revision = DPM_UDF::kRevision102;
            break;
        case 32:
            revision = DPM_UDF::kRevision150;
            break;
        case 64:
            revision = DPM_UDF::kDVDVideo;
            break;
        default:
            return nullptr;
    }
    return std::make_unique<DPM_UDF>(tree, start, 0, revision);
}

size_t UnpatchedDvdFileCount(const DPM_FileSystem_Base& generator) {
    const auto* udf = dynamic_cast<const DPM_UDF*>(&generator);
    return udf ? udf->UnpatchedDvdFiles().size() : 0;
}
