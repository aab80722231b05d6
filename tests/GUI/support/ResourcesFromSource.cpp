// The GUI tests read the repository's own string tables; set before anything asks the bundle.

#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"

namespace {

const bool g_resourcesSet = [] {
    const std::string resources = (testsupport::SourceDir() / "Resources").string();
    return ::setenv("QUILLMAR_RESOURCES", resources.c_str(), 0) == 0;
}();

}  // namespace
