#include "Platform/Files/ForkStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::files {
namespace {

// The file and its size when opened; a folder is refused.
UniqueFd OpenRegularFile(const std::string& path, uint64_t& size) {
    // Non-blocking: a named pipe without a writer must not hang the open.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.IsOpen() && ::fstat(fd.Get(), &st) != 0) {
        fd.Reset();
    } else if (fd.IsOpen() && S_ISDIR(st.st_mode)) {
        fd.Reset();
        errno = EISDIR;
    }
    size = uint64_t(st.st_size);
    return fd;
}

}  // namespace

std::unique_ptr<ForkStream> ForkStream::OpenFile(const std::string& path) {
    uint64_t size = 0;
    UniqueFd fd = OpenRegularFile(path, size);
    if (!fd.IsOpen())
        return nullptr;
    std::unique_ptr<ForkStream> fork(new ForkStream);
    fork->fd_ = std::move(fd);
    // Read as long as it was when opened: no read is spent finding its end.
    fork->length_ = size;
    fork->wholeFile_ = true;
    return fork;
}

std::unique_ptr<ForkStream> ForkStream::OpenStretch(const std::string& path, uint64_t offset,
                                                    uint64_t length) {
    auto fork = OpenFile(path);
    if (!fork)
        return nullptr;
    fork->base_ = offset;
    fork->length_ = length;
    fork->wholeFile_ = false;
    return fork;
}

std::unique_ptr<ForkStream> ForkStream::FromBytes(std::string bytes) {
    std::unique_ptr<ForkStream> fork(new ForkStream);
    fork->length_ = bytes.size();
    fork->bytes_ = std::move(bytes);
    return fork;
}

uint64_t ForkStream::Length() const {
    return length_;
}

uint64_t ForkStream::LengthNow() const {
    struct stat st {};
    if (!wholeFile_ || ::fstat(fd_.Get(), &st) != 0)
        return length_;
    return uint64_t(st.st_size);
}

size_t ForkStream::Read(void* buffer, size_t count) {
    const size_t done = ReadAt(buffer, count, mark_);
    mark_ += done;
    return done;
}

size_t ForkStream::ReadAt(void* buffer, size_t count, uint64_t position) const {
    if (buffer == nullptr)
        return 0;
    count = size_t(std::min<uint64_t>(count, length_ - std::min(position, length_)));
    if (count == 0)
        return 0;
    if (!fd_.IsOpen()) {
        std::memcpy(buffer, bytes_.data() + position, count);
        return count;
    }
    size_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < count) {
        const ssize_t n =
            ::pread(fd_.Get(), out + done, count - done, off_t(base_ + position + done));
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return done;
}

int64_t ForkStream::Seek(int64_t offset, int origin) {
    const int64_t length = int64_t(Length());
    int64_t from = int64_t(mark_);
    if (origin == 0)
        from = 0;
    if (origin == 2)
        from = length;
    int64_t target = 0;
    if (__builtin_add_overflow(from, offset, &target))
        target = offset > 0 ? length : 0;
    mark_ = uint64_t(std::clamp<int64_t>(target, 0, length));
    return int64_t(mark_);
}

}  // namespace platform::files
