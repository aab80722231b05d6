#include "Platform/Emulator/Media/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::emulator {

std::shared_ptr<ImageFile> ImageFile::Open(const std::string& path, std::string* error) {
    // Non-blocking so that a FIFO named as an image cannot hang the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
        errno = EINVAL;
    }
    if (fd < 0) {
        if (error)
            *error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::shared_ptr<ImageFile>(new ImageFile(fd, static_cast<uint64_t>(st.st_size), path));
}

ImageFile::ImageFile(int fd, uint64_t size, std::string path)
    : fd_(fd), size_(size), path_(std::move(path)) {}

ImageFile::~ImageFile() {
    ::close(fd_);
}

bool ImageFile::ReadAt(uint64_t offset, void* buffer, size_t length) const {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t available =
        offset >= size_ ? 0 : static_cast<size_t>(std::min<uint64_t>(length, size_ - offset));
    std::memset(out + available, 0, length - available);
    size_t done = 0;
    while (done < available) {
        ssize_t n = ::pread(fd_, out + done, available - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace platform::emulator
