#include "tests/tools/imagetool/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

std::string TempPattern(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".XXXXXX";
}

mode_t CreationMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

OutputFile::~OutputFile() {
    if (file_ != nullptr)
        std::fclose(file_);
    if (!temp_.empty())
        ::unlink(temp_.c_str());
}

bool OutputFile::Fail() {
    error_ = errno;
    return false;
}

bool OutputFile::Open() {
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // A device or pipe is written in place: it cannot be replaced by a rename.
        file_ = std::fopen(path_.c_str(), "wb");
        return file_ != nullptr || Fail();
    }
    std::string pattern = TempPattern(path_);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return Fail();
    temp_ = name.data();
    // mkstemp makes the file private; the image gets the mode a new file would get.
    if (::fchmod(fd, CreationMode()) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return Fail();
    }
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return Fail();
    }
    return true;
}

bool OutputFile::Write(const void* bytes, size_t size) {
    if (std::fwrite(bytes, 1, size, file_) != size)
        return Fail();
    return true;
}

bool OutputFile::Commit() {
    std::FILE* file = std::exchange(file_, nullptr);
    const bool flushed = std::fflush(file) == 0;
    const int flushError = errno;
    if (std::fclose(file) != 0 || !flushed) {
        if (!flushed)
            errno = flushError;
        return Fail();
    }
    if (!temp_.empty() && ::rename(temp_.c_str(), path_.c_str()) != 0)
        return Fail();
    temp_.clear();
    return true;
}
