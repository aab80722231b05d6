/*
 * Builds the file name and returns the first existing regular file among the candidate folders, or
 * an empty string.
 */
#include "Platform/Media/Drawing/ResourceFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform::media {
namespace {

namespace fs = std::filesystem;

std::string Existing(const fs::path& folder, const std::string& file) {
    std::error_code ec;
    const fs::path path = folder / file;
    // The error_code overload does not throw on an unreadable folder; a directory of that name
    // counts as absent.
    return fs::is_regular_file(path, ec) ? path.string() : std::string();
}

}  // namespace

std::string ResourcePath(const std::string& name, const std::string& type) {
    const std::string file = type.empty() ? name : name + "." + type;
    // An empty variable counts as unset. A set one is final: a file absent there is not looked for
    // beside the executable.
    if (const char* folder = std::getenv("QUILLMAR_RESOURCES"); folder && *folder)
        return Existing(folder, file);
    std::error_code ec;
    // The link names the running executable itself, so the lookup does not depend on the working
    // directory.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    for (const char* candidate : {"Resources", "../share/quillmar/Resources"}) {
        std::string path = Existing(exe.parent_path() / candidate, file);
        if (!path.empty())
            return path;
    }
    return {};
}

}  // namespace platform::media
