#include "Platform/Emulator/Media/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Base/OutsideFile.h"

namespace platform::emulator {

std::shared_ptr<ImageFile> ImageFile::Open(const std::string& path, std::string* error) {
    OutsideFile file = OpenOutsideFile(path);
    if (!file.IsOpen()) {
        if (error)
            *error = path + ": " +
                     (file.errorNumber != 0 ? std::strerror(file.errorNumber)
                                            : OutsideFileErrorText(file.error));
        return nullptr;
    }
    return std::shared_ptr<ImageFile>(new ImageFile(file.fd.Release(), file.size, path, false));
}

namespace {

int OpenUnnamedStore() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = tmp && *tmp ? tmp : "/tmp";
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    std::string name = dir + "/qm-medium-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.c_str());
    return fd;
}

}  // namespace

std::shared_ptr<ImageFile> ImageFile::OpenStore(const std::string& path, std::string* error) {
    const int fd = path.empty()
                       ? OpenUnnamedStore()
                       : ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        if (error)
            *error = path + ": not a regular file";
        return nullptr;
    }
    if (fd < 0) {
        if (error)
            *error = (path.empty() ? std::string("temporary store") : path) + ": " +
                     std::strerror(errno);
        return nullptr;
    }
    return std::shared_ptr<ImageFile>(
        new ImageFile(fd, static_cast<uint64_t>(st.st_size), path, true));
}

ImageFile::ImageFile(int fd, uint64_t size, std::string path, bool writable)
    : fd_(fd), size_(size), writable_(writable), path_(std::move(path)) {}

ImageFile::~ImageFile() {
    ::close(fd_);
}

bool ImageFile::ReadAt(uint64_t offset, void* buffer, size_t length) const {
    auto* out = static_cast<uint8_t*>(buffer);
    const uint64_t size = size_.load();
    size_t available =
        offset >= size ? 0 : static_cast<size_t>(std::min<uint64_t>(length, size - offset));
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

namespace platform::emulator {

bool ImageFile::WriteAt(uint64_t offset, const void* data, size_t length) {
    if (!writable_)
        return false;
    const auto* in = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::pwrite(fd_, in + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    uint64_t size = size_.load();
    while (offset + length > size && !size_.compare_exchange_weak(size, offset + length)) {
    }
    return true;
}

bool ImageFile::Truncate(uint64_t size) {
    if (!writable_ || ::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        return false;
    size_.store(size);
    return true;
}

}  // namespace platform::emulator
