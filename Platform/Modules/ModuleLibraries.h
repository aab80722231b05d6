#pragma once
// The shared libraries a module loads with it, read from its file before it is loaded: the
// loader holds its lock for the whole load, and every thread that starts meanwhile (the main
// thread's too) waits for it; libraries read from disk first keep that wait short.

#include <string>
#include <vector>

namespace platform::modules {

// The names a 64-bit ELF file needs (its DT_NEEDED entries), in order; empty for a file that
// is none or is damaged.
std::vector<std::string> NeededLibraries(const std::string& path);

// Reads the module's file and, found in `folders`, the libraries it needs and those they need
// (each once, those already loaded in the process left out), through the page cache.
void WarmModuleWithLibraries(const std::string& path, const std::vector<std::string>& folders);

// The folders the loaded libraries of this process lie in, where a module's libraries are
// looked for.
std::vector<std::string> LoadedLibraryFolders();

}  // namespace platform::modules
