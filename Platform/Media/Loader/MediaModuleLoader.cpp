/*
 * Resolves the media module's call table once per process, and runs an optional watch ahead of
 * each request for it.
 */
#include "Platform/Media/Loader/MediaModuleLoader.h"

#include <atomic>

#include "Platform/Modules/ModuleFile.h"

namespace platform::media {

namespace {

std::atomic<MediaModuleWatch>& Watch() {
    static std::atomic<MediaModuleWatch> watch{nullptr};
    return watch;
}

}  // namespace

MediaModuleWatch setMediaModuleWatch(MediaModuleWatch watch) {
    return Watch().exchange(watch);
}

const MediaCalls* MediaModule() {
    if (const MediaModuleWatch watch = Watch().load(std::memory_order_acquire))
        watch();
    // A function-local static: a null from a failed load is kept as well, so later calls do not
    // try again.
    static const MediaCalls* const calls = modules::OpenModuleCalls<MediaCalls>(
        {"media", QM_MEDIA_MODULE_INSTALLED, QM_MEDIA_MODULE_BUILT, "qm_media_module_calls"},
        kMediaCallsVersion);
    return calls;
}

}  // namespace platform::media
