#include "Platform/Media/Loader/MediaModuleLoader.h"

#include "Platform/Modules/ModuleFile.h"

namespace platform::media {

const MediaCalls* MediaModule() {
    static const MediaCalls* const calls = modules::OpenModuleCalls<MediaCalls>(
        {"media", QM_MEDIA_MODULE_INSTALLED, QM_MEDIA_MODULE_BUILT, "qm_media_module_calls"},
        kMediaCallsVersion);
    return calls;
}

}  // namespace platform::media
