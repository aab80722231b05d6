#include "Platform/Modules/ModuleFile.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Platform/Modules/ModuleLibraries.h"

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

// The build folder as the kernel names the running program's path: without links.
std::string CanonicalBuildRoot() {
    const std::unique_ptr<char, decltype(&std::free)> path(::realpath(QM_BUILD_ROOT, nullptr),
                                                           &std::free);
    return path ? std::string(path.get()) : std::string(QM_BUILD_ROOT);
}

bool IsWithin(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

std::vector<std::string> ModuleCandidates(const ModuleFile& module,
                                          const std::string& programFolder,
                                          const std::string& buildRoot) {
    std::vector<std::string> paths;
    if (programFolder.empty())
        return paths;
    paths.push_back(programFolder + "/../" + module.installed);
    if (IsWithin(programFolder, buildRoot))
        paths.emplace_back(module.built);
    return paths;
}

void* OpenModuleEntry(const ModuleFile& module) {
    for (const std::string& path :
         ModuleCandidates(module, ProgramFolder(), CanonicalBuildRoot())) {
        if (::access(path.c_str(), R_OK) != 0)
            continue;
        // The loader holds its lock for the whole load, and a main thread starting a thread
        // meanwhile waits for it: the module and its libraries are read from disk before,
        // without the lock.
        std::vector<std::string> folders = LoadedLibraryFolders();
        folders.push_back(path.substr(0, path.rfind('/')));
        WarmModuleWithLibraries(path, folders);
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
