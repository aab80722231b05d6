#include "Platform/Modules/ModuleFile.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"

namespace platform::modules {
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

std::vector<std::string> Candidates(const ModuleFile& module) {
    std::vector<std::string> paths;
    if (const std::string folder = ProgramFolder(); !folder.empty())
        paths.push_back(folder + "/../" + module.installed);
    paths.emplace_back(module.built);
    return paths;
}

}  // namespace

void* OpenModuleEntry(const ModuleFile& module) {
    for (const std::string& path : Candidates(module)) {
        if (::access(path.c_str(), R_OK) != 0)
            continue;
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            engine::DiagLine("%s: %s cannot be loaded: %s", module.label, path.c_str(),
                             ::dlerror());
            return nullptr;
        }
        void* entry = ::dlsym(handle, module.entry);
        if (entry == nullptr)
            engine::DiagLine("%s: %s has no %s", module.label, path.c_str(), module.entry);
        return entry;
    }
    engine::DiagLine("%s: the module is not installed (%s)", module.label, module.installed);
    return nullptr;
}

void ReportStrayModule(const ModuleFile& module) {
    engine::DiagLine("%s: the module found is not this build's", module.label);
}

}  // namespace platform::modules
