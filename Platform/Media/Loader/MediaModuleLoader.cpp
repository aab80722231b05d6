#include "Platform/Media/Loader/MediaModuleLoader.h"

#include "Base/Diagnostics.h"
#include "Platform/Modules/ModuleFile.h"

namespace platform::media {
namespace {

const MediaCalls* Load() {
    const modules::ModuleFile file{"media", QM_MEDIA_MODULE_INSTALLED, QM_MEDIA_MODULE_BUILT,
                                   "qm_media_module_calls"};
    using Entry = const MediaCalls* (*)();
    auto entry = reinterpret_cast<Entry>(modules::OpenModuleEntry(file));
    if (entry == nullptr)
        return nullptr;
    const MediaCalls* calls = entry();
    if (calls == nullptr || calls->version != kMediaCallsVersion) {
        engine::DiagLine("media: the module found is not this build's");
        return nullptr;
    }
    return calls;
}

}  // namespace

const MediaCalls* MediaModule() {
    static const MediaCalls* const calls = Load();
    return calls;
}

}  // namespace platform::media
