#include "Base/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::string TemporaryPattern(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name) + "." + path.substr(name) + ".XXXXXX";
}

// umask can only be read by setting it: two threads reading at once could leave it at 0.
mode_t CreationMode() {
    static std::mutex reading;
    const std::lock_guard<std::mutex> lock(reading);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

ReplacingFile::~ReplacingFile() {
    fd_.Reset();
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
}

bool ReplacingFile::Create() {
    std::string name = TemporaryPattern(destination_);
    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd.IsOpen())
        return false;
    temporary_ = name;
    // mkostemp makes the file private; the result gets the mode a new file would get.
    if (::fchmod(fd.Get(), CreationMode()) != 0)
        return false;
    fd_ = std::move(fd);
    return true;
}

bool ReplacingFile::Commit() {
    if (fd_.IsOpen() && ::close(fd_.Release()) != 0)
        return false;
    if (temporary_.empty() || ::rename(temporary_.c_str(), destination_.c_str()) != 0)
        return false;
    temporary_.clear();
    return true;
}

}  // namespace platform
