#pragma once
// Opens one of the program's own modules: where it is installed beside the program first,
// else where this build wrote it. A module opened is never closed.

namespace platform::modules {

struct ModuleFile {
    const char* label;      // names the module in the diagnostics
    const char* installed;  // relative to the program folder's parent
    const char* built;      // absolute
    const char* entry;      // the exported function that answers the module's table of calls
};

// The module's entry function, or null with the cause in the diagnostics.
void* OpenModuleEntry(const ModuleFile& module);

}  // namespace platform::modules
