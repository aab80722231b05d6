#pragma once
// The one way to open or read a file that a user, a document or another file names: a regular
// file only, opened without blocking (a named pipe without a writer would hang the open, and
// a device is neither opened nor read), and read whole only up to a limit the caller sets
// (one byte past it refuses the file, so one that grows while it is read is refused too).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "Base/UniqueFd.h"

namespace platform {

enum class OutsideFileError {
    None,
    CannotOpen,      // missing, not permitted, ...: errno tells
    NotRegularFile,  // a folder, a pipe, a device, a socket
    TooLarge,        // more bytes than the caller's limit
    CannotRead,      // a read failed: errno tells
};

inline constexpr uint64_t kNoOutsideFileLimit = UINT64_MAX;

// An opened outside file, or why there is none.
struct OutsideFile {
    UniqueFd fd;
    uint64_t size = 0;
    OutsideFileError error = OutsideFileError::None;
    int errorNumber = 0;  // errno of CannotOpen and CannotRead

    bool IsOpen() const { return error == OutsideFileError::None; }
};

// Opens `path` for reading when it is a regular file (links followed) of at most `limit`
// bytes.
OutsideFile OpenOutsideFile(const std::string& path, uint64_t limit = kNoOutsideFileLimit);

// Opens `path` for appending by the same rule, making it (mode 0666 less the umask) when
// nothing stands there: written through, a pipe would block the writer for good and a device
// would swallow what is written.
OutsideFile OpenOutsideFileForAppending(const std::string& path);

// Reads an open file to its end; `resize` makes the caller's buffer `n` bytes long and answers
// its start. `length` is what was read. More than `limit` bytes is TooLarge.
OutsideFileError ReadOutsideFileInto(OutsideFile& file, uint64_t limit,
                                     const std::function<char*(size_t)>& resize, size_t& length);

// The whole file into `bytes` (std::string, std::vector<char>, QByteArray, ...); empty on
// failure.
template <typename Bytes>
OutsideFileError ReadOutsideFile(const std::string& path, uint64_t limit, Bytes& bytes) {
    OutsideFile file = OpenOutsideFile(path, limit);
    size_t length = 0;
    const OutsideFileError error =
        file.IsOpen() ? ReadOutsideFileInto(
                            file, limit,
                            [&bytes](size_t n) {
                                bytes.resize(static_cast<decltype(bytes.size())>(n));
                                return reinterpret_cast<char*>(bytes.data());
                            },
                            length)
                      : file.error;
    bytes.resize(error == OutsideFileError::None ? static_cast<decltype(bytes.size())>(length)
                                                 : 0);
    return error;
}

// A stdio stream ("rb") over OpenOutsideFile, for readers that take one; null otherwise.
std::FILE* OpenOutsideFileStream(const std::string& path);

// A short English reason for logs: "not a regular file", "larger than allowed", ...
const char* OutsideFileErrorText(OutsideFileError error);

}  // namespace platform
