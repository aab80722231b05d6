#include "Platform/Files/TempFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace platform::files {
namespace {

// Absolute, so that the name stays valid whatever the working folder becomes.
std::string Template() {
    const char* dir = std::getenv("TMPDIR");
    std::error_code ec;
    const std::filesystem::path absolute =
        std::filesystem::absolute((dir && *dir) ? dir : "/tmp", ec);
    std::string path = ec ? std::string("/tmp") : absolute.lexically_normal().string();
    if (path.back() != '/')
        path += '/';
    return path + "qm-XXXXXX";
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

std::optional<TempFile> TempFile::Holding(std::span<const uint8_t> bytes) {
    std::string name = Template();
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());  // 0600
    if (fd < 0)
        return std::nullopt;
    TempFile file(std::string(buffer.data()));
    const bool written = WriteAll(fd, bytes);
    if (::close(fd) != 0 || !written)
        return std::nullopt;  // the file removes itself
    return file;
}

TempFile::TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        Remove();
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

TempFile::~TempFile() {
    Remove();
}

void TempFile::Remove() {
    if (!path_.empty())
        ::unlink(path_.c_str());
    path_.clear();
}

}  // namespace platform::files
