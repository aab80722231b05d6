#include "Platform/Media/Loader/MediaModuleLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"

namespace platform::media {
namespace {

// The program's own folder: the installed module lies at a fixed place beside it.
std::string ProgramFolder() {
    std::vector<char> path(PATH_MAX + 1, 0);
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), PATH_MAX);
    if (n <= 0)
        return {};
    std::string program(path.data(), static_cast<size_t>(n));
    return program.substr(0, program.rfind('/'));
}

// Installed beside the program first, else where this build wrote it.
std::vector<std::string> Candidates() {
    std::vector<std::string> paths;
    if (const std::string folder = ProgramFolder(); !folder.empty())
        paths.push_back(folder + "/../" QM_MEDIA_MODULE_INSTALLED);
    paths.emplace_back(QM_MEDIA_MODULE_BUILT);
    return paths;
}

const MediaCalls* Load() {
    for (const std::string& path : Candidates()) {
        if (::access(path.c_str(), R_OK) != 0)
            continue;
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);  // never closed
        if (module == nullptr) {
            engine::DiagLine("media: %s cannot be loaded: %s", path.c_str(), ::dlerror());
            return nullptr;
        }
        using Entry = const MediaCalls* (*)();
        auto entry = reinterpret_cast<Entry>(::dlsym(module, "qm_media_module_calls"));
        const MediaCalls* calls = entry != nullptr ? entry() : nullptr;
        if (calls == nullptr || calls->version != kMediaCallsVersion) {
            engine::DiagLine("media: %s is not this build's media module", path.c_str());
            return nullptr;
        }
        return calls;
    }
    engine::DiagLine("media: the media module is not installed (%s)", QM_MEDIA_MODULE_INSTALLED);
    return nullptr;
}

}  // namespace

const MediaCalls* MediaModule() {
    static const MediaCalls* const calls = Load();
    return calls;
}

}  // namespace platform::media
