#include "Base/OutsideFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

OutsideFile Refused(OutsideFileError error, int errorNumber = 0) {
    OutsideFile file;
    file.error = error;
    file.errorNumber = errorNumber;
    return file;
}

// How much the buffer grows when a file holds more than it said (files of /proc say 0).
constexpr size_t kGrowthBytes = size_t(1) << 20;

// Opens `path` with `flags` when it is a regular file of at most `limit` bytes. It is looked at
// before the open, so that a device is never opened, and again through the descriptor, in
// case something else stands there by then. Non-blocking: a pipe never holds the open.
OutsideFile OpenRegular(const std::string& path, int flags, uint64_t limit) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return Refused(OutsideFileError::NotRegularFile);
    UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666));
    if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0)
        return Refused(OutsideFileError::CannotOpen, errno);
    if (!S_ISREG(st.st_mode))
        return Refused(OutsideFileError::NotRegularFile);
    if (static_cast<uint64_t>(st.st_size) > limit)
        return Refused(OutsideFileError::TooLarge);
    OutsideFile file;
    file.fd = std::move(fd);
    file.size = static_cast<uint64_t>(st.st_size);
    return file;
}

}  // namespace

OutsideFile OpenOutsideFile(const std::string& path, uint64_t limit) {
    return OpenRegular(path, O_RDONLY, limit);
}

OutsideFile OpenOutsideFileForAppending(const std::string& path) {
    return OpenRegular(path, O_WRONLY | O_APPEND | O_CREAT, kNoOutsideFileLimit);
}

OutsideFileError ReadOutsideFileInto(OutsideFile& file, uint64_t limit,
                                     const std::function<char*(size_t)>& resize, size_t& length) {
    length = 0;
    // One byte past the limit tells a file that grew from one that ends there. The first
    // buffer is the size the file said, never the limit's (a few kilobytes would else take all).
    const uint64_t most = limit == kNoOutsideFileLimit ? limit : limit + 1;
    size_t capacity = static_cast<size_t>(std::min(file.size + 1, most));
    char* data = resize(capacity);
    for (;;) {
        if (length == capacity) {
            if (length >= most)
                break;
            capacity = static_cast<size_t>(std::min<uint64_t>(most, capacity + kGrowthBytes));
            data = resize(capacity);
        }
        const ssize_t count = ::read(file.fd.Get(), data + length, capacity - length);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            file.errorNumber = errno;
            return OutsideFileError::CannotRead;
        }
        if (count == 0)
            break;
        length += static_cast<size_t>(count);
    }
    return length > limit ? OutsideFileError::TooLarge : OutsideFileError::None;
}

std::FILE* OpenOutsideFileStream(const std::string& path) {
    OutsideFile file = OpenOutsideFile(path);
    if (!file.IsOpen())
        return nullptr;
    std::FILE* stream = ::fdopen(file.fd.Get(), "rb");
    if (stream != nullptr)
        file.fd.Release();
    return stream;
}

const char* OutsideFileErrorText(OutsideFileError error) {
    switch (error) {
        case OutsideFileError::None:
            return "read";
        case OutsideFileError::CannotOpen:
            return "cannot be opened";
        case OutsideFileError::NotRegularFile:
            return "not a regular file";
        case OutsideFileError::TooLarge:
            return "larger than allowed";
        case OutsideFileError::CannotRead:
            return "cannot be read";
    }
    return "cannot be read";
}

}  // namespace platform
