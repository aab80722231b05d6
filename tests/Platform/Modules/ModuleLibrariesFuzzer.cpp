// A module's file is read for the names of its libraries before it is loaded, whatever lies
// in the module folder.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "Platform/Modules/ModuleLibraries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/module-libraries-fuzz-" + std::to_string(::getpid());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    size_t total = 0;
    for (const std::string& name : platform::modules::NeededLibraries(path))
        total += name.size();
    std::remove(path.c_str());
    (void)total;
    return 0;
}
