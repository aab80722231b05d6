#include "tests/tools/imagetool/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

OutputFile::~OutputFile() {
    if (file_ != nullptr)
        std::fclose(file_);
}

bool OutputFile::Fail() {
    error_ = errno;
    return false;
}

bool OutputFile::Open() {
    // Only a file (or a link, replaced itself) is replaced: a device or pipe never is.
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        std::fprintf(stderr, "imagetool: %s is no regular file; it is not replaced\n",
                     path_.c_str());
        errno = EEXIST;
        return Fail();
    }
    replacing_ = std::make_unique<platform::ReplacingFile>(path_);
    if (!replacing_->Create())
        return Fail();
    const int fd = replacing_->ReleaseFd();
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
    if (replacing_ && !replacing_->Commit())
        return Fail();
    replacing_.reset();
    return true;
}
