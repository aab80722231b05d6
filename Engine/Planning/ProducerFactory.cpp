#include "Engine/Planning/ProducerFactory.h"

#include <new>

#include "Base/Diagnostics.h"
#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"

namespace {

constexpr DataDiscFormat kIso9660 = 256;
constexpr DataDiscFormat kJoliet = 512;

bool HasGeneratorLater(DataDiscFormat format) {
    switch (format) {
        case 1:
        case 2:
        case 16:
        case 32:
        case 64:
        case 257:
        case 258:
        case 513:
        case 514:
            return true;
        default:
            return false;
    }
}

std::unique_ptr<DPM_FileSystem_Base> MakeIso9660(FS_Tree* tree, iso9660::ISOFormat kind,
                                                 uint32_t start, bool appleExt, bool xa) {
    try {
        return std::make_unique<DPM_FS_ISO9660>(tree, kind, start, appleExt, true, xa);
    } catch (const std::bad_alloc&) {
        engine::DiagLine("planning: no memory for the ISO 9660 generator");
        return nullptr;
    }
}

}  // namespace

std::unique_ptr<DPM_FileSystem_Base> generateDataDPM(DataDiscFormat format, FS_Tree* tree,
                                                     uint32_t start, bool appleExt, bool xa) {
    if (tree == nullptr)
        return nullptr;
    switch (format) {
        case kIso9660:
            return MakeIso9660(tree, iso9660::ISOFormat::kIsoOnly, start, appleExt, xa);
        case kJoliet:
            return MakeIso9660(tree, iso9660::ISOFormat::kJoliet, start, appleExt, xa);
        default:
            if (HasGeneratorLater(format))
                engine::DiagLine("planning: data disc format %u has no generator yet", format);
            else
                engine::DiagLine("planning: unknown data disc format %u", format);
            return nullptr;
    }
}

FactoryResult generateAudioDPM(const char* path, float gain) {
    (void)gain;
    engine::DiagLine("planning: no audio track producer yet for %s", path ? path : "-");
    return {nullptr, false};
}

FactoryResult generateMovieTrackDPM(const char* path, bool videoCD) {
    engine::DiagLine("planning: no %s track producer yet for %s",
                     videoCD ? "Video CD" : "Super Video CD", path ? path : "-");
    return {nullptr, false};
}
