#pragma once
// Opens one of the program's own modules: where it is installed beside the program first,
// else, for a program run from the build tree, where this build wrote it. An installed program
// never reaches into a build folder, which may hold another version or none at all. A module
// opened is never closed.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::modules {

struct ModuleFile {
    const char* label;      // names the module in the diagnostics
    const char* installed;  // relative to the program folder's parent
    const char* built;      // absolute
    const char* entry;      // the exported function that answers the module's table of calls
};

// Where a program in `programFolder` looks for the module, in order: beside it where installed,
// then, only when the program lies within `buildRoot`, where this build wrote it.
std::vector<std::string> ModuleCandidates(const ModuleFile& module,
                                          const std::string& programFolder,
                                          const std::string& buildRoot);

// The module's entry function, or null with the cause in the diagnostics.
void* OpenModuleEntry(const ModuleFile& module);

// Says in the diagnostics that the module found is of another build.
void ReportStrayModule(const ModuleFile& module);

// The table of calls the module's entry answers (its first field its version), or null with
// the cause in the diagnostics.
template <typename Calls>
const Calls* OpenModuleCalls(const ModuleFile& module, uint32_t version) {
    using Entry = const Calls* (*)();
    auto entry = reinterpret_cast<Entry>(OpenModuleEntry(module));
    if (entry == nullptr)
        return nullptr;
    const Calls* calls = entry();
    if (calls == nullptr || calls->version != version) {
        ReportStrayModule(module);
        return nullptr;
    }
    return calls;
}

}  // namespace platform::modules
